#pragma once

#include "core/json/json_reader.h"

#include <QtTest>

namespace lirune::test {

// Test data written as JSON text; a typo in the data stops the test at once.
inline Json parseTestJson(const QString &text) {
    auto v = parseJson(text);
    if (!v) qFatal("test data is not JSON: %s", qPrintable(text));
    return *v;
}

// True when read(json) returned, false when it refused the input with
// JsonReadError; any other exception escapes and fails the test.
template <class Read>
bool readsCleanly(Read &&read, const QString &text) {
    const Json json = parseTestJson(text);
    try {
        read(json);
        return true;
    } catch (const JsonReadError &) {
        return false;
    }
}

} // namespace lirune::test
