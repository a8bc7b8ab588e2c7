#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/sqlite_connection.h"
#include "test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>

using namespace lirune;

// A text search answered by the full-text index gives the same messages, in
// the same order, as reading every message with lirune_contains.

namespace {

template <typename T>
DbResult<T> textWait(DbFuture<T> f) {
    return QCoro::waitFor(f);
}

MessageModel textMessage(const QString &id, qint64 createdUs, const QString &content, const QString &chatId = "c") {
    MessageModel m;
    m.id = id;
    m.chatId = chatId;
    m.senderId = QStringLiteral("u1");
    m.content = content;
    m.createdAt = Timestamp::fromMicros(createdUs);
    return m;
}

// Older than the filler, so that a rare term is not found among the newest
// messages and the index has to answer.
const QStringList kCorpus{
    QStringLiteral("今天吃饭了吗"),
    QStringLiteral("我们明天去爬山吧"),
    QStringLiteral("吃"),
    QStringLiteral("nice 👍 one"),
    QStringLiteral("👍"),
    QStringLiteral("🎉🎉 party 🎉"),
    QStringLiteral("Hello WORLD"),
    QStringLiteral("hello world again"),
    QStringLiteral("STRASSE"),
    QStringLiteral("die Straße"),
    QStringLiteral("ΟΔΥΣΣΕΥΣ"),
    QStringLiteral("it's \"quoted\" text"),
    QStringLiteral("50% off * NEAR x OR y"),
    QStringLiteral("Order #42-B [x]"),
    QStringLiteral("a ſtar is born"),
    QStringLiteral("OK \u212A then"),
    QStringLiteral("x"),
    QStringLiteral("end with Q"),
    QStringLiteral("混合 Mixed 文字 and Latin"),
    QStringLiteral("long text that repeats the word rarity rarity rarity"),
};

QStringList textIds(const QList<MessageModel> &list) {
    QStringList out;
    for (const auto &m : list) out << m.id;
    return out;
}

} // namespace

class MessageTextSearchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<LocalDatabase> _db;

    void exec(const QByteArray &sql) {
        auto r = textWait(_db->runJob<void>([sql](SqliteConnection &c) { c.exec(sql); }));
        QVERIFY2(r.ok(), qPrintable(r.error()));
    }

    QStringList search(const QString &term, int limit = 50) {
        auto found = textWait(_db->messageModels()
                                  .where()
                                  .filter(MessageModelQueryFilter::contentContains(term))
                                  .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                                  .limit(limit)
                                  .findAll());
        if (!found.ok()) return {QStringLiteral("error: ") + found.error()};
        return textIds(found.value());
    }

    // The same query read from the table alone, as before the index.
    QStringList scan(const QString &term, int limit = 50) {
        exec("UPDATE \"MessageModel_text_state\" SET ready = 0, next = 0, target = 0");
        const QStringList out = search(term, limit);
        exec("UPDATE \"MessageModel_text_state\" SET ready = 1");
        return out;
    }

    void open() {
        _db = std::make_unique<LocalDatabase>();
        auto r = textWait(_db->open(_dir->path()));
        QVERIFY2(r.ok(), qPrintable(r.error()));
    }

    void seed() {
        QList<MessageModel> list;
        for (int i = 0; i < kCorpus.size(); ++i) list << textMessage(QStringLiteral("t%1").arg(i), 1000 + i, kCorpus[i]);
        // Two hits on one time: the order between them must hold too.
        list << textMessage(QStringLiteral("tie-a"), 1500, QStringLiteral("same time rarity"))
             << textMessage(QStringLiteral("tie-b"), 1500, QStringLiteral("same time rarity"));
        for (int i = 0; i < 6000; ++i)
            list << textMessage(QStringLiteral("f%1").arg(i), 100000 + i, QStringLiteral("filler message number %1").arg(i),
                                QStringLiteral("c%1").arg(i % 7));
        auto stored = textWait(_db->messageModels().putAll(list));
        QVERIFY2(stored.ok(), qPrintable(stored.error()));
    }

    // What differs between the index and one built afresh from the stored
    // messages (each under its number), or a message without a number; empty
    // when the index holds exactly the stored texts.
    QString indexDifference() {
        auto r = textWait(_db->runJob<QString>([](SqliteConnection &c) {
            c.exec("CREATE VIRTUAL TABLE temp.fresh USING fts5(content, content='', tokenize='lirune_pieces',"
                   " detail=none, columnsize=0);"
                   "INSERT INTO temp.fresh(rowid, content) SELECT \"textRowId\", \"content\" FROM \"MessageModel\""
                   " WHERE \"content\" IS NOT NULL;"
                   "CREATE VIRTUAL TABLE temp.freshTerms USING fts5vocab(temp, fresh, instance);"
                   "CREATE VIRTUAL TABLE temp.indexTerms USING fts5vocab(main, MessageModel_text, instance)");
            QString out;
            {
                auto st = c.prepare("SELECT count(*) FROM \"MessageModel\" WHERE \"textRowId\" IS NULL");
                if (st.step() && st.int64(0) > 0) out += QStringLiteral("%1 messages without a number; ").arg(st.int64(0));
            }
            auto collect = [&](const char *sql, const QString &what) {
                auto st = c.prepare(sql);
                while (st.step()) out += what.arg(st.text(0)).arg(st.int64(1));
            };
            collect("SELECT term, doc FROM temp.indexTerms EXCEPT SELECT term, doc FROM temp.freshTerms",
                    QStringLiteral("stray '%1' of %2; "));
            collect("SELECT term, doc FROM temp.freshTerms EXCEPT SELECT term, doc FROM temp.indexTerms",
                    QStringLiteral("missing '%1' of %2; "));
            c.exec("DROP TABLE temp.indexTerms; DROP TABLE temp.freshTerms; DROP TABLE temp.fresh");
            return out;
        }));
        return r.ok() ? r.value() : QStringLiteral("error: ") + r.error();
    }

    bool indexReady() {
        auto r = textWait(_db->runJob<qint64>([](SqliteConnection &c) {
            auto st = c.prepare("SELECT ready FROM \"MessageModel_text_state\"");
            return st.step() ? st.int64(0) : qint64(-1);
        }));
        return r.ok() && r.value() == 1;
    }

private Q_SLOTS:
    void init() {
        _dir = std::make_unique<QTemporaryDir>();
        open();
        seed();
    }
    void cleanup() {
        _db.reset();
        _dir.reset();
    }

    void sameHitsAsReadingEveryMessage_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("limit");
        QTest::newRow("one chinese character") << "吃" << 50;
        QTest::newRow("two chinese characters") << "吃饭" << 50;
        QTest::newRow("whole chinese sentence") << "今天吃饭了吗" << 50;
        QTest::newRow("chinese not stored") << "下雨" << 50;
        QTest::newRow("one emoji") << "👍" << 50;
        QTest::newRow("emoji run") << "🎉🎉" << 50;
        QTest::newRow("emoji then latin") << "👍 ONE" << 50;
        QTest::newRow("one latin letter, rare") << "q" << 50;
        QTest::newRow("one latin letter, common") << "e" << 50;
        QTest::newRow("two latin letters") << "ok" << 50;
        QTest::newRow("last two characters") << "TY" << 50;
        QTest::newRow("last three characters") << "ity" << 50;
        QTest::newRow("three chinese characters") << "吃饭了" << 50;
        QTest::newRow("four characters across words") << "y ra" << 50;
        QTest::newRow("mixed case") << "hElLo WoRlD" << 50;
        QTest::newRow("latin substring inside a word") << "arit" << 50;
        QTest::newRow("sharp s folds") << "straße" << 50;
        QTest::newRow("ss finds sharp s") << "SS" << 50;
        QTest::newRow("greek sigma") << "οδυσσευς" << 50;
        QTest::newRow("kelvin sign") << "k then" << 50;
        QTest::newRow("long s") << "STAR" << 50;
        QTest::newRow("query syntax is text") << "* NEAR x OR" << 50;
        QTest::newRow("double quote") << "\"quoted\"" << 50;
        QTest::newRow("lone double quote") << "\"" << 50;
        QTest::newRow("apostrophe") << "IT'S" << 50;
        QTest::newRow("space inside") << "d t" << 50;
        QTest::newRow("mixed scripts") << "合 mixed 文" << 50;
        QTest::newRow("same time, order kept") << "rarity" << 50;
        QTest::newRow("common term, newest first") << "filler" << 50;
        QTest::newRow("common term, small limit") << "message" << 3;
        QTest::newRow("digits across filler") << "99" << 50;
        QTest::newRow("longer than any message") << "filler message number 59999 and more" << 50;
    }
    void sameHitsAsReadingEveryMessage() {
        QFETCH(QString, term);
        QFETCH(int, limit);
        QVERIFY(indexReady());
        const QStringList expected = scan(term, limit);
        QVERIFY(!expected.join(',').startsWith("error"));
        QCOMPARE(search(term, limit), expected);
    }

    // A rare term is answered by the index: emptied behind the table's back,
    // it finds nothing, while a term common among the newest messages is read
    // from the table.
    void rareTermsComeFromTheIndex() {
        QCOMPARE(search("吃饭"), QStringList{"t0"});
        exec("INSERT INTO \"MessageModel_text\"(\"MessageModel_text\") VALUES('delete-all')");
        QCOMPARE(search("吃饭"), QStringList{});
        QCOMPARE(search("filler", 2), (QStringList{"f5999", "f5998"}));
    }

    // Every change of the table reaches the index in the same transaction.
    void indexFollowsEveryChange() {
        auto m = textMessage("t0", 1000, QStringLiteral("今天下雨了"));
        QVERIFY(textWait(_db->messageModels().put(m)).ok()); // an edit
        QCOMPARE(search("吃饭"), QStringList{});
        QCOMPARE(search("下雨"), QStringList{"t0"});

        QVERIFY(textWait(_db->messageModels().put(textMessage("new", 900, QStringLiteral("新消息 ⭐")))).ok());
        QCOMPARE(search("⭐"), QStringList{"new"});

        QCOMPARE(textWait(_db->messageModels().deleteByKeys({m.recordId()})).value(), 1);
        QCOMPARE(search("下雨"), QStringList{});

        QVERIFY(textWait(_db->messageModels().where().filter(MessageModelQueryFilter::chatIdEqualTo("c")).deleteAll()).ok());
        QCOMPARE(search("⭐"), QStringList{});

        QVERIFY(textWait(_db->clearAll()).ok());
        QCOMPARE(search("filler"), QStringList{});
        QVERIFY(textWait(_db->messageModels().put(textMessage("after", 5, QStringLiteral("再来一次")))).ok());
        QCOMPARE(search("再来"), QStringList{"after"});
        QCOMPARE(scan("再来"), QStringList{"after"});
    }

    // Whatever the writes, the index holds the stored texts and nothing else:
    // a changed text leaves none of the old one behind, and a message that
    // goes takes its entries (and its number) with it.
    void indexHoldsOnlyStoredTexts() {
        auto check = [&](const char *step) {
            const QString diff = indexDifference();
            QVERIFY2(diff.isEmpty(), qPrintable(QString::fromUtf8(step) + ": " + diff));
        };
        auto put = [&](const QList<MessageModel> &list) { QVERIFY(textWait(_db->messageModels().putAll(list)).ok()); };
        check("seeded");
        put({textMessage("t0", 1000, QStringLiteral("今天下雨了"))});
        check("edit");
        put({textMessage("t1", 1001, kCorpus[1])});
        check("same text again");
        auto recalled = textMessage("t3", 1003, QString());
        recalled.isDeleted = true;
        put({recalled});
        check("recall");
        put({textMessage("twice", 2000, QStringLiteral("first 🍎")), textMessage("t4", 1004, QStringLiteral("👍👍")),
             textMessage("twice", 2000, QStringLiteral("second 🍐"))});
        check("one message twice in a batch");
        QCOMPARE(search("🍎"), QStringList{});
        QCOMPARE(search("🍐"), QStringList{"twice"});
        QCOMPARE(textWait(_db->messageModels().deleteByKeys({textMessage("t5", 0, {}).recordId(), 12345})).value(), 1);
        check("delete");
        QVERIFY(textWait(_db->messageModels().where().filter(MessageModelQueryFilter::chatIdEqualTo("c3")).deleteAll()).ok());
        check("delete where");
        // The newest number goes with its message; the next message may take it again.
        QCOMPARE(textWait(_db->messageModels().deleteByKeys({textMessage("twice", 0, {}).recordId()})).value(), 1);
        put({textMessage("next", 2001, QStringLiteral("下一个 🍊"))});
        check("number of a deleted message");
        QCOMPARE(search("🍐"), QStringList{});
        QCOMPARE(search("🍊"), QStringList{"next"});
        for (int round = 0; round < 5; ++round) {
            put({textMessage("churn", 3000, QStringLiteral("churn %1").arg(round))});
            QCOMPARE(textWait(_db->messageModels().deleteByKeys({textMessage("t6", 0, {}).recordId()})).value(), 1);
            put({textMessage("t6", 1006, QStringLiteral("back %1").arg(round))});
        }
        check("churn");
        QVERIFY(textWait(_db->clearAll()).ok());
        put({textMessage("after", 5, QStringLiteral("再来一次"))});
        check("clear");
    }

    // A file from before the index gets it built after opening, and answers
    // correctly before and after.
    void fileWithoutIndexIsIndexedAfterOpening() {
        exec("DROP TABLE \"MessageModel_text\"; DROP TABLE \"MessageModel_text_state\"");
        _db->close();
        open();
        QCOMPARE(search("吃饭"), QStringList{"t0"}); // answered, built or not
        QTRY_VERIFY_WITH_TIMEOUT(indexReady(), 30000);
        QCOMPARE(search("吃饭"), QStringList{"t0"});
        QCOMPARE(search("👍"), scan("👍"));
        QCOMPARE(search("rarity"), scan("rarity"));
    }

    // A file whose index was made another way gets it made anew and built;
    // afterwards every write keeps the new index in step and nothing of the
    // old one runs. Such files come from before the messages had numbers.
    void fileWithOlderIndexIsMadeAnew_data() {
        QTest::addColumn<QByteArray>("older");
        QTest::newRow("two-character pieces with positions, kept by triggers")
            << QByteArray("CREATE VIRTUAL TABLE \"MessageModel_text\" USING fts5(content, content='MessageModel',"
                          " content_rowid='key', tokenize='lirune_bigram');"
                          "INSERT INTO \"MessageModel_text\"(\"MessageModel_text\") VALUES('rebuild');"
                          "CREATE TRIGGER \"MessageModel_text_insert\" AFTER INSERT ON \"MessageModel\" BEGIN"
                          " INSERT INTO \"MessageModel_text\"(rowid, content) VALUES(new.\"key\", new.\"content\"); END;"
                          "CREATE TRIGGER \"MessageModel_text_delete\" AFTER DELETE ON \"MessageModel\" BEGIN"
                          " INSERT INTO \"MessageModel_text\"(\"MessageModel_text\", rowid, content)"
                          " VALUES('delete', old.\"key\", old.\"content\"); END;");
        QTest::newRow("pieces named by the messages' keys")
            << QByteArray("CREATE VIRTUAL TABLE \"MessageModel_text\" USING fts5(content, content='MessageModel',"
                          " content_rowid='key', tokenize='lirune_pieces', detail=none, columnsize=0);"
                          "INSERT INTO \"MessageModel_text\"(\"MessageModel_text\") VALUES('rebuild');");
    }
    void fileWithOlderIndexIsMadeAnew() {
        QFETCH(QByteArray, older);
        exec("DROP TABLE \"MessageModel_text\"; DROP INDEX \"MessageModel_textRowId\";"
             "ALTER TABLE \"MessageModel\" DROP COLUMN \"textRowId\";" +
             older + "UPDATE \"MessageModel_text_state\" SET ready = 1");
        _db->close();
        open();
        // Written while the build may still run: left to it, or kept in step.
        QVERIFY(textWait(_db->messageModels().put(textMessage("t0", 1000, QStringLiteral("今天下雨了")))).ok());
        QVERIFY(textWait(_db->messageModels().put(textMessage("added", 1001, QStringLiteral("下雨天")))).ok());
        QCOMPARE(search("下雨"), (QStringList{"added", "t0"})); // answered, built or not
        QTRY_VERIFY_WITH_TIMEOUT(indexReady(), 30000);
        // Nothing of the old index is left.
        auto left = textWait(_db->runJob<QStringList>([](SqliteConnection &c) {
            auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'trigger'"
                                " OR (name LIKE 'MessageModel_text%' AND name NOT IN ('MessageModel_text',"
                                " 'MessageModel_text_data', 'MessageModel_text_idx', 'MessageModel_text_config',"
                                " 'MessageModel_text_state', 'MessageModel_textRowId'))");
            QStringList names;
            while (st.step()) names << st.text(0);
            return names;
        }));
        QCOMPARE(left.value(), QStringList());
        for (const QString &term : {QStringLiteral("吃"), QStringLiteral("👍"), QStringLiteral("rarity"), QStringLiteral("q"),
                                    QStringLiteral("hElLo WoRlD"), QStringLiteral("99")})
            QCOMPARE(search(term), scan(term));
        QCOMPARE(search("下雨"), (QStringList{"added", "t0"}));
        QCOMPARE(search("吃饭"), QStringList{});
        QCOMPARE(textWait(_db->messageModels().deleteByKeys({textMessage("added", 0, {}).recordId()})).value(), 1);
        QCOMPARE(search("下雨"), QStringList{"t0"});
        QCOMPARE(indexDifference(), QString());
    }
};

LIRUNE_TEST_MAIN(MessageTextSearchTest)
#include "message_text_search_test.moc"
