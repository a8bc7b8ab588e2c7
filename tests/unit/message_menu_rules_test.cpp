/*
 * Pins down the rules behind the message menu, message editing and the pinned-message strip
 * without opening a window. One group of tests covers the menu itself, its position and its items
 * for a given set of callbacks; another covers the decision which of those actions a message and
 * chat allow. The rest check when an edit is refused and what the pinned strip shows. Messages
 * come from one builder that dates them back from a fixed present, and the same present is passed
 * to the time-dependent rules, so ages are exact and the machine's clock plays no part.
 */
#include <QObject>

#include "core/services/api/models/chat.h"
#include "features/chat/pages/message_action_decision.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_menu/message_menu_model.h"
#include "features/chat/widgets/pinned_bar/pinned_message_bar.h"
#include "test_main.h"

using namespace lirune;

namespace {
// Milliseconds, as Timestamp::fromMillis takes them. Ages in the tables use the same unit.
constexpr qint64 kMenuNow = 1767225600000;

// The defaults give a sent message ten seconds old with a sequence number, so a test names only
// what it varies. A larger ageMs means an older message.
MessageItem menuMessage(MessageItemType type, bool mine, qint64 ageMs = 10000, qint64 seq = 5,
                        MessageStatus status = MessageStatus::sent) {
    MessageItem m;
    m.id = QStringLiteral("m1");
    m.type = type;
    m.isMine = mine;
    m.content = QStringLiteral("hello");
    m.seq = seq;
    m.status = status;
    m.createdAt = Timestamp::fromMillis(kMenuNow - ageMs);
    return m;
}

// Joining the labels lets one comparison check which items show, how many there are and in what
// order.
QString joinedLabels(const QList<MessageMenuItem> &items) {
    QStringList labels;
    for (const MessageMenuItem &i : items) labels << i.label;
    return labels.join(QLatin1Char('|'));
}

// Bit flags for the callbacks a row supplies, combined with | and stored in an int column. all is
// the sum 1 + 2 + 4 + 8 + 16 = 31, so a new flag has to be added to it as well.
enum Given { none = 0, pin = 1, recall = 2, folder = 4, open = 8, edit = 16, all = 31 };
} // namespace

class MessageMenuRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- where the column opens
    void placement_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("measured");
        QTest::addColumn<QPoint>("expected");
        const QSize menu(220, 286);
        // Both limits apply: x is 800 - 220 - 20 = 560, and y is 600 - 320 - 20 = 260, because a
        // menu lower than 320 still reserves 320.
        QTest::newRow("bottom-right corner of 800x600") << QSize(800, 600) << QPoint(800, 600) << menu << QPoint(560, 260);
        // The limits are again 560 and 260, and the pointer lies inside both, so it is used as it
        // is.
        QTest::newRow("room enough: at the pointer") << QSize(800, 600) << QPoint(100, 80) << menu << QPoint(100, 80);
        // 250 - 220 - 20 leaves only 10, less than the left margin, so x is raised to 20. The
        // margins and the menu together need 220 + 2 * 20 = 260.
        QTest::newRow("window narrower than 260") << QSize(250, 600) << QPoint(200, 50) << menu << QPoint(20, 50);
        // The right-hand limit is negative here (180 - 220 - 20 = -60), and the left margin of 20
        // wins over both it and the pointer's 0.
        QTest::newRow("narrow window, pointer at its left") << QSize(180, 600) << QPoint(0, 50) << menu << QPoint(20, 50);
        // A menu taller than 320 near the bottom edge is lifted by its own height.
        QTest::newRow("tall menu near the bottom") << QSize(800, 600) << QPoint(100, 590) << QSize(220, 550) << QPoint(100, 30);
        // 300 - 550 - 20 is negative, so y stops at the top margin of 20 and the menu runs past
        // the bottom edge.
        QTest::newRow("short window: top edge wins") << QSize(800, 300) << QPoint(100, 250) << QSize(220, 550) << QPoint(100, 20);
        // The reaction bar, wider than the menu, stays 20 px inside the right edge.
        QTest::newRow("240 wide column at the right edge") << QSize(800, 600) << QPoint(790, 80) << QSize(240, 286)
                                                           << QPoint(540, 80);
    }
    void placement() {
        QFETCH(QSize, window);
        QFETCH(QPoint, pointer);
        QFETCH(QSize, measured);
        QFETCH(QPoint, expected);
        QCOMPARE(message_menu::place(window, pointer, measured), expected);
    }

    // ---- which items show
    void visibleItems_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("labels");
        // With no callbacks given, these five items remain for a text message.
        QTest::newRow("another's text") << MessageItemType::text << false << false << int(none)
                                        << QStringLiteral("回复|复制|转发|选择|删除");
        // The recall item follows its callback alone: it shows even on another's message. Whether
        // a recall is allowed is settled earlier, in the decision tested below.
        QTest::newRow("another's text, pin and recall given")
            << MessageItemType::text << false << false << int(pin | recall)
            << QStringLiteral("回复|复制|转发|置顶|选择|撤回|删除");
        // The message type has to agree too: a text message ignores the folder and open callbacks.
        QTest::newRow("another's text never shows file items")
            << MessageItemType::text << false << false << int(folder | open)
            << QStringLiteral("回复|复制|转发|选择|删除");
        QTest::newRow("own file, every callback")
            << MessageItemType::file << true << false << int(all)
            << QStringLiteral("回复|复制|转发|置顶|存储到...|在文件管理器中显示|使用默认应用打开|编辑|选择|撤回|删除");
        // The edit item follows its callback, even for an image; the refusal of such an edit is a
        // separate rule, tested further down.
        QTest::newRow("own image: no open item") << MessageItemType::image << true << false << int(all)
                                                 << QStringLiteral("回复|复制|转发|置顶|存储到...|在文件管理器中显示|编辑|选择|撤回|删除");
        // Saving needs no callback, only a file-like type, whereas the show-in-folder item needs
        // both.
        QTest::newRow("voice without folder callback")
            << MessageItemType::voice << false << false << int(none) << QStringLiteral("回复|复制|转发|存储到...|选择|删除");
        // A pinned message keeps the item in the same place and only changes its label.
        QTest::newRow("pinned message") << MessageItemType::text << false << true << int(pin)
                                        << QStringLiteral("回复|复制|转发|取消置顶|选择|删除");
    }
    void visibleItems() {
        QFETCH(MessageItemType, type);
        QFETCH(bool, mine);
        QFETCH(bool, pinned);
        QFETCH(int, given);
        QFETCH(QString, labels);
        MessageMenuCallbacks cb;
        // Only the presence of a callback matters to the menu here; the test doesn't invoke any of
        // them.
        const auto noop = [] {};
        if (given & pin) cb.onPin = noop;
        if (given & recall) cb.onRecall = noop;
        if (given & folder) cb.onShowInFolder = noop;
        if (given & open) cb.onOpenFile = noop;
        if (given & edit) cb.onEdit = noop;
        const QList<MessageMenuItem> items = message_menu::visibleItems(menuMessage(type, mine), pinned, cb);
        QCOMPARE(joinedLabels(items), labels);
        // Only "删除" is drawn as destructive, and it is always last.
        QVERIFY(items.last().destructive);
        // The bound i + 1 leaves out the last item, which the line above requires to be the
        // destructive one.
        for (int i = 0; i + 1 < items.size(); ++i) QVERIFY(!items[i].destructive);
    }

    // ---- which optional actions the screen hands the menu
    void decision_data() {
        QTest::addColumn<ChatType>("chatType");
        QTest::addColumn<int>("details"); // -1 not loaded, else myRole
        QTest::addColumn<bool>("canPin");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<MessageStatus>("status");
        QTest::addColumn<bool>("recalled");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("recall");
        const auto s = MessageStatus::sent;
        // The recall window is 120000 ms and includes its end: ages of 119 s and 120 s pass, 121 s
        // doesn't. Pinning has no such limit, so it stays allowed in all three rows.
        QTest::newRow("own text at 119 s") << ChatType::private_ << -1 << false << true << 119000LL << 5LL << s << false << true << true;
        QTest::newRow("own text at exactly 120 s") << ChatType::private_ << -1 << false << true << 120000LL << 5LL << s << false << true << true;
        QTest::newRow("own text at 121 s") << ChatType::private_ << -1 << false << true << 121000LL << 5LL << s << false << true << false;
        // A message still being sent allows neither action, though it has a sequence number. A
        // failed one, in the next row, can be pinned but not recalled.
        QTest::newRow("still sending") << ChatType::private_ << -1 << false << true << 1000LL << 5LL << MessageStatus::sending << false << false << false;
        QTest::newRow("failed") << ChatType::private_ << -1 << false << true << 1000LL << 5LL << MessageStatus::failed << false << true << false;
        // Both actions need a sequence number above 0, even when the status is already sent.
        QTest::newRow("no sequence number yet") << ChatType::private_ << -1 << false << true << 1000LL << 0LL << s << false << false << false;
        QTest::newRow("recalled") << ChatType::private_ << -1 << false << true << 1000LL << 5LL << s << true << false << false;
        // In a private chat either side's message can be pinned, but only one's own can be
        // recalled.
        QTest::newRow("another's message") << ChatType::private_ << -1 << false << false << 1000LL << 5LL << s << false << true << false;
        // canPin is true in this row but doesn't reach the rule: with details at -1 no chat is
        // passed, and a group without details refuses pinning. Recall doesn't depend on the chat
        // and stays allowed.
        QTest::newRow("group, details not loaded, admin") << ChatType::group << -1 << true << true << 1000LL << 5LL << s << false << false << true;
        // At role 1 canPinMessages decides, as this row and the next show. Role 2 in the channel
        // row pins without that permission.
        QTest::newRow("group member who may pin") << ChatType::group << 1 << true << false << 1000LL << 5LL << s << false << true << false;
        QTest::newRow("group member who may not pin") << ChatType::group << 1 << false << false << 1000LL << 5LL << s << false << false << false;
        QTest::newRow("channel admin") << ChatType::channel << 2 << false << false << 1000LL << 5LL << s << false << true << false;
    }
    void decision() {
        QFETCH(ChatType, chatType);
        QFETCH(int, details);
        QFETCH(bool, canPin);
        QFETCH(bool, mine);
        QFETCH(qint64, ageMs);
        QFETCH(qint64, seq);
        QFETCH(MessageStatus, status);
        QFETCH(bool, recalled);
        QFETCH(bool, pin);
        QFETCH(bool, recall);
        MessageItem m = menuMessage(MessageItemType::text, mine, ageMs, seq, status);
        m.isDeleted = recalled;
        Chat chat;
        chat.myRole = details;
        chat.canPinMessages = canPin;
        // A null chat stands for details that aren't loaded; the chat filled above is used only
        // from role 0 upwards.
        const auto d = MessageActionDecision::decide(m, chatType, details >= 0 ? &chat : nullptr, kMenuNow);
        QCOMPARE(d.pin, pin);
        QCOMPARE(d.recall, recall);
        // Editing is offered for each of one's own messages in the table, also failed or recalled
        // ones. Type and age are checked by messageEditRefusal instead.
        QCOMPARE(d.edit, mine);
    }

    void fileActions_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<bool>("fileLike");
        QTest::addColumn<bool>("openFile");
        // Four types count as file-like, and of those only a plain file can be opened. An album
        // counts as neither.
        QTest::newRow("text") << MessageItemType::text << false << false;
        QTest::newRow("image") << MessageItemType::image << true << false;
        QTest::newRow("video") << MessageItemType::video << true << false;
        QTest::newRow("voice") << MessageItemType::voice << true << false;
        QTest::newRow("file") << MessageItemType::file << true << true;
        QTest::newRow("album") << MessageItemType::album << false << false;
    }
    void fileActions() {
        QFETCH(MessageItemType, type);
        QFETCH(bool, fileLike);
        QFETCH(bool, openFile);
        const auto d = MessageActionDecision::decide(menuMessage(type, false), ChatType::private_, nullptr, kMenuNow);
        QCOMPARE(d.fileLike, fileLike);
        QCOMPARE(d.openFile, openFile);
    }

    // ---- what an edit refuses
    void editRefusal_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("refusal");
        const qint64 hour = 3600 * 1000;
        // The type alone refuses this one, since an age of one second is far inside the time
        // limit.
        QTest::newRow("image") << MessageItemType::image << qint64(1000) << QStringLiteral("只能编辑文本消息");
        // The extra half hour shows that the age isn't cut to whole hours, which would read 48 and
        // pass. Exactly 48 h, or 172800000 ms, is still allowed.
        QTest::newRow("text at 48 h 30 min") << MessageItemType::text << 48 * hour + hour / 2
                                             << QStringLiteral("超过48小时的消息无法编辑");
        QTest::newRow("text at exactly 48 h") << MessageItemType::text << 48 * hour << QString();
        QTest::newRow("text at 47 h") << MessageItemType::text << 47 * hour << QString();
    }
    void editRefusal() {
        QFETCH(MessageItemType, type);
        QFETCH(qint64, ageMs);
        QFETCH(QString, refusal);
        // An allowed edit has no refusal and compares as an empty string, which is why those rows
        // expect QString().
        QCOMPARE(messageEditRefusal(menuMessage(type, true, ageMs), kMenuNow).value_or(QString()), refusal);
    }
    // ---- the pinned-message strip
    void pinIndicator_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("lit");
        // Up to four pins get a segment each, and the lit one is the pin's own index.
        QTest::newRow("one pin") << 1 << 0 << 1 << 0;
        QTest::newRow("three pins, the last") << 3 << 2 << 3 << 2;
        QTest::newRow("four pins, the first") << 4 << 0 << 4 << 0;
        // Above four pins the strip stays at four segments, and the lit one is i * 4 / n rounded
        // down: 4 * 4 / 8 = 2, 7 * 4 / 8 = 3, and 1 * 4 / 5 = 0.
        QTest::newRow("eight pins, i=4") << 8 << 4 << 4 << 2;
        QTest::newRow("eight pins, the last") << 8 << 7 << 4 << 3;
        QTest::newRow("five pins, i=1") << 5 << 1 << 4 << 0;
    }
    void pinIndicator() {
        QFETCH(int, n);
        QFETCH(int, i);
        QFETCH(int, segments);
        QFETCH(int, lit);
        QCOMPARE(PinnedMessageBar::indicatorSegments(n, i), std::make_pair(segments, lit));
    }

    void pinPreview_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("preview");
        // Without a name the preview falls back to a word for the type, so the strip isn't left
        // with a bare icon.
        QTest::newRow("file without a name") << MessageItemType::file << QString() << QString() << QStringLiteral("📎 文件");
        QTest::newRow("file") << MessageItemType::file << QString() << QStringLiteral("a.pdf") << QStringLiteral("📎 a.pdf");
        // Text is trimmed first, so blanks alone count as empty and give the general word for a
        // message.
        QTest::newRow("blank text") << MessageItemType::text << QStringLiteral("   ") << QString() << QStringLiteral("消息");
        QTest::newRow("padded text") << MessageItemType::text << QStringLiteral("  hi ") << QString() << QStringLiteral("hi");
        QTest::newRow("voice") << MessageItemType::voice << QString() << QString() << QStringLiteral("🎤 语音");
        // An album's content isn't shown: the "{}" here must not reach the strip.
        QTest::newRow("album") << MessageItemType::album << QStringLiteral("{}") << QString() << QStringLiteral("🖼 相册");
        QTest::newRow("contact without a name") << MessageItemType::contact << QString() << QString() << QStringLiteral("👤 名片");
    }
    void pinPreview() {
        QFETCH(MessageItemType, type);
        QFETCH(QString, content);
        QFETCH(QString, fileName);
        QFETCH(QString, preview);
        MessageItem m = menuMessage(type, false);
        m.content = content;
        // A row without a file name leaves the field at its default, so the case tested is a name
        // that was not set.
        if (!fileName.isEmpty()) m.fileName = fileName;
        QCOMPARE(PinnedMessageBar::_previewOf(m), preview);
    }
};

LIRUNE_TEST_MAIN(MessageMenuRulesTest)
#include "message_menu_rules_test.moc"
