#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace lirune::test {

// Several test programs share one executable; each CTest test still runs in a
// process of its own and picks its test class by name on the command line:
//   <batch executable> <file name, e.g. chat_list_test> [QtTest options]
// LIRUNE_TEST_MAIN registers a class under its source file's name.
using TestFactory = std::function<std::unique_ptr<QObject>()>;

struct RegisteredTest {
    QString name;
    bool widgets = true;
    TestFactory make;
};

bool registerTest(const char *sourceFile, bool widgets, TestFactory make);
// Runs the test named by argv[1] (or the only one registered, when argv[1]
// names none) and returns its exit status.
int runRegisteredTest(int argc, char **argv);

} // namespace lirune::test
