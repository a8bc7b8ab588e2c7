#pragma once

#include <string>

struct sqlite3;

namespace lirune {

// Unicode case folding of UTF-8 text into out, as lirune_contains folds both
// sides (ASCII takes a short cut). False when ICU cannot fold it.
bool foldCaseUtf8(const char *s, int n, std::string &out);

// Registers lirune_contains(text, needle) on the connection: 1 when the text
// contains the needle with Unicode case folding on both sides (so "STRASSE"
// contains "straße"), else 0. The needle is always a bound parameter.
void registerTextFunctions(sqlite3 *db);

} // namespace lirune
