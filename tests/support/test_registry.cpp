#include "test_registry.h"

#include "test_main.h"

#include <QFileInfo>
#include <cstdio>
#include <vector>

namespace lirune::test {
namespace {
std::vector<RegisteredTest> &registry() {
    static std::vector<RegisteredTest> tests;
    return tests;
}

const RegisteredTest *findTest(const char *name) {
    for (const RegisteredTest &t : registry())
        if (t.name == QLatin1String(name)) return &t;
    return nullptr;
}
} // namespace

bool registerTest(const char *sourceFile, bool widgets, TestFactory make) {
    registry().push_back({QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName(), widgets, std::move(make)});
    return true;
}

int runRegisteredTest(int argc, char **argv) {
    const RegisteredTest *test = argc > 1 ? findTest(argv[1]) : nullptr;
    std::vector<char *> args(argv, argv + argc);
    if (test) {
        args.erase(args.begin() + 1);
    } else if (registry().size() == 1) {
        test = &registry().front();
    } else {
        std::fprintf(stderr, "usage: %s <test> [QtTest options]; tests in this program:\n", argv[0]);
        for (const RegisteredTest &t : registry()) std::fprintf(stderr, "  %s\n", qPrintable(t.name));
        return 2;
    }
    int count = int(args.size());
    args.push_back(nullptr);
    TestEnvironment env(count, args.data(), test->widgets);
    const std::unique_ptr<QObject> instance = test->make();
    return QTest::qExec(instance.get(), count, args.data());
}

} // namespace lirune::test
