#pragma once

#include "core/json/json_fwd.h"
#include "core/json/timestamp.h"

#include <QDateTime>
#include <optional>

namespace lirune {

class JsonReader;

// A wallet record's time as the server wrote it: the instant, and whether the
// text named its zone ("Z" or an offset: a UTC time) or not (a local time).
// Written back in the same zone, so a record survives a round trip unchanged.
struct WalletTime {
    Timestamp at;
    bool utc = false;

    static WalletTime localNow();
    static std::optional<WalletTime> parse(QStringView text);
    // "YYYY-MM-DDTHH:MM:SS.mmm", three more digits when the microseconds are
    // not zero, and "Z" for a UTC time.
    QString toIso() const;
    // The date and time to show: in the local zone, whatever zone the text named.
    QDateTime shownLocal() const;

    bool operator==(const WalletTime &) const = default;
};

namespace wallet_json {
// Absent or null gives nothing; a text that is not ISO-8601 (the empty text
// too) or another kind throws JsonReadError.
std::optional<WalletTime> timeOrNull(const JsonReader &r, const char *key);
Json timeJson(const std::optional<WalletTime> &t);
} // namespace wallet_json

} // namespace lirune
