#pragma once

struct sqlite3;

namespace lirune {

// Registers lirune_contains(text, needle) on the connection: 1 when the text
// contains the needle with Unicode case folding on both sides (so "STRASSE"
// contains "straße"), else 0. The needle is always a bound parameter.
void registerTextFunctions(sqlite3 *db);

} // namespace lirune
