// A process that quits with many database writes still queued stores every
// one of them and exits cleanly. The test runs itself as the quitting process
// (LIRUNE_APP_EXIT_HELPER set) and reads the database afterwards.

#include "app_entry.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "test_main.h"

#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace lirune;

namespace {

constexpr int kQueuedWrites = 3000;

// Set by the stamp's destructor; a plain flag, itself never destroyed.
std::atomic<bool> appExitStampGone{false};

// A function-local static made after the database, like the application's
// own helpers that writes use.
struct AppExitStamp {
    QString prefix = QStringLiteral("queued-");
    ~AppExitStamp() { appExitStampGone = true; }
};
const AppExitStamp &appExitStamp() {
    static const AppExitStamp stamp;
    return stamp;
}

// A write that ran after the stamp was destroyed would read freed memory;
// the helper makes that a certain crash instead of a likely one.
QString appExitContent(int i) {
    if (appExitStampGone) std::abort();
    return appExitStamp().prefix + QString::number(i);
}

int runAppExitHelper(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const auto opened = QCoro::waitFor(localDatabase().open(qEnvironmentVariable("LIRUNE_DB_DIR")));
    if (!opened.ok()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.error()));
        return 2;
    }
    (void)appExitStamp();
    for (int i = 0; i < kQueuedWrites; ++i) {
        (void)localDatabase().writeTxn(
            [](WriteTxn &t, int n) {
                MessageModel m{StoredRecordTag{}};
                m.id = QStringLiteral("m%1").arg(n);
                m.chatId = QStringLiteral("c");
                m.content = appExitContent(n);
                t.messageModels().put(m);
            },
            i);
    }
    QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    const int rc = app.exec();
    liruneAppFinish();
    return rc;
}

} // namespace

class AppExitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queuedWritesAreStoredBeforeTheProcessEnds() {
        QTemporaryDir dir;
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIRUNE_APP_EXIT_HELPER"), QStringLiteral("1"));
        env.insert(QStringLiteral("LIRUNE_DB_DIR"), dir.path());
        helper.setProcessEnvironment(env);
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(helper.waitForFinished(120000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);

        LocalDatabase db;
        QVERIFY(QCoro::waitFor(db.open(dir.path())).ok());
        const auto stored = QCoro::waitFor(db.messageModels().findAll());
        QVERIFY(stored.ok());
        QCOMPARE(stored->size(), kQueuedWrites);
        for (const MessageModel &m : stored.value())
            QCOMPARE(m.content, QStringLiteral("queued-") + m.id.mid(1));
    }
};

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet("LIRUNE_APP_EXIT_HELPER")) return runAppExitHelper(argc, argv);
    lirune::test::TestEnvironment env(argc, argv, false);
    AppExitTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "app_exit_test.moc"
