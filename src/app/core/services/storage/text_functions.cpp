#include "core/services/storage/text_functions.h"

#include "core/services/storage/db_result.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unicode/ucasemap.h>

namespace lirune {
namespace {

bool isAscii(const char *s, int n) {
    int i = 0;
    // Eight bytes at a time: any byte with its high bit set is not ASCII.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

char lowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// Whether ASCII text holds a folded (lower-case) needle, read in place with
// A-Z taken as a-z. A needle byte outside ASCII never matches.
bool asciiTextHolds(const char *s, int n, std::string_view needle) {
    const size_t m = needle.size();
    const size_t len = size_t(n);
    if (m > len) return false;
    const char first = needle[0];
    const char firstUpper = (first >= 'a' && first <= 'z') ? char(first - ('a' - 'A')) : first;
    for (size_t i = 0; i + m <= len; ++i) {
        if (s[i] != first && s[i] != firstUpper) continue;
        size_t j = 1;
        while (j < m && lowerAsciiChar(s[i + j]) == needle[j]) ++j;
        if (j == m) return true;
    }
    return false;
}

} // namespace

bool foldCaseUtf8(const char *s, int n, std::string &out) {
    if (isAscii(s, n)) {
        out.resize(size_t(n));
        for (int i = 0; i < n; ++i) out[size_t(i)] = lowerAsciiChar(s[i]);
        return true;
    }
    // One case map per engine thread, closed when the thread ends.
    thread_local const std::unique_ptr<UCaseMap, void (*)(UCaseMap *)> caseMap{[] {
        UErrorCode err = U_ZERO_ERROR;
        return ucasemap_open(nullptr, U_FOLD_CASE_DEFAULT, &err);
    }(), &ucasemap_close};
    UCaseMap *map = caseMap.get();
    if (!map) return false;
    out.resize(size_t(n) * 2 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t len = ucasemap_utf8FoldCase(map, out.data(), int32_t(out.size()), s, n, &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(size_t(len) + 1);
            continue;
        }
        if (U_FAILURE(err)) return false;
        out.resize(size_t(len));
        return true;
    }
    return false;
}

namespace {

bool foldCase(const char *s, int n, std::string &out) { return foldCaseUtf8(s, n, out); }

void freeString(void *p) { delete static_cast<std::string *>(p); }

void containsFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (argc != 2) {
        sqlite3_result_error(ctx, "lirune_contains takes two arguments", -1);
        return;
    }
    // The folded needle is kept with the statement while its parameter stays the same.
    const auto *needle = static_cast<const std::string *>(sqlite3_get_auxdata(ctx, 1));
    std::string local;
    if (!needle) {
        const auto *n = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
        if (n && !foldCase(n, sqlite3_value_bytes(argv[1]), local)) {
            sqlite3_result_error(ctx, "case folding failed", -1);
            return;
        }
        sqlite3_set_auxdata(ctx, 1, new std::string(local), freeString);
        needle = &local;
    }
    if (needle->empty()) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto *h = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!h) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int hBytes = sqlite3_value_bytes(argv[0]);
    // Plain ASCII text is searched where it lies; only other text is folded
    // into a copy.
    if (isAscii(h, hBytes)) {
        sqlite3_result_int(ctx, asciiTextHolds(h, hBytes, *needle));
        return;
    }
    thread_local std::string hay;
    if (!foldCase(h, hBytes, hay)) {
        sqlite3_result_error(ctx, "case folding failed", -1);
        return;
    }
    sqlite3_result_int(ctx, std::string_view(hay).find(*needle) != std::string_view::npos);
}

} // namespace

void registerTextFunctions(sqlite3 *db) {
    const int rc = sqlite3_create_function_v2(db, "lirune_contains", 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              containsFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace lirune
