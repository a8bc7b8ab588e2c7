#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_page_merger.h"
#include "features/chat/providers/message_reconcile.h"
#include "features/chat/widgets/message_list/message_list_row_set.h"
#include "test_main.h"

using namespace lirune;

namespace older_pages_test {

const QDateTime kNoon(QDate(2026, 3, 4), QTime(12, 0));

// Message `seq` of a chat, `minutes` after noon of 4 March.
MessageItem msg(qint64 seq, const QString &sender, qint64 minutes, const QString &content = {}) {
    MessageItem m;
    m.id = QStringLiteral("m%1").arg(seq);
    m.chatId = QStringLiteral("chat");
    m.senderId = sender;
    m.senderName = sender;
    m.content = content.isEmpty() ? QStringLiteral("message %1").arg(seq) : content;
    m.createdAt = Timestamp::fromDateTime(kNoon.addSecs(minutes * 60));
    m.seq = seq;
    return m;
}

// Seq 20..11 (newest first), ten minutes apart, senders taking turns in
// threes; the oldest (seq 11) at 12:00.
QList<MessageItem> heldList() {
    QList<MessageItem> out;
    for (qint64 seq = 20; seq >= 11; --seq)
        out.append(msg(seq, (seq / 3) % 2 ? QStringLiteral("bob") : QStringLiteral("ann"), (seq - 11) * 10));
    return out;
}

struct PageCase {
    QList<MessageItem> held;
    QList<QList<MessageItem>> pages; // arriving one after the other
};

PageCase pageCase(const QString &name) {
    PageCase c{heldList(), {}};
    if (name == QLatin1String("plain page")) {
        c.pages = {{msg(10, QStringLiteral("cat"), -30), msg(9, QStringLiteral("cat"), -40),
                    msg(8, QStringLiteral("dan"), -50)}};
    } else if (name == QLatin1String("page overlapping held messages")) {
        // The server's copies of the oldest held messages (edited since), then
        // a second page that meets the first one's messages again.
        MessageItem edited = msg(11, QStringLiteral("ann"), 0, QStringLiteral("edited"));
        edited.isEdited = true;
        c.pages = {{msg(12, QStringLiteral("bob"), 10), edited, msg(10, QStringLiteral("cat"), -30)},
                   {msg(10, QStringLiteral("cat"), -30, QStringLiteral("again")), msg(9, QStringLiteral("cat"), -40)}};
    } else if (name == QLatin1String("server copy of a pending message")) {
        MessageItem pending = msg(0, QStringLiteral("ann"), 200);
        pending.id = QStringLiteral("local-uuid");
        pending.status = MessageStatus::sending;
        pending.localPath = QStringLiteral("/tmp/picture.jpg");
        c.held.prepend(pending);
        MessageItem copy = msg(9, QStringLiteral("ann"), 200);
        copy.clientMsgId = QStringLiteral("local-uuid");
        c.pages = {{msg(10, QStringLiteral("cat"), -30), copy, msg(8, QStringLiteral("cat"), -50)}};
    } else if (name == QLatin1String("day boundary at the seam")) {
        // The held oldest is of 12:00 on the 4th; the page is of the 3rd and the 2nd.
        c.pages = {{msg(10, QStringLiteral("ann"), -13 * 60), msg(9, QStringLiteral("ann"), -14 * 60),
                    msg(8, QStringLiteral("bob"), -30 * 60)}};
    } else if (name == QLatin1String("same day at the seam")) {
        c.pages = {{msg(10, QStringLiteral("cat"), -60), msg(9, QStringLiteral("cat"), -90)}};
    } else if (name == QLatin1String("grouping at the seam")) {
        // Seq 11 is ann's at 12:00; her message of 11:57 joins its group.
        c.pages = {{msg(10, QStringLiteral("ann"), -3), msg(9, QStringLiteral("ann"), -4), msg(8, QStringLiteral("bob"), -20)}};
    } else if (name == QLatin1String("quoted message arrives")) {
        c.held[2].replyTo = makeQuotedReply(QStringLiteral("m9"), QStringLiteral("cat"), QStringLiteral("message 9"));
        c.pages = {{msg(10, QStringLiteral("cat"), -30), msg(9, QStringLiteral("cat"), -40, QStringLiteral("the quoted one"))}};
    }
    return c;
}

template <typename Items>
QStringList idsOf(const Items &list) {
    QStringList out;
    for (const MessageItem &m : list) out.append(m.id);
    return out;
}

void compareRows(const MessageListRowSet &incremental, const MessageListRowSet &rebuilt) {
    QCOMPARE(incremental.size(), rebuilt.size());
    QCOMPARE(idsOf(incremental.items()), idsOf(rebuilt.items()));
    QVERIFY(incremental.items() == rebuilt.items());
    for (int i = 0; i < rebuilt.size(); ++i) {
        const MessageListRow &a = incremental.row(i);
        const MessageListRow &b = rebuilt.row(i);
        QCOMPARE(a.item->id, b.item->id);
        QCOMPARE(a.divider, b.divider);
        QCOMPARE(a.dividerText, b.dividerText);
        QCOMPARE(a.flags.isFirstInGroup, b.flags.isFirstInGroup);
        QCOMPARE(a.flags.isLastInGroup, b.flags.isLastInGroup);
        QCOMPARE(a.quote.content, b.quote.content);
        QCOMPARE(a.key, b.key);
        QCOMPARE(a.idKey, b.idKey);
        QVERIFY(a.looksLike(b));
        QCOMPARE(incremental.indexOfId(b.item->id), i);
        QCOMPARE(incremental.indexOfKey(b.key), i);
    }
}

} // namespace older_pages_test

namespace olderPages = older_pages_test;

class MessageOlderPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An older page merged and shown by the paths that go over only the page
    // gives what merging and making every row again gives: the same items in
    // the same order, the same rows, and the same held rows to lay out again.
    //
    // The rows either share a copy of the list, or read the notifier's list
    // where it lies while the merger changes it in place (the list a merge
    // replaces living as long as the outcome, as the notifier keeps it).
    void pageMatchesAFullRebuild_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("onlyAppended"); // per page: nothing held changed
        QTest::addColumn<bool>("readInPlace");
        const QList<std::pair<const char *, QList<bool>>> cases{
            {"plain page", {true}},
            {"page overlapping held messages", {false, false}},
            {"server copy of a pending message", {false}},
            {"day boundary at the seam", {true}},
            {"same day at the seam", {true}},
            {"grouping at the seam", {true}},
            {"quoted message arrives", {true}},
        };
        for (const auto &[name, onlyAppended] : cases) {
            QTest::addRow("%s", name) << QString::fromLatin1(name) << onlyAppended << false;
            QTest::addRow("%s, read in place", name) << QString::fromLatin1(name) << onlyAppended << true;
        }
    }
    void pageMatchesAFullRebuild() {
        QFETCH(QString, name);
        QFETCH(QList<bool>, onlyAppended);
        QFETCH(bool, readInPlace);
        const olderPages::PageCase c = olderPages::pageCase(name);
        QCOMPARE(c.pages.size(), onlyAppended.size());

        const auto published = std::make_shared<MessageItems>(MessageItems::fromList(c.held)); // as the notifier holds it
        MessageItems &list = *published;
        const auto shownList = [&]() -> MessageListRowSet::Source {
            if (readInPlace) return published;
            return std::make_shared<const MessageItems>(list);
        };
        QList<MessageItem> full = c.held;
        MessagePageMerger merger;
        MessageListRowSet shown; // as the list view shows it
        shown.reset(shownList());
        for (qsizetype p = 0; p < c.pages.size(); ++p) {
            const QList<MessageItem> previous = full;
            full = reconcileMessages(full + c.pages[p]).toList();
            const MessagePageMerger::Outcome outcome = merger.merge(list, c.pages[p]);
            QCOMPARE(olderPages::idsOf(list), olderPages::idsOf(full));
            QVERIFY(list == full);
            QCOMPARE(outcome.othersKept && outcome.appended > 0, onlyAppended[p]);

            MessageListRowSet rebuilt;
            rebuilt.reset(previous);
            const QSet<quint64> rebuiltChanged = rebuilt.reset(full);
            const QSet<quint64> changed = onlyAppended[p] ? shown.appendOlder(shownList(), outcome.appended).value()
                                                          : shown.reset(shownList());
            QCOMPARE(changed, rebuiltChanged);
            olderPages::compareRows(shown, rebuilt);
        }
    }

    // A list that is not the held one with older messages added is made again.
    void appendOlderRefusesAnotherList() {
        MessageListRowSet rows;
        rows.reset(olderPages::heldList());
        QList<MessageItem> other = olderPages::heldList();
        other.removeLast();
        other.append(olderPages::msg(10, QStringLiteral("cat"), -30));
        other.append(olderPages::msg(9, QStringLiteral("cat"), -40));
        QVERIFY(!rows.appendOlder(other, 1));
        QVERIFY(rows.items() == olderPages::heldList());
        QVERIFY(!rows.appendOlder(olderPages::heldList() + QList<MessageItem>{olderPages::msg(10, QStringLiteral("cat"), -30)}, 2));
        QCOMPARE(rows.size(), 10);
    }

    // A held list whose own messages meet (two copies of one message) goes
    // the whole way, as before.
    void mergerTakesTheFullPathForAnUnreconciledList() {
        QList<MessageItem> held = olderPages::heldList();
        MessageItem copy = held[3];
        copy.content = QStringLiteral("second copy");
        held.append(copy);
        const QList<MessageItem> page{olderPages::msg(10, QStringLiteral("cat"), -30)};
        MessageItems list = MessageItems::fromList(held);
        MessagePageMerger merger;
        const MessagePageMerger::Outcome outcome = merger.merge(list, page);
        QVERIFY(list == reconcileMessages(held + page));
        QVERIFY(!outcome.othersKept);
        QCOMPARE(list.size(), 11);
    }
};

LIRUNE_TEST_MAIN(MessageOlderPagesTest)
#include "message_older_pages_test.moc"
