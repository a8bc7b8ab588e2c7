/*
 * Exercises the local store of chats, messages and users against real database files in a
 * temporary directory. Before each test function, and each row of a data-driven one, init() opens
 * a new LocalDatabase in a new directory, and cleanup() drops both. Calls on the store return
 * futures, and wait() turns each into a DbResult that holds a value or an error text. Inside
 * writeTxn() and runJob() the lambdas work directly on the transaction or the connection. Tests
 * that must prove something reached the file close the store and open a second one on the same
 * directory before they read.
 */
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/models/user_model.h"
#include "core/services/storage/record_schema.h"
#include "core/services/storage/sqlite_connection.h"
#include "test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <limits>

using namespace lirune;

namespace {

// The lowest qint64 doubles as the mark for "no value": an optional integer stored with it reads
// back as null, and a required integer missing from the file reads back as it.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Runs the event loop of the calling thread until the future is done, so the tests read as
// straight-line code. Timers and coroutines started earlier keep moving during the wait, which the
// lock test and the concurrency test depend on.
template <typename T>
DbResult<T> wait(DbFuture<T> f) {
    return QCoro::waitFor(f);
}

// Builds an outgoing-style sample with a fixed sender. Content is replaced by "hello " plus the id
// when the argument is null; an empty but non-null string is kept, so a test can store truly empty
// text. createdUs counts microseconds since the epoch, so small numbers such as 1 or 1070 give an
// easy order.
MessageModel message(const QString &id, const QString &chatId, qint64 createdUs, const QString &content = QString()) {
    MessageModel m;
    m.id = id;
    m.chatId = chatId;
    m.senderId = QStringLiteral("u1");
    m.senderName = QStringLiteral("Ann");
    m.content = content.isNull() ? QStringLiteral("hello ") + id : content;
    m.createdAt = Timestamp::fromMicros(createdUs);
    return m;
}

// Without lastUs the chat has no last message time at all, which is different from a time of 0 and
// matters for the sort order of the chat list.
ChatModel chat(const QString &id, std::optional<qint64> lastUs = std::nullopt) {
    ChatModel c;
    c.id = id;
    c.name = QStringLiteral("Chat ") + id;
    if (lastUs) c.lastMessageTime = Timestamp::fromMicros(*lastUs);
    return c;
}

// The contact flag is a required argument because the contact tests select and delete by it.
UserModel user(const QString &id, bool contact) {
    UserModel u;
    u.id = id;
    u.username = QStringLiteral("user_") + id;
    u.isContact = contact;
    return u;
}

// Keeps the order of the list, so comparing the result checks the sort order as well as the
// selection.
QStringList ids(const QList<MessageModel> &list) {
    QStringList out;
    for (const auto &m : list) out << m.id;
    return out;
}

} // namespace

// Each slot gets its own empty store, so counts and "first record" checks can be exact. A slot
// whose name ends in _data supplies the rows for the slot of the same name without that ending.
class LocalDatabaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // Declared after _dir, so it is also destroyed before it: the store must let go of its file
    // before the directory is deleted.
    std::unique_ptr<LocalDatabase> _db;

    // Runs SQL on the store's own connection, past the record layer, to put values into the tables
    // that the model types could not express. The statement is captured by value because the job
    // carries its own copy.
    void rawExec(const QByteArray &sql) {
        auto r = wait(_db->runJob<void>([sql](SqliteConnection &c) { c.exec(sql); }));
        QVERIFY2(r.ok(), qPrintable(r.error()));
    }

    // Closes the store and opens a new object on the same directory. What is read afterwards has
    // to come from the file and not from memory of the old object.
    void reopen() {
        _db->close();
        _db = std::make_unique<LocalDatabase>();
        auto r = wait(_db->open(_dir->path()));
        QVERIFY2(r.ok(), qPrintable(r.error()));
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no test sees records of another.
    void init() {
        _dir = std::make_unique<QTemporaryDir>();
        _db = std::make_unique<LocalDatabase>();
        auto r = wait(_db->open(_dir->path()));
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QVERIFY(_db->isOpen());
    }
    // The store goes first, then the directory with its file.
    void cleanup() {
        _db.reset();
        _dir.reset();
    }

    // Fills the three record types with values that are easy to lose: negative numbers, the
    // largest qint64, text outside ASCII, flags set against their usual state and times with odd
    // microseconds. Each record must compare equal after the file was closed and opened again.
    void recordsRoundTripEveryProperty() {
        // The time ends in 456 microseconds, so storing only milliseconds would bring back
        // ...030123000 and fail the comparison.
        ChatModel c = chat(QStringLiteral("c1"), 1709634030123456);
        c.type = ChatType::channel;
        c.avatar = QStringLiteral("/uploads/a.png");
        c.lastMessage = QString(); // present but empty stays empty, not null
        c.lastMessageType = MessageType::call;
        c.lastMessageSender = QStringLiteral("Bob 张");
        c.unreadCount = -7;
        c.isMuted = true;
        c.isPinned = true;
        // Zero is a present value here and must not come back as a missing member count.
        c.memberCount = 0;
        c.peerUserId = QStringLiteral("u9");
        QVERIFY(wait(_db->chatModels().put(c)).ok());

        MessageModel m = message(QStringLiteral("m1"), QStringLiteral("c1"), 1709634030123457);
        m.clientMsgId = QStringLiteral("uuid-1");
        m.type = MsgType::transfer;
        m.status = MsgStatus::failed;
        m.seq = 42;
        m.mediaWidth = 640;
        m.mediaHeight = 480;
        // The upper end of the range is an ordinary value; the lower end is the one reserved for
        // null.
        m.mediaSize = std::numeric_limits<qint64>::max();
        m.mediaDuration = 1500;
        m.isOutgoing = false;
        m.isRead = true;
        m.isDeleted = true;
        // One microsecond before the epoch: a negative time is valid and must stay apart from "not
        // edited".
        m.editedAt = Timestamp::fromMicros(-1);
        m.reactions = QStringLiteral(R"([{"emoji":"👍","user_id":"u2","user_name":"B","created_at":"2024-01-01T00:00:00Z"}])");
        m.contactName = QStringLiteral("😀 emoji");
        QVERIFY(wait(_db->messageModels().put(m)).ok());

        UserModel u = user(QStringLiteral("u1"), true);
        u.lastSeen = Timestamp::fromMicros(5);
        u.phone = QStringLiteral("+86 1");
        QVERIFY(wait(_db->userModels().put(u)).ok());

        reopen();
        auto chats = wait(_db->chatModels().findAll());
        QVERIFY(chats.ok());
        QCOMPARE(chats->size(), 1);
        QVERIFY(chats->first() == c);
        // Checked on its own, so the test states outright that the optional is filled even though
        // its text is empty.
        QVERIFY(chats->first().lastMessage.has_value());
        auto msgs = wait(_db->messageModels().findAll());
        QCOMPARE(msgs->size(), 1);
        QVERIFY(msgs->first() == m);
        auto users = wait(_db->userModels().findAll());
        QCOMPARE(users->size(), 1);
        QVERIFY(users->first() == u);
    }

    // The record key is derived from the id, so a second put with the same id replaces the first
    // record instead of adding one. The derivation respects case: "same" and "SAME" are two
    // records, which gives a count of 2 after three puts.
    void sameIdOverwrites() {
        ChatModel a = chat(QStringLiteral("same"));
        a.name = QStringLiteral("first");
        ChatModel b = chat(QStringLiteral("same"));
        b.name = QStringLiteral("second");
        QVERIFY(wait(_db->chatModels().put(a)).ok());
        QVERIFY(wait(_db->chatModels().putAll({b, chat(QStringLiteral("SAME"))})).ok());
        auto all = wait(_db->chatModels().where().filter(ChatModelQueryFilter::idEqualTo(QStringLiteral("same"))).findAll());
        QCOMPARE(all->size(), 1);
        QCOMPARE(all->first().name, QStringLiteral("second"));
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(2)); // "SAME" is another record
        QCOMPARE(a.recordId(), b.recordId());
        // Pins the key for one known id. Keys are stored in the file, so a derivation that gave
        // another number would no longer match the records already written there.
        QCOMPARE(chat(QStringLiteral("abc")).recordId(), Q_INT64_C(-1983763625871892739));
    }

    // Tries each enum column at the highest number that is still read as itself and at the one
    // after it, for example 10 and 11 for lastMessageType. Numbers beyond the range, negative ones
    // included, must fall back to text, private_ or sending. The word before the colon in "expect"
    // names the field to check.
    void enumByteOutOfRange_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("expect");
        QTest::newRow("lastMessageType 11") << QByteArray("UPDATE ChatModel SET lastMessageType = 11") << "chat:text";
        QTest::newRow("lastMessageType 255") << QByteArray("UPDATE ChatModel SET lastMessageType = 255") << "chat:text";
        QTest::newRow("lastMessageType -1") << QByteArray("UPDATE ChatModel SET lastMessageType = -1") << "chat:text";
        QTest::newRow("lastMessageType 10 stays") << QByteArray("UPDATE ChatModel SET lastMessageType = 10") << "chat:call";
        QTest::newRow("chat type 3") << QByteArray("UPDATE ChatModel SET type = 3") << "type:private";
        QTest::newRow("chat type 2 stays") << QByteArray("UPDATE ChatModel SET type = 2") << "type:channel";
        QTest::newRow("msg type 15") << QByteArray("UPDATE MessageModel SET type = 15") << "msg:text";
        QTest::newRow("msg type 14 stays") << QByteArray("UPDATE MessageModel SET type = 14") << "msg:transfer";
        QTest::newRow("status 5") << QByteArray("UPDATE MessageModel SET status = 5") << "status:sending";
        QTest::newRow("status 4 stays") << QByteArray("UPDATE MessageModel SET status = 4") << "status:failed";
    }
    // Stores valid records, overwrites one column with raw SQL and reads the records back through
    // the models, so the fallback is tested on the reading side.
    void enumByteOutOfRange() {
        QFETCH(QByteArray, sql);
        QFETCH(QString, expect);
        ChatModel c = chat(QStringLiteral("c"));
        // The starting values group, image and sent differ from every expected result below. If
        // the UPDATE did not take effect, the comparison would fail instead of passing by chance.
        c.type = ChatType::group;
        c.lastMessageType = MessageType::image;
        MessageModel m = message(QStringLiteral("m"), QStringLiteral("c"), 1);
        m.type = MsgType::image;
        m.status = MsgStatus::sent;
        QVERIFY(wait(_db->chatModels().put(c)).ok());
        QVERIFY(wait(_db->messageModels().put(m)).ok());
        rawExec(sql);
        const ChatModel rc = wait(_db->chatModels().findAll())->first();
        const MessageModel rm = wait(_db->messageModels().findAll())->first();
        // One of these lines applies to each data row. A new "expect" string needs its own line
        // here, because a string without one would be compared with nothing.
        if (expect == "chat:text") QCOMPARE(rc.lastMessageType, MessageType::text);
        if (expect == "chat:call") QCOMPARE(rc.lastMessageType, MessageType::call);
        if (expect == "type:private") QCOMPARE(rc.type, ChatType::private_);
        if (expect == "type:channel") QCOMPARE(rc.type, ChatType::channel);
        if (expect == "msg:text") QCOMPARE(rm.type, MsgType::text);
        if (expect == "msg:transfer") QCOMPARE(rm.type, MsgType::transfer);
        if (expect == "status:sending") QCOMPARE(rm.status, MsgStatus::sending);
        if (expect == "status:failed") QCOMPARE(rm.status, MsgStatus::failed);
    }

    // Writes the reserved lowest number into optional integers and an optional time, and expects
    // null from all three. A caller therefore cannot store that number in an optional property and
    // get it back.
    void optionalMinimumReadsNull() {
        ChatModel c = chat(QStringLiteral("c"));
        c.memberCount = kMin;
        QVERIFY(wait(_db->chatModels().put(c)).ok());
        MessageModel m = message(QStringLiteral("m"), QStringLiteral("c"), 1);
        m.mediaSize = kMin;
        m.editedAt = Timestamp::fromMicros(kMin);
        QVERIFY(wait(_db->messageModels().put(m)).ok());
        QCOMPARE(wait(_db->chatModels().findAll())->first().memberCount, std::nullopt);
        const MessageModel rm = wait(_db->messageModels().findAll())->first();
        QCOMPARE(rm.mediaSize, std::nullopt);
        QVERIFY(!rm.editedAt.has_value());
        // A required integer keeps the value.
        c.unreadCount = kMin;
        QVERIFY(wait(_db->chatModels().put(c)).ok());
        QCOMPARE(wait(_db->chatModels().findAll())->first().unreadCount, kMin);
    }

    // A file written before properties existed: their values are missing and
    // read by the rules of their kind.
    void missingValuesReadDefaults() {
        // The store has to be closed before its file is deleted, since the next steps build a
        // different file under the same name.
        _db->close();
        QFile::remove(_dir->filePath(LocalDatabase::fileName()));
        _db = std::make_unique<LocalDatabase>();
        // An older file: tables with a few properties only, schema version 0.
        {
            // A bare engine writes the old tables without the schema set-up of LocalDatabase. The
            // surrounding block ends its life before the store opens the same file.
            SqliteEngine engine(QStringLiteral("raw"));
            auto r = wait(engine.open(_dir->filePath(LocalDatabase::fileName()), [](SqliteConnection &c) {
                // The inserts leave most columns out of the tables altogether, and leave others
                // present but NULL, such as lastMessage and editedAt. Both ways of lacking a value
                // must read alike.
                c.exec("CREATE TABLE ChatModel(key INTEGER PRIMARY KEY, id TEXT, lastMessage TEXT);"
                       "INSERT INTO ChatModel(key, id) VALUES(1, 'legacy');"
                       "CREATE TABLE MessageModel(key INTEGER PRIMARY KEY, editedAt INTEGER);"
                       "INSERT INTO MessageModel(key, editedAt) VALUES(2, NULL);"
                       "CREATE TABLE UserModel(key INTEGER PRIMARY KEY, bio TEXT);"
                       "INSERT INTO UserModel(key) VALUES(3);");
            }));
            QVERIFY2(r.ok(), qPrintable(r.error()));
        }
        // This open has to bring the old tables up to the current layout while keeping their rows,
        // as the checks for "legacy" and the version number show.
        auto r = wait(_db->open(_dir->path()));
        QVERIFY2(r.ok(), qPrintable(r.error()));

        // The rules for absent values: strings are empty, flags false, enums take their fallback
        // member, required times are 0 and optionals are null.
        const ChatModel c = wait(_db->chatModels().findAll())->first();
        QCOMPARE(c.id, QStringLiteral("legacy"));
        QCOMPARE(c.name, QString());
        QCOMPARE(c.createdAt.micros(), 0);
        QCOMPARE(c.updatedAt.micros(), 0);
        // A required integer that is absent reads as the lowest qint64, not as 0, so code that
        // uses it has to expect that number from old files.
        QCOMPARE(c.unreadCount, kMin);
        QCOMPARE(c.isMuted, false);
        QCOMPARE(c.lastMessageType, MessageType::text);
        QCOMPARE(c.type, ChatType::private_);
        QVERIFY(!c.avatar && !c.lastMessage && !c.lastMessageTime && !c.memberCount);

        const MessageModel m = wait(_db->messageModels().findAll())->first();
        // The same rule as for unreadCount: an old message has the lowest number as its seq and
        // would sort before every real one.
        QCOMPARE(m.seq, kMin);
        QCOMPARE(m.createdAt.micros(), 0);
        QCOMPARE(m.chatId, QString());
        QCOMPARE(m.content, QString());
        QCOMPARE(m.id, QString());
        QCOMPARE(m.senderId, QString());
        QCOMPARE(m.senderName, QString());
        QCOMPARE(m.isOutgoing, false);
        QCOMPARE(m.status, MsgStatus::sending);
        QCOMPARE(m.type, MsgType::text);
        QVERIFY(!m.editedAt && !m.reactions && !m.mediaWidth);

        const UserModel u = wait(_db->userModels().findAll())->first();
        QCOMPARE(u.username, QString());
        QCOMPARE(u.id, QString());
        QCOMPARE(u.createdAt.micros(), 0);
        QCOMPARE(u.updatedAt.micros(), 0);
        QCOMPARE(u.isContact, false);
        QVERIFY(!u.bio && !u.lastSeen);

        // The file now has the current layout and version: new records store every property.
        auto version = wait(_db->runJob<qint64>([](SqliteConnection &c) {
            auto st = c.prepare("PRAGMA user_version");
            return st.step() ? st.int64(0) : -1;
        }));
        QCOMPARE(version.value(), qint64(LocalDatabase::kSchemaVersion));
        // Writes a full record into the upgraded table and compares all of it, which would fail if
        // a column were still missing.
        ChatModel fresh = chat(QStringLiteral("fresh"));
        fresh.memberCount = 3;
        QVERIFY(wait(_db->chatModels().put(fresh)).ok());
        auto found = wait(_db->chatModels().where().filter(ChatModelQueryFilter::idEqualTo(QStringLiteral("fresh"))).findAll());
        QVERIFY(found->first() == fresh);
    }

    // Writes a time in one zone and reads it in another, to show that the stored moment does not
    // shift and that only its local display changes.
    void microsecondsRoundTripAcrossZones() {
        // Kept so the end of the test can put the process back into its former zone; a null array
        // means the variable was not set.
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Shanghai");
        // The C library reads TZ again on this call, so it has to follow each change of the
        // variable.
        tzset();
        // Text without an offset is taken as local time. Shanghai is 8 hours ahead of UTC, so
        // 10:20:30 there is 02:20:30Z on the same day.
        const Timestamp t = *Timestamp::parseIso8601(u"2024-03-05T10:20:30.123456"); // Shanghai wall time
        QCOMPARE(t.toIsoUtc(), QStringLiteral("2024-03-05T02:20:30.123456Z"));
        QVERIFY(wait(_db->messageModels().put(message(QStringLiteral("m"), QStringLiteral("c"), t.micros()))).ok());
        // Opens the file anew before the zone changes, so the reader shares nothing with the
        // writer but the stored number.
        reopen();
        qputenv("TZ", "America/New_York");
        tzset();
        const MessageModel m = wait(_db->messageModels().findAll())->first();
        QCOMPARE(m.createdAt.micros(), t.micros());
        QCOMPARE(m.createdAt.toIsoUtc(), QStringLiteral("2024-03-05T02:20:30.123456Z"));
        // New York is 5 hours behind UTC on this date, before daylight saving time starts, so
        // 02:20:30Z shows as 21:20:30 on the day before.
        QCOMPARE(m.createdAt.toIsoLocal(), QStringLiteral("2024-03-04T21:20:30.123456"));
        QCOMPARE(m.createdAt.toLocal().timeSpec(), Qt::LocalTime);
        // Stored as UTC microseconds, whatever the zone of the writer.
        auto raw = wait(_db->runJob<qint64>([](SqliteConnection &c) {
            auto st = c.prepare("SELECT createdAt FROM MessageModel");
            return st.step() ? st.int64(0) : -1;
        }));
        QCOMPARE(raw.value(), t.micros());
        // An unset variable and an empty one are different settings, so the first is restored by
        // removal. Without this, later tests would run in New York time.
        if (oldTz.isNull()) qunsetenv("TZ");
        else qputenv("TZ", oldTz);
        tzset();
    }

    // Pages backwards through one chat in the way a message view would: the newest page first,
    // then pages strictly older than the oldest message already held.
    void messagePagesNewestFirstAndStrictlyOlder() {
        QList<MessageModel> list;
        // Message aN is created at 1000 + N, so the id shows its place: the newest is a119 at
        // 1119, and the first 50 end with a70 at 1070.
        for (int i = 0; i < 120; ++i) list << message(QStringLiteral("a%1").arg(i), QStringLiteral("A"), 1000 + i);
        // These are newer than every message of chat A, as is the one in chat "a" below. If the
        // chat filter let them through, they would head the first page.
        for (int i = 0; i < 10; ++i) list << message(QStringLiteral("b%1").arg(i), QStringLiteral("B"), 5000 + i);
        list << message(QStringLiteral("lower"), QStringLiteral("a"), 9000); // another chat by case
        QVERIFY(wait(_db->messageModels().putAll(list)).ok());

        auto first = wait(_db->messageModels()
                              .where()
                              .filter(MessageModelQueryFilter::chatIdEqualTo(QStringLiteral("A")))
                              .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                              .limit(50)
                              .findAll());
        QVERIFY(first.ok());
        QCOMPARE(first->size(), 50);
        QCOMPARE(first->first().id, QStringLiteral("a119"));
        QCOMPARE(first->last().id, QStringLiteral("a70"));

        // Older than a70 exactly: a70 itself is left out.
        auto older = wait(_db->messageModels()
                              .where()
                              .filter(MessageModelQueryFilter::chatIdEqualTo(QStringLiteral("A")))
                              .filter(MessageModelQueryFilter::createdAtLessThan(Timestamp::fromMicros(1070)))
                              .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                              .limit(30)
                              .findAll());
        QCOMPARE(older->size(), 30);
        QCOMPARE(older->first().id, QStringLiteral("a69"));
        QCOMPARE(older->last().id, QStringLiteral("a40"));

        // Only 1000, 1001 and 1002 lie below 1003, so the last page is shorter than its limit of
        // 30. A short page is no error.
        auto tail = wait(_db->messageModels()
                             .where()
                             .filter(MessageModelQueryFilter::chatIdEqualTo(QStringLiteral("A")))
                             .filter(MessageModelQueryFilter::createdAtLessThan(Timestamp::fromMicros(1003)))
                             .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                             .limit(30)
                             .findAll());
        QCOMPARE(ids(tail.value()), (QStringList{"a2", "a1", "a0"}));

        // Ties on createdAt keep one fixed order.
        QVERIFY(wait(_db->messageModels().putAll({message("t1", "T", 7), message("t2", "T", 7), message("t3", "T", 7)})).ok());
        // Three messages share time 7. The order among them is left open, but a limited query must
        // return the same beginning as the full one, or paging could skip or repeat messages.
        auto tied1 = wait(_db->messageModels().where().filter(MessageModelQueryFilter::chatIdEqualTo("T")).sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc()).findAll());
        auto tied2 = wait(_db->messageModels().where().filter(MessageModelQueryFilter::chatIdEqualTo("T")).sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc()).limit(2).findAll());
        QCOMPARE(ids(tied2.value()), ids(tied1.value()).mid(0, 2));
    }

    // Ids and chat ids are compared exactly, for reading and for deleting. Records that differ
    // only by case live side by side, and "MSG" finds neither "Msg" nor "msg".
    void idMatchesAreCaseSensitive() {
        QVERIFY(wait(_db->messageModels().putAll({message("Msg", "Chat", 1), message("msg", "chat", 2)})).ok());
        auto byId = wait(_db->messageModels().where().filter(MessageModelQueryFilter::idEqualTo("MSG")).findAll());
        QCOMPARE(byId->size(), 0);
        auto byChat = wait(_db->messageModels().where().filter(MessageModelQueryFilter::chatIdEqualTo("Chat")).findAll());
        QCOMPARE(ids(byChat.value()), QStringList{"Msg"});
        // deleteAll() on a query removes the matching records and returns how many there were; the
        // record with the other spelling must survive.
        QCOMPARE(wait(_db->messageModels().where().filter(MessageModelQueryFilter::idEqualTo("msg")).deleteAll()).value(), 1);
        QCOMPARE(ids(wait(_db->messageModels().findAll()).value()), QStringList{"Msg"});

        QVERIFY(wait(_db->chatModels().putAll({chat("Room"), chat("room")})).ok());
        // A delete that matches nothing succeeds with 0 and is not reported as an error.
        QCOMPARE(wait(_db->chatModels().where().filter(ChatModelQueryFilter::idEqualTo("ROOM")).deleteAll()).value(), 0);
        QCOMPARE(wait(_db->chatModels().where().filter(ChatModelQueryFilter::idEqualTo("room")).deleteAll()).value(), 1);
        QCOMPARE(wait(_db->chatModels().findAll())->first().id, QStringLiteral("Room"));
    }

    // Pairs of text and needle for the content search, in three groups: case folding beyond ASCII,
    // characters that have a meaning in SQL or LIKE patterns, and matches at the edges of the
    // text.
    void contentContainsIgnoresCase_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("match");
        QTest::newRow("ascii lower finds upper") << "Hello WORLD" << "world" << true;
        QTest::newRow("ascii upper finds lower") << "hello world" << "LO WO" << true;
        QTest::newRow("no match") << "hello" << "help" << false;
        QTest::newRow("latin-1") << "ÄRGER über alles" << "ärger ÜBER" << true;
        // Folding can change the length: "straße" has six letters but folds to the seven of
        // "strasse". Comparing letter by letter would miss this.
        QTest::newRow("sharp s folds to ss") << "STRASSE" << "straße" << true;
        // The capital sigma has two small forms, and the one at the end of a word must fold to the
        // same letter as the other.
        QTest::newRow("greek final sigma") << "ΟΔΥΣΣΕΥΣ" << "οδυσσευς" << true;
        QTest::newRow("cyrillic") << "Привет МИР" << "мир" << true;
        QTest::newRow("cjk as is") << "今天吃饭了吗" << "吃饭" << true;
        QTest::newRow("emoji") << "nice 👍 one" << "👍 ONE" << true;
        QTest::newRow("percent is literal") << "50% off" << "%" << true;
        // A percent sign taken as a LIKE wildcard would match "abc" here. Together with the row
        // before it, this shows that the sign is found as a character and as nothing else.
        QTest::newRow("percent does not wildcard") << "abc" << "a%c" << false;
        QTest::newRow("underscore does not wildcard") << "abc" << "a_c" << false;
        QTest::newRow("quote injection is text") << "plain" << "' OR 1=1 --" << false;
        QTest::newRow("quote found literally") << "it's ok" << "IT'S" << true;
        // An empty needle selects every message instead of none.
        QTest::newRow("empty needle matches") << "anything" << "" << true;
        QTest::newRow("match at the very end") << "a long line of plain words ENDS" << "ends" << true;
        QTest::newRow("needle longer than text") << "short" << "shorter" << false;
        QTest::newRow("partial match then full") << "AAAB aab" << "aaab" << true;
        // The text ends inside the needle, so the comparison has to stop at the end of the text
        // and report no match.
        QTest::newRow("cut off at the end") << "the last wor" << "WORD" << false;
        QTest::newRow("digits and signs kept") << "Order #42-B [x]" << "#42-b [X]" << true;
        // Folding removes case but not accents, so é and e stay different letters.
        QTest::newRow("accented needle in plain text") << "resume" << "résumé" << false;
        // The needle starts with U+212A, which folds to a plain k. A needle outside ASCII can
        // therefore match text that is pure ASCII, and such text cannot be skipped.
        QTest::newRow("kelvin sign folds to k") << "OK then" << "\u212A THEN" << true;
        // The reverse case: an ASCII needle has to find a letter outside ASCII, because ſ folds to
        // s.
        QTest::newRow("long s in text folds to s") << "a ſtar is born, far beyond the plain ascii words" << "STAR" << true;
        // The first letter outside ASCII comes late, so judging the text by its opening words
        // would choose the wrong comparison.
        QTest::newRow("non-ascii only past the first words") << "plain ascii words first, then ÜBER" << "über" << true;
    }
    // Runs each pair through the same filter, sort and limit that a message search uses.
    void contentContainsIgnoresCase() {
        QFETCH(QString, content);
        QFETCH(QString, needle);
        QFETCH(bool, match);
        // The second message holds "zzz" and belongs to another id, so the table has a record
        // beside the one under test. The check below looks for "m" alone, since an empty needle
        // returns both.
        QVERIFY(wait(_db->messageModels().putAll({message("m", "c", 1, content), message("other", "c", 2, "zzz")})).ok());
        auto found = wait(_db->messageModels()
                              .where()
                              .filter(MessageModelQueryFilter::contentContains(needle))
                              .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                              .limit(50)
                              .findAll());
        QVERIFY2(found.ok(), qPrintable(found.error()));
        QCOMPARE(ids(found.value()).contains("m"), match);
        QVERIFY(wait(_db->messageModels().count()).value() == 2); // nothing was changed by the text
    }

    // Searches without a chat filter. The 70 messages are spread over three chats by i % 3 and
    // created at time i, so the newest 50 run from m69 down to m20. The needle differs in case
    // from the stored word.
    void searchNewestFiftyAcrossChats() {
        QList<MessageModel> list;
        for (int i = 0; i < 70; ++i) list << message(QStringLiteral("m%1").arg(i), QStringLiteral("c%1").arg(i % 3), i, QStringLiteral("Needle %1").arg(i));
        QVERIFY(wait(_db->messageModels().putAll(list)).ok());
        auto found = wait(_db->messageModels().where().filter(MessageModelQueryFilter::contentContains("needle")).sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc()).limit(50).findAll());
        QCOMPARE(found->size(), 50);
        QCOMPARE(found->first().id, QStringLiteral("m69"));
        QCOMPARE(found->last().id, QStringLiteral("m20"));
    }

    // Covers the sorted chat list and the two ways of replacing it after a server load, each in
    // one transaction.
    void chatListQueries() {
        // Stored out of order on purpose, so insertion order cannot pass for the sort. The chat
        // without a time must come last in descending order.
        QVERIFY(wait(_db->chatModels().putAll({chat("old", 10), chat("none"), chat("new", 30), chat("mid", 20)})).ok());
        auto sorted = wait(_db->chatModels().where().sortBy(ChatModelQuerySortBy::sortByLastMessageTimeDesc()).limit(200).findAll());
        QStringList order;
        for (const auto &c : sorted.value()) order << c.id;
        QCOMPARE(order, (QStringList{"new", "mid", "old", "none"}));

        // Rewrite after a server load: drop what is not on the new list, store the new list.
        const QList<ChatModel> fresh{chat("mid", 40), chat("added", 50)};
        // The new list is captured by value, so the job owns its copy. Within the transaction the
        // calls return plain results instead of futures, which lets one step use the outcome of
        // the step before.
        auto rewrite = wait(_db->writeTxn([fresh](WriteTxn &t) {
            QSet<QString> keep;
            for (const auto &c : fresh) keep.insert(c.id);
            QList<qint64> drop;
            for (const auto &c : t.chatModels().findAll())
                if (!keep.contains(c.id)) drop << c.recordId();
            const int removed = t.chatModels().deleteByKeys(drop);
            t.chatModels().putAll(fresh);
            return removed;
        }));
        QVERIFY(rewrite.ok());
        QCOMPARE(rewrite.value(), 3);
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(2));

        // Silent refresh: empty, then store.
        auto refresh = wait(_db->writeTxn([](WriteTxn &t) {
            // Clearing and storing commit together, so the empty list between them is never a
            // committed state. Split into two transactions, a failure after the first would leave
            // no chats.
            t.chatModels().clear();
            t.chatModels().putAll({chat("only")});
        }));
        QVERIFY(refresh.ok());
        QCOMPARE(wait(_db->chatModels().findAll())->first().id, QStringLiteral("only"));
    }

    // The messages of a chat are deleted by their own query next to the chat itself. One
    // transaction keeps the file from ending up with messages whose chat is gone, or the other way
    // round.
    void deleteChatWithItsMessagesInOneTransaction() {
        QVERIFY(wait(_db->chatModels().putAll({chat("c1"), chat("c2")})).ok());
        QVERIFY(wait(_db->messageModels().putAll({message("1", "c1", 1), message("2", "c1", 2), message("3", "c2", 3)})).ok());
        auto r = wait(_db->writeTxn([](WriteTxn &t) {
            // A Query is built here without the store and handed to the transaction, which runs it
            // and removes the matches.
            t.messageModels().deleteWhere(Query<MessageModel>().filter(MessageModelQueryFilter::chatIdEqualTo("c1")));
            t.chatModels().deleteWhere(Query<ChatModel>().filter(ChatModelQueryFilter::idEqualTo("c1")));
        }));
        QVERIFY(r.ok());
        QCOMPARE(ids(wait(_db->messageModels().findAll()).value()), QStringList{"3"});
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(1));
    }

    // A message sent under a local id gets its final id from the server. As the record key comes
    // from the id, storing the new version alone would add a second record, so the old one is
    // deleted in the same transaction.
    void replaceMessageIdInOneTransaction() {
        MessageModel local = message("local-uuid", "c", 1);
        local.clientMsgId = QStringLiteral("local-uuid");
        QVERIFY(wait(_db->messageModels().put(local)).ok());
        MessageModel server = local;
        server.id = QStringLiteral("srv-9");
        server.seq = 9;
        server.status = MsgStatus::sent;
        const QString oldId = local.id;
        auto r = wait(_db->writeTxn([oldId, server](WriteTxn &t) {
            // With equal ids nothing needs deleting, since the put then overwrites the record in
            // place.
            if (oldId != server.id)
                t.messageModels().deleteWhere(Query<MessageModel>().filter(MessageModelQueryFilter::idEqualTo(oldId)));
            t.messageModels().put(server);
        }));
        QVERIFY(r.ok());
        auto all = wait(_db->messageModels().findAll());
        QCOMPARE(all->size(), 1);
        QVERIFY(all->first() == server);
    }

    // Replaces the contacts while leaving other known users alone: a and b are deleted by their
    // flag, x stays, and c is added, which makes 2 users.
    void contactsReplaced() {
        QVERIFY(wait(_db->userModels().putAll({user("a", true), user("b", true), user("x", false)})).ok());
        auto contacts = wait(_db->userModels().where().filter(UserModelQueryFilter::isContactEqualTo(true)).findAll());
        QCOMPARE(contacts->size(), 2);
        const QList<UserModel> fresh{user("c", true)};
        auto r = wait(_db->writeTxn([fresh](WriteTxn &t) {
            t.userModels().deleteWhere(Query<UserModel>().filter(UserModelQueryFilter::isContactEqualTo(true)));
            // An empty new list is valid and leaves the delete as the whole of the work.
            if (!fresh.isEmpty()) t.userModels().putAll(fresh);
        }));
        QVERIFY(r.ok());
        auto after = wait(_db->userModels().where().filter(UserModelQueryFilter::isContactEqualTo(true)).findAll());
        QCOMPARE(after->size(), 1);
        QCOMPARE(after->first().id, QStringLiteral("c"));
        QCOMPARE(wait(_db->userModels().count()).value(), qint64(2)); // the non-contact stays
    }

    // clear() on one collection empties that type and leaves the others, while clearAll() empties
    // them together and keeps the store open.
    void clearOneAndAll() {
        QVERIFY(wait(_db->chatModels().put(chat("c"))).ok());
        QVERIFY(wait(_db->messageModels().put(message("m", "c", 1))).ok());
        QVERIFY(wait(_db->userModels().put(user("u", true))).ok());
        QVERIFY(wait(_db->userModels().clear()).ok());
        QCOMPARE(wait(_db->userModels().count()).value(), qint64(0));
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(1));
        QVERIFY(wait(_db->clearAll()).ok());
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(0));
        QCOMPARE(wait(_db->messageModels().count()).value(), qint64(0));
        // The database stays open and usable.
        QVERIFY(wait(_db->chatModels().put(chat("again"))).ok());
    }

    // Deletes by record key instead of by query. The result counts the records really removed, so
    // the key of "missing" adds nothing and three keys give 2.
    void deleteByKeys() {
        QVERIFY(wait(_db->messageModels().putAll({message("1", "c", 1), message("2", "c", 2), message("3", "c", 3)})).ok());
        auto r = wait(_db->messageModels().deleteByKeys({recordId("1"), recordId("3"), recordId("missing")}));
        QCOMPARE(r.value(), 2);
        QCOMPARE(ids(wait(_db->messageModels().findAll()).value()), QStringList{"2"});
    }

    // Two writers that do not know of each other: every transaction is applied,
    // one after another, in the order they were asked for.
    void concurrentTransactionsApplyInOrder() {
        // Both lists are filled as the answers come in, so their order is the order of completion
        // and not that of the requests.
        QList<QString> completions;
        QList<qint64> seenCounts;
        // The coroutine uses the references held by this lambda object after each suspension, so
        // the lambda has to outlive both tasks. Waiting for them before the function ends ensures
        // that. The name and count are parameters and are copied into the coroutine.
        auto writer = [&](QString name, int n) -> QCoro::Task<void> {
            for (int i = 0; i < n; ++i) {
                const QString id = name + QString::number(i);
                // Data goes in as an argument: no lambda captures inside co_await.
                auto r = co_await _db->writeTxn(
                    [](WriteTxn &t, const QString &id) {
                        // Each transaction adds one message, so the count before its put is its
                        // place in the sequence. Two transactions that overlapped would both read
                        // the same number.
                        const qint64 before = t.messageModels().count();
                        MessageModel m{StoredRecordTag{}};
                        m.id = id;
                        m.chatId = QStringLiteral("c");
                        m.seq = before;
                        t.messageModels().put(m);
                        return before;
                    },
                    id);
                // A failed transaction leaves no entry, which shows up below as fewer than 100
                // completions.
                if (r.ok()) {
                    completions << id;
                    seenCounts << r.value();
                }
            }
        };
        // Both start before either has an answer; their transactions interleave.
        auto a = writer(QStringLiteral("a"), 50);
        auto b = writer(QStringLiteral("b"), 50);
        // Fire-and-forget calls of a third caller in the same turn.
        QList<DbFuture<void>> loose;
        // Twenty puts to the same id are requested without waiting for any of them. Applied in
        // order, they leave the value 19; any other number would mean a later write was overtaken
        // by an earlier one.
        for (int i = 0; i < 20; ++i) {
            ChatModel c = chat(QStringLiteral("x"));
            c.unreadCount = i;
            loose << _db->chatModels().put(c);
        }
        // Runs the event loop until the first writer is done; the second moves on during the same
        // time.
        QCoro::waitFor(a);
        QCoro::waitFor(b);
        for (auto &f : loose) QVERIFY(wait(f).ok());

        QCOMPARE(completions.size(), 100);
        QCOMPARE(wait(_db->messageModels().count()).value(), qint64(100));
        // Each transaction saw every earlier one: counts 0..99 without gaps or repeats.
        QList<qint64> sorted = seenCounts;
        // The sorted copy proves that every number from 0 to 99 occurs once. Comparing it with the
        // unsorted list then proves that the answers also arrived in that order.
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 100; ++i) QCOMPARE(sorted[i], qint64(i));
        // Answers arrive in the order the transactions ran.
        QCOMPARE(seenCounts, sorted);
        // The last put of the loose caller wins.
        QCOMPARE(wait(_db->chatModels().findAll())->first().unreadCount, qint64(19));
    }

    // Whatever goes wrong inside a transaction, by a thrown DbError or by SQLite itself, undoes
    // all of its steps and comes back as the error of the result.
    void failingStepRollsBackWholeTransaction() {
        QVERIFY(wait(_db->chatModels().put(chat("keep"))).ok());
        auto r = wait(_db->writeTxn([](WriteTxn &t) {
            // The transaction removes "keep" and writes two records before it throws, so the
            // checks below fail if even one of these steps remained.
            t.chatModels().clear();
            t.chatModels().put(chat("half"));
            t.messageModels().put(message("m", "half", 1));
            throw DbError(QStringLiteral("disk said no"));
        }));
        QVERIFY(!r.ok());
        QCOMPARE(r.error(), QStringLiteral("disk said no"));
        auto chats = wait(_db->chatModels().findAll());
        QCOMPARE(chats->size(), 1);
        QCOMPARE(chats->first().id, QStringLiteral("keep"));
        QCOMPARE(wait(_db->messageModels().count()).value(), qint64(0));

        // A failing SQL step (constraint) behaves the same, and the next transaction runs.
        auto constraint = wait(_db->writeTxn([](WriteTxn &t) {
            // This step succeeds on its own. It has to disappear again when the raw INSERT below
            // reuses the id "keep" under another key.
            t.chatModels().put(chat("also-half"));
            t.connection().exec("INSERT INTO ChatModel(key, id) VALUES(12345, 'keep')"); // unique id taken
        }));
        QVERIFY(!constraint.ok());
        QVERIFY2(constraint.error().contains(QLatin1String("UNIQUE")), qPrintable(constraint.error()));
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(1));
        // The rolled-back transaction must not leave the connection inside a transaction, or this
        // write would fail. It makes the count 2: "keep" and "next".
        QVERIFY(wait(_db->chatModels().put(chat("next"))).ok());
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(2));
    }

    // writeTxn() already holds a transaction, so starting one on its connection is refused. The
    // refusal inside the lambda surfaces as the error of the outer call, and code inside a
    // transaction should go on using t.
    void transactionsDoNotNest() {
        auto r = wait(_db->writeTxn([](WriteTxn &t) {
            t.connection().writeTransaction([] {});
        }));
        QVERIFY(!r.ok());
        QCOMPARE(r.error(), QStringLiteral("Transactions do not nest"));
    }

    // Properties are read by number: 3 is the id of a chat, 0 gives an empty variant, and a number
    // the type does not have throws with that number in the text.
    void unknownPropertyNumber() {
        ChatModel c = chat("c");
        QCOMPARE(std::get<QString>(RecordAdapter<ChatModel>::readProperty(c, 3)), QStringLiteral("c"));
        QVERIFY(std::holds_alternative<std::monostate>(RecordAdapter<ChatModel>::readProperty(c, 0)));
        try {
            RecordAdapter<ChatModel>::readProperty(c, 17);
            // Reached if the line above did not throw, so the missing exception fails the test.
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown property with id 17"));
        }
        // Fixes the number of properties per record type. Adding one to a model changes the schema
        // and has to be matched here.
        QCOMPARE(int(recordSchema<MessageModel>().properties.size()), 33);
        QCOMPARE(int(recordSchema<UserModel>().properties.size()), 12);
    }

    void useBeforeOpenFails() {
        // The process-wide handle before the start-up opened it.
        QCOMPARE(wait(localDatabase().messageModels().findAll()).error(), QStringLiteral("Local database is not open"));
        // Calls on a store that was never opened still return a future, and the failure is found
        // in its result. Reads and writes give the same text.
        LocalDatabase closed;
        QVERIFY(!closed.isOpen());
        auto r = wait(closed.chatModels().findAll());
        QVERIFY(!r.ok());
        QCOMPARE(r.error(), QStringLiteral("Local database is not open"));
        auto w = wait(closed.clearAll());
        QCOMPARE(w.error(), QStringLiteral("Local database is not open"));
        // A closed store answers exactly like one that was never opened.
        _db->close();
        QCOMPARE(wait(_db->messageModels().count()).error(), QStringLiteral("Local database is not open"));
    }

    // Passes the path of an ordinary file where a directory is needed, so the store cannot create
    // its file below it. The open has to report a reason and leave the object closed, with later
    // calls failing in the usual way.
    void openFailureIsReported() {
        QFile blocker(_dir->filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LocalDatabase db;
        auto r = wait(db.open(blocker.fileName()));
        QVERIFY(!r.ok());
        QVERIFY2(!r.error().isEmpty(), "the reason is given");
        QVERIFY(!db.isOpen());
        QCOMPARE(wait(db.chatModels().count()).error(), QStringLiteral("Local database is not open"));
    }

    // Another connection to the file (a killed process's successor finds a
    // reader there) holds the write lock for a moment: the open, or a write
    // of the open store, waits for it instead of failing as locked.
    void waitsForAnotherConnectionsLock_data() {
        QTest::addColumn<bool>("whileOpening");
        QTest::newRow("opening") << true;
        QTest::newRow("writing") << false;
    }
    void waitsForAnotherConnectionsLock() {
        QFETCH(bool, whileOpening);
        // For the opening case the store has to be closed first, so that the lock is already held
        // when the new one starts.
        if (whileOpening) _db->close();
        // A plain SQLite handle plays the other process. It is opened without the flag to create a
        // file, since init() has already made one.
        sqlite3 *other = nullptr;
        const QByteArray path = QFile::encodeName(_dir->filePath(LocalDatabase::fileName()));
        QCOMPARE(sqlite3_open_v2(path.constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The open store may be writing at this moment (its text index's
        // first step runs after every open): the other side waits its turn too.
        sqlite3_busy_timeout(other, 5000);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until the first
        // write, and the store would have nothing to wait for.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Releases the lock after 150 ms. The timer fires because wait() keeps this thread's event
        // loop running while the store is held up.
        QTimer::singleShot(150, [other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });

        if (whileOpening) {
            _db = std::make_unique<LocalDatabase>();
            const auto r = wait(_db->open(_dir->path()));
            QVERIFY2(r.ok(), qPrintable(r.error()));
            QVERIFY(_db->isOpen());
        }
        // In the writing case this put meets the lock; in the opening case the open above has met
        // it already, and the put shows that the store works afterwards.
        const auto put = wait(_db->chatModels().put(chat(QStringLiteral("c1"))));
        // Closed before the checks, so a failing check does not leave the second handle open.
        sqlite3_close(other);
        QVERIFY2(put.ok(), qPrintable(put.error()));
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(1));
    }

    // The store is a cache: a file SQLite cannot read is moved aside whole
    // and the start goes on with a fresh, working store.
    void unreadableFileIsMovedAside_data() {
        QTest::addColumn<bool>("keepHeader");
        QTest::newRow("not a database") << false;
        QTest::newRow("malformed") << true;
    }
    // Damages a real store file in one of two ways, opens it, and expects an empty working store
    // plus an untouched copy of the damaged file.
    void unreadableFileIsMovedAside() {
        QFETCH(bool, keepHeader);
        QVERIFY(wait(_db->chatModels().put(chat(QStringLiteral("c1")))).ok());
        _db->close();
        const QString path = _dir->filePath(LocalDatabase::fileName());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Makes sure the overwriting loop below stays within the bytes that were read.
        QVERIFY(bytes.size() >= 4096);
        // Past the 100-byte header lies the schema page; without the header it is no database at all.
        for (qsizetype i = keepHeader ? 100 : 0; i < 4096; ++i) bytes[i] = char(0xAB);
        // readAll() left the position at the end, so without this the damaged bytes would be
        // appended and the valid ones kept.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        // A leftover write-ahead log could supply intact pages in place of the damaged ones, and
        // the file would then open normally.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        // The log check at the end must find the message of the open that follows, not one from
        // earlier.
        test::clearLog();

        _db = std::make_unique<LocalDatabase>();
        const auto r = wait(_db->open(_dir->path()));
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QVERIFY(_db->isOpen());
        // The chat stored before the damage is gone: nothing is carried over from the file set
        // aside.
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(0));
        QVERIFY(wait(_db->chatModels().put(chat(QStringLiteral("c2")))).ok());
        QCOMPARE(wait(_db->chatModels().count()).value(), qint64(1));

        // The old file stays in the same directory under its own name with ".broken-" and a
        // suffix. There has to be exactly one.
        const QStringList aside = QDir(_dir->path()).entryList({LocalDatabase::fileName() + QStringLiteral(".broken-*")},
                                                              QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(_dir->filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compares every byte, so the file was moved as it stood and neither repaired nor
        // rewritten.
        QCOMPARE(kept.readAll(), bytes);
        QVERIFY(test::logContains(QStringLiteral("moved aside to ") + kept.fileName()));
    }

    // Opens a store at the default place instead of the temporary directory and checks that the
    // directory belongs to its owner alone.
    void defaultDirectoryIsPrivateDocuments() {
        QVERIFY(LocalDatabase::defaultDirectory().endsWith(QLatin1String("/documents")));
        LocalDatabase db;
        QVERIFY(wait(db.open(LocalDatabase::defaultDirectory())).ok());
        const auto perms = QFile::permissions(LocalDatabase::defaultDirectory());
        QVERIFY(perms & QFileDevice::WriteOwner);
        // Masks out the six rights of the group and of others; the result must be empty, so a
        // single one of them fails the test.
        QCOMPARE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
};

// The include after this line brings in the meta-object code generated for the class. It has to
// come after the class because a Q_OBJECT class defined in a .cpp file is known nowhere else.
LIRUNE_TEST_MAIN(LocalDatabaseTest)
#include "local_database_test.moc"
