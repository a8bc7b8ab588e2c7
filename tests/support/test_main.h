#pragma once

#include <QStringList>
#include <QtTest>
#include <memory>

#include "test_registry.h"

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

// Registers the class under its source file's name; the batch executable's
// main() (tests/batch_main.cpp) runs the one named on its command line.
#define LIRUNE_TEST_MAIN_IMPL(TestClass, widgets)                                                                    \
    static const bool lirune_registered_##TestClass =                                                                \
        lirune::test::registerTest(__FILE__, widgets, [] { return std::unique_ptr<QObject>(new TestClass); });

// Tests without widgets (QCoreApplication would do, but some services need a
// QGuiApplication for fonts and images; QApplication keeps it uniform).
#define LIRUNE_TEST_MAIN(TestClass) LIRUNE_TEST_MAIN_IMPL(TestClass, true)
