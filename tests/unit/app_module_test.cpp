#include "core/utils/app_module.h"
#include "test_main.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace lirune;

class AppModuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolvesOrSaysWhy_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<QString>("error"); // empty: resolved
        QTest::newRow("entry point") << QStringLiteral(LIRUNE_TEST_LOADING_MODULE) << QByteArray("lirune_loading_module_answer")
                                     << QString();
        QTest::newRow("no such entry point") << QStringLiteral(LIRUNE_TEST_LOADING_MODULE) << QByteArray("lirune_missing")
                                             << QStringLiteral("entry point missing");
        QTest::newRow("no such module") << QStringLiteral(LIRUNE_TEST_LOADING_MODULE ".gone")
                                        << QByteArray("lirune_loading_module_answer") << QStringLiteral("*.gone*");
    }
    void resolvesOrSaysWhy() {
        QFETCH(QString, path);
        QFETCH(QByteArray, symbol);
        QFETCH(QString, error);
        QString why;
        const QFunctionPointer fn = loadModuleSymbol(path, symbol.constData(), &why);
        if (error.isEmpty()) {
            QVERIFY2(fn, qPrintable(why));
            QCOMPARE(reinterpret_cast<int (*)()>(fn)(), 42);
        } else {
            QVERIFY(!fn);
            QVERIFY2(QRegularExpression::fromWildcard(error, Qt::CaseSensitive, QRegularExpression::UnanchoredWildcardConversion)
                         .match(why)
                         .hasMatch(),
                     qPrintable(why));
        }
    }

    // GStreamer opens its plug-ins on its own threads through GModule while
    // a module whose constructor opens GModule too is being loaded here: both
    // loads finish. (Loaded with a plain dlopen, the two threads took
    // GModule's lock and the dynamic loader's the other way round and hung.)
    void loadsWhileAnotherThreadOpensAModule() {
        // A copy of its own: a module already loaded runs no constructor.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("libfresh.so"));
        QVERIFY(QFile::copy(QStringLiteral(LIRUNE_TEST_LOADING_MODULE), path));
        const QByteArray nativePath = QFile::encodeName(path);
        int pipeFds[2];
        QCOMPARE(pipe(pipeFds), 0);
        qputenv("LIRUNE_TEST_LOADING_FD", QByteArray::number(pipeFds[1]));
        std::atomic<bool> otherDone = false;
        std::thread other([&] {
            char byte = 0;
            if (read(pipeFds[0], &byte, 1) == 1) {
                // The constructor runs in the loading thread now.
                GModule *m = g_module_open(nativePath.constData(), G_MODULE_BIND_LAZY);
                if (m) g_module_close(m);
            }
            otherDone = true;
        });
        std::atomic<bool> loaded = false;
        QString why;
        std::thread loading([&] {
            loaded = loadModuleSymbol(path, "lirune_loading_module_answer", &why) != nullptr;
        });
        for (int i = 0; i < 200 && !(loaded && otherDone); ++i) QThread::msleep(50);
        if (!(loaded && otherDone)) {
            // Hung threads cannot be joined: end the process with the failure.
            qFatal("loading a module hung while another thread opened one");
        }
        loading.join();
        other.join();
        qunsetenv("LIRUNE_TEST_LOADING_FD");
        close(pipeFds[0]);
        close(pipeFds[1]);
        QVERIFY2(loaded, qPrintable(why));
    }
};

LIRUNE_TEST_MAIN(AppModuleTest)
#include "app_module_test.moc"
