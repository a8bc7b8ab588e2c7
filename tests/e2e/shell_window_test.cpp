/*
 * Runs the built executable as a separate process and judges it from outside, by its output, exit
 * code, window and memory map. One test starts it on the X server and expects a window; the other
 * two copy the executable into a temporary folder, where its application library is absent or
 * junk, and expect it to end by itself with a failure code and a matching message.
 */
#include "lirune_process.h"
#include "test_main.h"

#include <QFile>

using namespace lirune::test;

class ShellWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowAppears() {
        const QString display = LiruneProcess::e2eDisplay();
        if (display.isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        LiruneProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForOutput(QStringLiteral("[App] "), 20000), qPrintable(app.output()));
        bool shown = false;
        // Output can come before the window is mapped, so the window is polled for: 100 tries with
        // 100 ms between them, about 10 seconds at most.
        for (int i = 0; i < 100 && !shown; ++i) {
            shown = windowExists(display, QStringLiteral("Lirune"));
            if (!shown) QTest::qWait(100);
        }
        QVERIFY2(shown, qPrintable(app.output()));
        saveScreenshot(display, QStringLiteral("shell_window"));
        // The codec libraries come with the video and voice modules on first
        // use, never with the start.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.pid()));
        // The maps entry exists only while the process lives, so it is read before the stop below.
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        // Proves that the map was really read; an empty one would pass the codec checks below
        // without testing anything.
        QVERIFY(mapped.contains("/libApp.so"));
        for (const char *codecLibrary : {"/libavcodec.so", "/libavformat.so", "/libswscale.so", "/libswresample.so"})
            QVERIFY2(!mapped.contains(codecLibrary), codecLibrary);
        app.stop();
    }

    // Without its application library next to it, the executable says so and
    // exits with a failure code instead of starting half-way.
    void missingLibraryIsReported() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        const QString copy = dir.filePath(QStringLiteral("bin/Lirune"));
        QVERIFY(QFile::copy(LiruneProcess::executablePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
        LiruneProcess app(copy);
        auto env = app.environment();
        // The offscreen platform needs no X server, so this test has no skip.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setEnvironment(env);
        QVERIFY(app.start());
        QVERIFY(app.waitForExit(20000));
        QVERIFY(app.exitCode() != 0);
        QVERIFY2(app.output().contains(QLatin1String("application library is missing")), qPrintable(app.output()));
    }

    // A file that is not a loadable library is refused the same way.
    void brokenLibraryIsReported() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        // Same bin and lib/lirune layout as an installation, so the junk file is found and the
        // failure comes from loading it, not from its absence.
        QDir().mkpath(dir.filePath(QStringLiteral("lib/lirune")));
        const QString copy = dir.filePath(QStringLiteral("bin/Lirune"));
        QVERIFY(QFile::copy(LiruneProcess::executablePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
        QFile junk(dir.filePath(QStringLiteral("lib/lirune/libApp.so")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an ELF file");
        // Closing flushes the buffered text to disk before the process starts and looks at the
        // file.
        junk.close();
        LiruneProcess app(copy);
        auto env = app.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setEnvironment(env);
        QVERIFY(app.start());
        QVERIFY(app.waitForExit(20000));
        QVERIFY(app.exitCode() != 0);
        QVERIFY2(app.output().contains(QLatin1String("could not be loaded")), qPrintable(app.output()));
    }
};

LIRUNE_TEST_MAIN(ShellWindowTest)
#include "shell_window_test.moc"
