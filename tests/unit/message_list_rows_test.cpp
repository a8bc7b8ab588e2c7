/*
 * Checks the helpers that turn a newest-first message list into rows: grouping by sender and time,
 * date dividers, recall and system notices, row keys and the cache of local days. Most tests come
 * in pairs, where the slot ending in _data fills a table and Qt Test runs its partner once per
 * row, with QFETCH reading the columns by name. Test lists are written oldest first and then
 * reversed, so index 0 is the newest message and index + 1 its older neighbour. The last test
 * changes the time zone of the whole process and has to put it back.
 */
#include "core/utils/hash.h"
#include "features/chat/widgets/message_list/message_list_rows.h"
#include "test_main.h"

#include <QFile>
#include <QScopeGuard>
#include <ctime>

using namespace lirune;
using namespace lirune::message_rows;

namespace {

// Local time, with no zone named. Starting at 10:00 keeps offsets of seconds or minutes on 4
// March, while 24 * 3600 lands on 5 March, which the divider test relies on.
const QDateTime kBase(QDate(2026, 3, 4), QTime(10, 0, 0));

// The default id comes from the offset alone, so two messages at one offset share it: a gap of 0
// yields "m0" twice. Pass an id where a test must tell such messages apart.
MessageItem at(const QString &sender, qint64 secondsFromBase, const QString &id = {}) {
    MessageItem m;
    m.id = id.isEmpty() ? QStringLiteral("m%1").arg(secondsFromBase) : id;
    m.senderId = sender;
    m.createdAt = Timestamp::fromDateTime(kBase.addSecs(secondsFromBase));
    return m;
}

// Newest first, as the list holds them.
QList<MessageItem> newestFirst(QList<MessageItem> oldestFirst) {
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    return oldestFirst;
}

} // namespace

class MessageListRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two messages of one sender: 5 min 59 s apart stay one group, 6 min split it.
    void groupBoundary_data() {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("oneGroup");
        QTest::newRow("5:59") << qint64(5 * 60 + 59) << true;
        QTest::newRow("6:00") << qint64(6 * 60) << false;
        QTest::newRow("5:00") << qint64(5 * 60) << true;
        QTest::newRow("same second") << qint64(0) << true;
    }
    void groupBoundary() {
        QFETCH(qint64, gap);
        QFETCH(bool, oneGroup);
        // Index 1 is the older message. The first flag marks the start of a group, the second its
        // end: a gap of 359 s gives the older {true, false} and the newer {false, true}, while 360
        // s gives both {true, true}.
        const MessageItems list = MessageItems::fromList(newestFirst({at("a", 0), at("a", gap)}));
        QCOMPARE(groupFlags(list, 1), (GroupFlags{true, !oneGroup}));
        QCOMPARE(groupFlags(list, 0), (GroupFlags{!oneGroup, true}));
    }

    void anotherSenderBreaksTheGroupOnBothSides() {
        // The gaps are 10 s, far below the time limit, so the change of sender alone must cut the
        // list into three groups of one.
        const MessageItems list = MessageItems::fromList(newestFirst({at("a", 0), at("b", 10), at("a", 20)}));
        QCOMPARE(groupFlags(list, 2), (GroupFlags{true, true}));
        QCOMPARE(groupFlags(list, 1), (GroupFlags{true, true}));
        QCOMPARE(groupFlags(list, 0), (GroupFlags{true, true}));
        // Same times with a single sender: the middle message neither starts nor ends a group.
        const MessageItems run = MessageItems::fromList(newestFirst({at("a", 0), at("a", 10), at("a", 20)}));
        QCOMPARE(groupFlags(run, 1), (GroupFlags{false, false}));
    }

    void dividerText_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << QDate(2026, 3, 4) << "今天";
        QTest::newRow("yesterday") << QDate(2026, 3, 3) << "昨天";
        QTest::newRow("two days ago") << QDate(2026, 3, 2) << "3月2日";
        QTest::newRow("this year") << QDate(2026, 1, 9) << "1月9日";
        QTest::newRow("earlier year") << QDate(2025, 12, 31) << "2025年12月31日";
        QTest::newRow("far back") << QDate(2019, 7, 1) << "2019年7月1日";
    }
    void dividerText() {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(formatDateDivider(day, QDate(2026, 3, 4)), text);
    }

    void yesterdayAcrossTheYear() {
        // The day distance is checked before the year: 31 December is one day before 1 January and
        // stays "昨天", while 30 December is two days back in another year and gets the form with
        // the year.
        QCOMPARE(formatDateDivider(QDate(2025, 12, 31), QDate(2026, 1, 1)), QStringLiteral("昨天"));
        QCOMPARE(formatDateDivider(QDate(2025, 12, 30), QDate(2026, 1, 1)), QStringLiteral("2025年12月30日"));
    }

    void dividersAtEachNewDayAndTheOldestRow() {
        const MessageItems list = MessageItems::fromList(
            newestFirst({at("a", 0), at("a", 60), at("b", 24 * 3600), at("b", 24 * 3600 + 60)}));
        QVERIFY(needsDateDivider(list, 3));  // the oldest loaded
        QVERIFY(!needsDateDivider(list, 2));
        QVERIFY(needsDateDivider(list, 1));  // first of the next day
        QVERIFY(!needsDateDivider(list, 0));
        // Indexes 3 and 2 are 10:00 and 10:01 of one day, which is why index 2 has no divider.
        QVERIFY(isSameDay(list[3].createdAt, list[2].createdAt));
    }

    void recallNotice_data() {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reEdit");
        // Re-editing is offered only for one's own text with something other than blanks in it;
        // the next two rows each break one of these conditions.
        QTest::newRow("own text") << true << int(MessageItemType::text) << "我" << "hello" << "你撤回了一条消息" << true;
        QTest::newRow("own blanks") << true << int(MessageItemType::text) << "我" << "   " << "你撤回了一条消息" << false;
        QTest::newRow("own image") << true << int(MessageItemType::image) << "我" << "cap" << "你撤回了一条消息" << false;
        QTest::newRow("other named") << false << int(MessageItemType::text) << "Bob" << "x" << "Bob撤回了一条消息" << false;
        QTest::newRow("other unnamed") << false << int(MessageItemType::text) << "" << "x" << "对方撤回了一条消息" << false;
    }
    void recallNotice() {
        QFETCH(bool, mine);
        QFETCH(int, type);
        QFETCH(QString, sender);
        QFETCH(QString, content);
        QFETCH(QString, text);
        QFETCH(bool, reEdit);
        MessageItem m;
        m.isMine = mine;
        m.type = MessageItemType(type);
        m.senderName = sender;
        m.content = content;
        m.isDeleted = true;
        QCOMPARE(rowKind(m), RowKind::recall);
        QCOMPARE(recallNoticeText(m), text);
        QCOMPARE(offersReEdit(m), reEdit);
    }

    void systemNotice_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("claimed") << R"({"type":"red_packet_claimed","claimer_name":"小明"})" << "小明 领取了红包";
        QTest::newRow("claimed, no name") << R"({"type":"red_packet_claimed"})" << "用户 领取了红包";
        QTest::newRow("accepted") << R"({"type":"transfer_accepted","receiver_name":"Ann"})" << "Ann 已收款";
        QTest::newRow("accepted, no name") << R"({"type":"transfer_accepted"})" << "对方 已收款";
        QTest::newRow("other json") << R"({"type":"member_joined"})" << R"({"type":"member_joined"})";
        QTest::newRow("plain") << "群名称已修改" << "群名称已修改";
        QTest::newRow("broken json") << "{\"type\":" << "{\"type\":";
        // 200000 characters, nested 100000 levels deep. A reader that recursed once per bracket
        // could run out of stack here; the notice must come back unchanged, as other content that
        // is no known event does.
        const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
        QTest::newRow("deeply nested") << deep << deep;
    }
    void systemNotice() {
        QFETCH(QString, content);
        QFETCH(QString, text);
        QCOMPARE(systemNoticeText(content), text);
    }

    void systemRowsWinOverRecalls() {
        MessageItem m;
        m.type = MessageItemType::system;
        m.isDeleted = true;
        QCOMPARE(rowKind(m), RowKind::system);
    }

    void rowKeys() {
        MessageItem m;
        m.id = QStringLiteral("srv-9");
        // The prefix tells the two kinds of id apart. A client id, once set, takes over the row
        // key, while idKey stays with the server id.
        QCOMPARE(rowKey(m), QStringLiteral("i:srv-9"));
        m.clientMsgId = QStringLiteral("uuid-1");
        QCOMPARE(rowKey(m), QStringLiteral("c:uuid-1"));
        QCOMPARE(idKey(m), QStringLiteral("i:srv-9"));
        // The hashed keys are the store's text hash of the same texts.
        QCOMPARE(rowKeyHash(m), quint64(fastHash(rowKey(m))));
        QCOMPARE(idKeyHash(m), quint64(fastHash(idKey(m))));
    }

    // Days remembered per quarter hour agree with the zone at every instant,
    // also around local midnight and across a whole year (offset changes).
    void localDaysAgreeWithTheZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("half-hour summer time") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("europe") << QByteArray("Europe/Berlin");
        QTest::newRow("quarter-hour offset") << QByteArray("Asia/Kathmandu");
    }
    void localDaysAgreeWithTheZone() {
        QFETCH(QByteArray, zone);
        // Skipping happens before TZ is touched, so there is nothing to restore on this path.
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone))) QSKIP("zone data missing");
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library reads TZ again only here, so this has to run before the first local
        // QDateTime below.
        tzset();
        // A failing QVERIFY or QCOMPARE returns from the slot at once. The guard still restores
        // the zone then, so other tests don't run in this one.
        const auto restore = qScopeGuard([&] {
            if (saved.isEmpty()) qunsetenv("TZ");
            else qputenv("TZ", saved);
            tzset();
        });
        QVERIFY(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).offsetFromUtc() != 0); // the zone is in force
        // One object serves every lookup below, so later answers can come from days it already
        // remembers.
        LocalDays days;
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        // Steps of 7 minutes put at least two probes in each quarter hour, and as 7 and 15 share
        // no factor, the probes drift through all minutes of a quarter.
        for (qint64 minutes = 0; minutes < 366 * 24 * 60; minutes += 7)
            for (int second : {0, 59}) {
                const Timestamp t = Timestamp::fromDateTime(start.addSecs(minutes * 60 + second));
                QCOMPARE(days.dayOf(t), t.toLocal().date());
            }
        // These lookups jump back from the end of the year to July: 23:59 on the 8th, then 00:00
        // and 00:01 on the 9th.
        for (int minutes : {-1, 0, 1}) { // around the day's start
            const Timestamp t = Timestamp::fromDateTime(QDateTime(QDate(2026, 7, 9), QTime(0, 0)).addSecs(minutes * 60));
            QCOMPARE(days.dayOf(t), t.toLocal().date());
        }
    }
};

LIRUNE_TEST_MAIN(MessageListRowsTest)
#include "message_list_rows_test.moc"
