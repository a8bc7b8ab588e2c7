#pragma once

#include <QStringList>
#include <QtTest>
#include <memory>

namespace lirune::test {

// Sets up a test process: offscreen windows, private XDG folders (data,
// config, cache) in a temporary directory, the application identity, and a
// log capture that tests can search. The folder is removed when the process
// exits, after the process-wide services (database and cache engines,
// preferences writer) have finished their work in it and are gone.
class TestEnvironment {
public:
    TestEnvironment(int &argc, char **argv, bool widgets);
    ~TestEnvironment();
    QString root() const;

private:
    std::unique_ptr<QCoreApplication> _app;
};

// Every log line of the process since start (or since clearLog()).
QStringList capturedLog();
void clearLog();
bool logContains(const QString &needle);
// QtTest installs its own message handler when the run starts; call this in
// initTestCase() to route Qt's own messages through the scrubbing log again.
void hookQtMessages();

} // namespace lirune::test

#define LIRUNE_TEST_MAIN_IMPL(TestClass, widgets)                                                                    \
    int main(int argc, char **argv) {                                                                                \
        lirune::test::TestEnvironment env(argc, argv, widgets);                                                      \
        TestClass tc;                                                                                                \
        return QTest::qExec(&tc, argc, argv);                                                                        \
    }

// Tests without widgets (QCoreApplication would do, but some services need a
// QGuiApplication for fonts and images; QApplication keeps it uniform).
#define LIRUNE_TEST_MAIN(TestClass) LIRUNE_TEST_MAIN_IMPL(TestClass, true)
