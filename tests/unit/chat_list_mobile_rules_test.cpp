// The rules of the chat list's mobile layout and its menus: the row swipe
// (release thresholds, the delete confirmation), the edit mode's time label
// and preview, the chat preview's presence line and menu labels, and where
// the desktop create menu stands.
#include "fake_scheduler.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/widgets/chat_list/chat_create_menus.h"
#include "features/chat/widgets/chat_list/chat_edit_rows.h"
#include "features/chat/widgets/chat_list/chat_preview_dialog.h"
#include "features/chat/widgets/chat_list/chat_row_swipe.h"
#include "test_main.h"

using namespace lirune;

namespace {

// An animation of the row ends on the first frame tick after its duration.
constexpr qint64 kSwipeDoneMs = ChatRowSwipe::kAnimationMs + ui::Animator::kFrameMs;

// A local time in 2026 as a timestamp.
Timestamp localAt(int month, int day, int hour, int minute) {
    // Built in the machine's own time zone, so expected labels such as "07:05" hold wherever the
    // test runs.
    return Timestamp::fromDateTime(QDateTime(QDate(2026, month, day), QTime(hour, minute)));
}

// The member count, presence times, unread count and flags are left at their defaults. Tests set
// what they need, and one relies on the member count being unset.
ChatItem chatOf(ChatItemType type) {
    ChatItem c;
    c.id = QStringLiteral("c-9");
    c.name = QStringLiteral("Bob");
    c.type = type;
    return c;
}

} // namespace

// No test waits for real time. The swipe tests drag, release, advance a fake scheduler past the
// animation and only then read the resting offset. The time labels take "now" as an argument,
// fixed at noon on 17 March, so their results do not depend on the day of the run.
class ChatListMobileRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A release beyond 140 px opens the row to 280 px; at 140 or less it closes.
    void swipeRelease_data() {
        QTest::addColumn<double>("drag");
        QTest::addColumn<bool>("open");
        QTest::addColumn<double>("settled");
        QTest::newRow("140 closes") << 140.0 << false << 0.0;
        QTest::newRow("141 opens") << 141.0 << true << 280.0;
        QTest::newRow("a short drag closes") << 20.0 << false << 0.0;
        QTest::newRow("beyond 280 stops at 280") << 400.0 << true << 280.0;
    }
    // Checks three stages of a swipe: the offset follows the finger, the release decides open or
    // closed, and the animation then carries the row to its resting place.
    void swipeRelease() {
        QFETCH(double, drag);
        QFETCH(bool, open);
        QFETCH(double, settled);
        // Declared before the swipe, so it is in place when the animation starts and is destroyed
        // after the swipe.
        FakeScheduler sched;
        int repaints = 0;
        ChatRowSwipe swipe([&] { ++repaints; });
        swipe.dragUpdate(-drag); // to the left
        // Drags to the left are negative but the offset is positive. The cap applies during the
        // drag already: 400 px gives 280, not 400.
        QCOMPARE(swipe.offset(), std::min(drag, ChatRowSwipe::kOpen));
        QVERIFY(repaints > 0);
        swipe.dragEnd();
        // The state changes at the release, before any frame has run. Only the offset needs the
        // time advanced below.
        QCOMPARE(swipe.isOpen(), open);
        sched.advance(kSwipeDoneMs);
        QCOMPARE(swipe.offset(), settled);
        QVERIFY(!swipe.isAnimating());
    }

    // An open row: a tap on the content closes it and opens nothing; the
    // buttons report their actions; delete asks for a second tap, and drags
    // do nothing meanwhile.
    void swipeTaps_data() {
        // The open row is shifted by 280 px, so on 400 px the buttons start at 400 - 280 = 120. A
        // tap at 60 therefore hits the content, and the other taps lie 70 px apart, one on each
        // button.
        QTest::addColumn<double>("x"); // on a 400 px row, open: buttons from 120
        QTest::addColumn<bool>("opensChat");
        QTest::addColumn<std::optional<SwipeAction>>("action");
        QTest::newRow("content closes") << 60.0 << false << std::optional<SwipeAction>();
        QTest::newRow("read") << 150.0 << false << std::optional(SwipeAction::read);
        QTest::newRow("mute") << 220.0 << false << std::optional(SwipeAction::mute);
        QTest::newRow("pin") << 290.0 << false << std::optional(SwipeAction::pin);
        QTest::newRow("delete asks first") << 360.0 << false << std::optional<SwipeAction>();
    }
    void swipeTaps() {
        QFETCH(double, x);
        QFETCH(bool, opensChat);
        QFETCH(std::optional<SwipeAction>, action);
        FakeScheduler sched;
        ChatRowSwipe swipe({});
        // 200 px is beyond the 140 px threshold, so the release opens the row fully. It must come
        // to rest before the tap.
        swipe.dragUpdate(-200);
        swipe.dragEnd();
        sched.advance(kSwipeDoneMs);
        // Starts as true so that the check below proves that tap() writes false and does not just
        // leave the variable alone.
        bool opens = true;
        QCOMPARE(swipe.tap(swipe.targetAt(x, 400), &opens), action);
        QCOMPARE(opens, opensChat);
        // The tap starts a second animation, either back to closed or on to the delete
        // confirmation.
        sched.advance(kSwipeDoneMs);
        // True for the delete row only: its tap is at 360, while the pin row's is at 290.
        if (x >= 330) {
            QVERIFY(swipe.isConfirmingDelete());
            QCOMPARE(swipe.offset(), ChatRowSwipe::kConfirm);
            // This drag would move an ordinary row, but here the offset must be the same before
            // and after it.
            swipe.dragUpdate(-100);
            swipe.dragEnd();
            QCOMPARE(swipe.offset(), ChatRowSwipe::kConfirm);
            // The confirmation spans the 161 px at the right.
            QCOMPARE(swipe.targetAt(400 - 160, 400), ChatRowSwipe::Target::confirmDelete);
            // Only this second tap reports the delete action, and it also ends the confirmation,
            // so the row can close.
            QCOMPARE(swipe.tap(ChatRowSwipe::Target::confirmDelete, &opens), std::optional(SwipeAction::delete_));
            QVERIFY(!swipe.isConfirmingDelete());
        }
        // However the row was tapped, it ends closed. The extra time is needed after a confirmed
        // delete, whose closing animation starts only with the second tap.
        sched.advance(kSwipeDoneMs);
        QCOMPARE(swipe.offset(), 0.0);
        QVERIFY(!swipe.isOpen());
        // A closed row: a tap opens the chat.
        QCOMPARE(swipe.tap(swipe.targetAt(60, 400), &opens), std::optional<SwipeAction>());
        QVERIFY(opens);
    }

    // The way out of a delete: a tap beside the confirmation reports no action, opens no chat and
    // closes the row completely, not back to the four buttons.
    void swipeConfirmTapOnContentCloses() {
        FakeScheduler sched;
        ChatRowSwipe swipe({});
        swipe.dragUpdate(-200);
        swipe.dragEnd();
        sched.advance(kSwipeDoneMs);
        bool opens = false;
        swipe.tap(ChatRowSwipe::Target::deleteButton, &opens);
        sched.advance(kSwipeDoneMs);
        // With the confirmation covering 161 px of 400, it starts at 239, so x = 10 is on the
        // content.
        QCOMPARE(swipe.tap(swipe.targetAt(10, 400), &opens), std::optional<SwipeAction>());
        QVERIFY(!opens);
        QVERIFY(!swipe.isConfirmingDelete());
        sched.advance(kSwipeDoneMs);
        QCOMPARE(swipe.offset(), 0.0);
    }

    void editTime_data() {
        QTest::addColumn<Timestamp>("time");
        QTest::addColumn<QString>("label");
        // The test slot passes the same moment to formatTime, so both places must be changed
        // together.
        const Timestamp now = localAt(3, 17, 12, 0);
        QTest::newRow("30 s") << Timestamp::fromMillis(now.millis() - 30000) << "刚刚";
        QTest::newRow("3 min") << Timestamp::fromMillis(now.millis() - 3 * 60000) << "3分钟前";
        QTest::newRow("5 h: time of day") << localAt(3, 17, 7, 5) << "07:05";
        // From 15 March 11:00 to 17 March 12:00 is 49 hours, which counts as 2 days.
        QTest::newRow("2 days") << localAt(3, 15, 11, 0) << "2天前";
        QTest::newRow("10 days, on 7 March") << localAt(3, 7, 11, 0) << "3/7";
    }
    void editTime() {
        QFETCH(Timestamp, time);
        QFETCH(QString, label);
        QCOMPARE(ChatEditRows::formatTime(time, localAt(3, 17, 12, 0)), label);
        // A chat without a time gets an empty label. This does not depend on the row and is simply
        // repeated with each.
        QCOMPARE(ChatEditRows::formatTime(std::nullopt, localAt(3, 17, 12, 0)), QString());
    }

    // Here the label and the text come back as one string, and the user's own nickname is passed
    // in as a further name to cut.
    void editPreview_data() {
        QTest::addColumn<ChatItemType>("type");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("preview");
        const auto p = ChatItemType::private_;
        const auto g = ChatItemType::group;
        // The text ends in a space that the result lacks: edit mode trims, unlike the list row's
        // preview, which keeps extra spaces.
        QTest::newRow("private, peer's name cut") << p << "Bob: hello " << "Bob" << false << "对方: hello";
        // No sender is stored and the chat is called Bob, so "Alice: " can only be recognised by
        // the nickname passed in.
        QTest::newRow("private, own nickname cut") << p << "Alice: hi" << QString() << true << "您: hi";
        QTest::newRow("group, own message") << g << "Alice: ok" << "Alice" << true << "您: ok";
        QTest::newRow("group, sender label") << g << "Carol: ok" << "Carol" << false << "Carol: ok";
        QTest::newRow("group, no sender") << g << "notice" << QString() << false << "notice";
        // Blank text gives an empty result without "Carol: ", although a sender is known.
        QTest::newRow("blank") << g << "   " << "Carol" << false << "";
    }
    void editPreview() {
        QFETCH(ChatItemType, type);
        QFETCH(QString, last);
        QFETCH(QString, sender);
        QFETCH(bool, mine);
        QFETCH(QString, preview);
        ChatItem c = chatOf(type);
        c.lastMessage = last;
        if (!sender.isEmpty()) c.lastMessageSender = sender;
        c.isSentByMe = mine;
        QCOMPARE(ChatEditRows::previewText(c, QStringLiteral("Alice")), preview);
    }

    // Unlike the edit mode's labels, these have a space before the unit, and 5 hours reads as a
    // duration, not as a time of day. Started units are dropped: 3 minutes and 5 seconds reads as
    // 3.
    void lastSeen_data() {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(20000) << "刚刚";
        QTest::newRow("3 min") << qint64(3 * 60000 + 5000) << "3 分钟前";
        QTest::newRow("5 h") << qint64(5 * 3600000) << "5 小时前";
        QTest::newRow("6 days") << qint64(6 * 86400000LL) << "6 天前";
    }
    void lastSeen() {
        QFETCH(qint64, agoMs);
        QFETCH(QString, text);
        const Timestamp now = localAt(3, 17, 12, 0);
        QCOMPARE(ChatPreviewDialog::formatLastSeen(Timestamp::fromMillis(now.millis() - agoMs), now), text);
        // Ten days ago: the time of day only.
        QCOMPARE(ChatPreviewDialog::formatLastSeen(localAt(3, 7, 9, 41), now), QStringLiteral("09:41"));
    }

    void previewSubtitle() {
        const Timestamp now = localAt(3, 17, 12, 0);
        ChatItem group = chatOf(ChatItemType::group);
        // An unset member count reads as 0. The online flag and the last-seen time are passed too,
        // and a group ignores both.
        QCOMPARE(ChatPreviewDialog::subtitleOf(group, true, now, now).text, QStringLiteral("0 位成员"));
        group.storedMemberCount = 12;
        QCOMPARE(ChatPreviewDialog::subtitleOf(group, false, {}, now).text, QStringLiteral("12 位成员"));
        ChatItem channel = chatOf(ChatItemType::channel);
        channel.storedMemberCount = 3;
        QCOMPARE(ChatPreviewDialog::subtitleOf(channel, false, {}, now).text, QStringLiteral("3 位订阅者"));
        ChatItem peer = chatOf(ChatItemType::private_);
        // A last-seen time of three minutes ago is given as well, and being online takes
        // precedence over it.
        const auto online = ChatPreviewDialog::subtitleOf(peer, true, localAt(3, 17, 11, 57), now);
        QCOMPARE(online.text, QStringLiteral("在线"));
        QVERIFY(online.online);
        const auto seen = ChatPreviewDialog::subtitleOf(peer, false, localAt(3, 17, 11, 57), now);
        QCOMPARE(seen.text, QStringLiteral("最近上线于 3 分钟前"));
        QVERIFY(!seen.online);
        // Nothing known: the list's time label of the last message.
        FakeScheduler sched(now);
        // time() takes no "now" argument, so the fake scheduler above, started at the same moment,
        // supplies the clock for it and for the expected string.
        peer.lastMessageTime = localAt(3, 17, 11, 50);
        QCOMPARE(ChatPreviewDialog::subtitleOf(peer, false, {}, now).text,
                 QStringLiteral("最近上线于 ") + peer.time());
    }

    // The read entry's wording differs from the desktop row menu's, so the two label lists cannot
    // be shared.
    void previewMenuLabels() {
        ChatItem c = chatOf(ChatItemType::private_);
        c.unreadCount = 3;
        QCOMPARE(ChatPreviewDialog::menuLabels(c), (QStringList{"标记为已读", "置顶", "静音", "删除"}));
        c.unreadCount = 0;
        c.isPinned = c.isMuted = true;
        QCOMPARE(ChatPreviewDialog::menuLabels(c), (QStringList{"标记为未读", "取消置顶", "取消静音", "删除"}));
    }

    // Right edge under the button's right edge, never left of 8 px; 8 px below.
    void desktopMenuPlace_data() {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QPoint>("at");
        // The button ends at x = 300 + 36 = 336, and a menu 260 px wide then starts at 76. Its
        // bottom is 40 + 32 = 72, plus 8 px gives 80.
        QTest::newRow("room on the left") << QRect(300, 40, 36, 32) << QPoint(76, 80);
        // Here the same sum gives 56 - 260 = -204, so the 8 px limit applies and the menu reaches
        // past the button's right edge.
        QTest::newRow("near the left edge") << QRect(20, 40, 36, 32) << QPoint(8, 80);
    }
    void desktopMenuPlace() {
        QFETCH(QRect, button);
        QFETCH(QPoint, at);
        QCOMPARE(DesktopCreateMenu::placeFor(button), at);
    }

    // Compares the titles in order. The desktop menu offers only the two create entries, without
    // user search and code scanning.
    void createEntries() {
        QStringList sheet, desktop;
        for (const auto &e : chatCreateSheetEntries()) sheet << e.title;
        for (const auto &e : chatCreateDesktopEntries()) desktop << e.title;
        QCOMPARE(sheet, (QStringList{"搜索用户", "新建群组", "新建频道", "扫描二维码"}));
        QCOMPARE(desktop, (QStringList{"新建群组", "新建频道"}));
    }
};

LIRUNE_TEST_MAIN(ChatListMobileRulesTest)
#include "chat_list_mobile_rules_test.moc"
