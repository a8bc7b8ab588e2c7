// A process killed in the middle of a write transaction leaves the database
// in the state before it or after it, never a mix. The test runs itself as a
// helper process (LIRUNE_DB_CRASH_HELPER set) that writes, and kills it.


#include "core/services/storage/local_database.h"
#include "core/services/storage/models/chat_model.h"
#include "core/services/storage/models/message_model.h"
#include "test_main.h"

#include <QCoroTask>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

using namespace lirune;

namespace {

// Both sides share this size: generation() writes this many messages and consistentGeneration()
// demands the same number after reopening. With 300 characters of padding in each, one generation
// carries over 2.4 million characters of content.
constexpr int kMessages = 8000;
const QString kPadding = QString(300, QLatin1Char('x'));

// Generation 3, message 7 gives "gen-3-7-" followed by the padding. The checker rebuilds the same
// text, so a record left over from another generation shows up in its content as well as in its
// seq.
QString contentFor(int gen, int i) { return QStringLiteral("gen-%1-%2-").arg(gen).arg(i) + kPadding; }

// The ids run from m0 to m7999 whatever the generation, so a later write has to replace the
// earlier records, not add to them. The checker's count depends on that.
QList<MessageModel> generation(int gen) {
    QList<MessageModel> list;
    list.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        MessageModel m{StoredRecordTag{}};
        m.id = QStringLiteral("m%1").arg(i);
        m.chatId = QStringLiteral("c");
        m.senderId = QStringLiteral("u");
        m.senderName = QStringLiteral("U");
        m.content = contentFor(gen, i);
        m.seq = gen;
        m.createdAt = Timestamp::fromMicros(i);
        list << m;
    }
    return list;
}

// unreadCount carries the generation number, which makes the single chat the reference that
// consistentGeneration() compares the messages with.
ChatModel chatFor(int gen) {
    ChatModel c{StoredRecordTag{}};
    c.id = QStringLiteral("c");
    c.name = QStringLiteral("chat");
    c.unreadCount = gen;
    return c;
}

// Writes generation gen of every record in one transaction.
void writeGeneration(WriteTxn &t, int gen) {
    t.messageModels().putAll(generation(gen));
    t.chatModels().put(chatFor(gen));
}

// Mode "block" stops inside one transaction; any other mode commits generations in a loop until
// the process is killed. It returns 2 when the database does not open and 3 when a write fails.
int runHelper(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("LIRUNE_DB_CRASH_HELPER");
    LocalDatabase db;
    auto opened = QCoro::waitFor(db.open(qEnvironmentVariable("LIRUNE_DB_DIR")));
    if (!opened.ok()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.error()));
        return 2;
    }
    const int start = qEnvironmentVariableIntValue("LIRUNE_DB_GEN");
    if (mode == "block") {
        // Everything of the next generation is written, then the transaction
        // waits for the kill before it commits.
        auto f = db.writeTxn([start](WriteTxn &t) {
            writeGeneration(t, start + 1);
            std::printf("mid\n");
            // stdout is a pipe to the test here and therefore buffered. Without the flush the line
            // would stay in this process, which is about to wait forever.
            std::fflush(stdout);
            // pause() returns once a signal has been handled, hence the loop. The function does
            // not return, so the transaction cannot reach its commit.
            for (;;) pause();
        });
        Q_UNUSED(f);
        return app.exec();
    }
    for (int gen = start + 1;; ++gen) {
        auto r = QCoro::waitFor(db.writeTxn([gen](WriteTxn &t) { writeGeneration(t, gen); }));
        if (!r.ok()) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(r.error()));
            return 3;
        }
        // The line is printed after the write has been reported as done. A kill between the two
        // leaves one generation more on disk than the test has read about, which is why the test
        // accepts lastCommitted + 1.
        std::printf("committed %d\n", gen);
        std::fflush(stdout);
    }
}

} // namespace

class LocalDatabaseCrashTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Opens the file as the application would after a crash and checks that
    // every record belongs to one generation. Returns it (-1 on failure).
    int consistentGeneration() {
        // This object lives for one check, so it is gone before a helper opens the same folder.
        LocalDatabase db;
        auto opened = QCoro::waitFor(db.open(_dir.path()));
        if (!opened.ok()) {
            qWarning() << "reopen failed" << opened.error();
            return -1;
        }
        auto msgs = QCoro::waitFor(db.messageModels().findAll());
        auto chats = QCoro::waitFor(db.chatModels().findAll());
        if (!msgs.ok() || !chats.ok() || chats->size() != 1 || msgs->size() != kMessages) {
            qWarning() << "unexpected record counts" << msgs->size() << chats->size();
            return -1;
        }
        const int gen = int(chats->first().unreadCount);
        for (const MessageModel &m : msgs.value()) {
            // The index comes from the id, "m42" giving 42, so the records may be returned in any
            // order.
            const int i = m.id.mid(1).toInt();
            if (m.seq != gen || m.content != contentFor(gen, i)) {
                qWarning() << "mixed state:" << m.id << "seq" << m.seq << "chat generation" << gen;
                return -1;
            }
        }
        return gen;
    }

    // Starts this same executable again; the variable set here makes its main() take the helper's
    // branch. The process is deleted by kill(), or with the test object if a check fails first.
    QProcess *startHelper(const QByteArray &mode, int gen) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIRUNE_DB_CRASH_HELPER"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("LIRUNE_DB_DIR"), _dir.path());
        env.insert(QStringLiteral("LIRUNE_DB_GEN"), QString::number(gen));
        p->setProcessEnvironment(env);
        // Error output goes straight through to the test's own, while stdout stays readable for
        // waitForLine().
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        return p;
    }

    // Reads the helper's lines until one starts with prefix; returns it.
    static QByteArray waitForLine(QProcess *p, const QByteArray &prefix, int timeoutMs = 60000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            // Lines already received are read before the state is looked at, so the last output of
            // a helper that has exited still counts. The result is empty when the helper ends or
            // the time runs out without a match.
            while (p->canReadLine()) {
                const QByteArray line = p->readLine().trimmed();
                if (line.startsWith(prefix)) return line;
            }
            if (p->state() == QProcess::NotRunning) return {};
            p->waitForReadyRead(200);
        }
        return {};
    }

    static void kill(QProcess *p) {
        p->kill();
        // The process has to be gone before the database is opened again, or the check would run
        // beside a live writer.
        p->waitForFinished(30000);
        delete p;
    }

private Q_SLOTS:
    void initTestCase() {
        LocalDatabase db;
        QVERIFY(QCoro::waitFor(db.open(_dir.path())).ok());
        QVERIFY(QCoro::waitFor(db.writeTxn([](WriteTxn &t) { writeGeneration(t, 0); })).ok());
        // db is still in scope, so it is closed by hand before consistentGeneration() opens the
        // same folder.
        db.close();
        QCOMPARE(consistentGeneration(), 0);
    }

    void killWhileTransactionIsOpenKeepsOldState() {
        const int before = consistentGeneration();
        QVERIFY(before >= 0);
        QProcess *p = startHelper("block", before);
        QVERIFY2(!waitForLine(p, "mid").isEmpty(), "helper reached the middle of its transaction");
        kill(p);
        QCOMPARE(consistentGeneration(), before);
    }

    void killAtAnyMomentKeepsOneWholeState() {
        for (int round = 0; round < 6; ++round) {
            const int before = consistentGeneration();
            QVERIFY(before >= 0);
            QProcess *p = startHelper("loop", before);
            const QByteArray first = waitForLine(p, "committed");
            QVERIFY2(!first.isEmpty(), "helper committed at least once");
            // Let it run on for a while into later transactions, then kill it wherever it is.
            QElapsedTimer t;
            t.start();
            // Gives 5 to 124 ms, so the kill falls at a different point of the write loop from
            // round to round.
            const int runFor = 5 + int(QRandomGenerator::global()->bounded(120));
            // "committed " is ten characters long, so "committed 12" gives 12.
            int lastCommitted = first.mid(10).toInt();
            while (t.elapsed() < runFor) {
                p->waitForReadyRead(5);
                while (p->canReadLine()) {
                    const QByteArray line = p->readLine().trimmed();
                    if (line.startsWith("committed")) lastCommitted = line.mid(10).toInt();
                }
            }
            kill(p);
            const int after = consistentGeneration();
            QVERIFY2(after >= 0, "one whole generation after the kill");
            // Every reported commit is kept; at most the one in flight is added.
            QVERIFY2(after >= lastCommitted && after <= lastCommitted + 1,
                     qPrintable(QStringLiteral("generation %1 after commit %2").arg(after).arg(lastCommitted)));
        }
    }
};

int main(int argc, char **argv) {
    // This has to come before the test setup: a helper that went on would run the tests itself and
    // start further helpers.
    if (qEnvironmentVariableIsSet("LIRUNE_DB_CRASH_HELPER")) return runHelper(argc, argv);
    lirune::test::TestEnvironment env(argc, argv, false);
    LocalDatabaseCrashTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "local_database_crash_test.moc"
