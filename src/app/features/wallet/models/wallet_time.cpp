#include "features/wallet/models/wallet_time.h"

#include "core/async/scheduler.h"
#include "core/json/json_reader.h"

namespace lirune {

WalletTime WalletTime::localNow() { return WalletTime{scheduler().now(), false}; }

std::optional<WalletTime> WalletTime::parse(QStringView text) {
    bool zoned = false;
    const auto at = Timestamp::parseIso8601(text, &zoned);
    if (!at) return std::nullopt;
    return WalletTime{*at, zoned};
}

QString WalletTime::toIso() const { return utc ? at.toIsoUtc() : at.toIsoLocal(); }

QDateTime WalletTime::shownLocal() const { return at.toLocal(); }

namespace wallet_json {

std::optional<WalletTime> timeOrNull(const JsonReader &r, const char *key) {
    const Json *v = r.get(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) JsonReader::fail(key, "ISO-8601 time");
    const auto t = WalletTime::parse(fromStd(v->get_ref<const std::string &>()));
    if (!t) JsonReader::fail(key, "ISO-8601 time");
    return t;
}

Json timeJson(const std::optional<WalletTime> &t) { return t ? Json(toStd(t->toIso())) : Json(nullptr); }

} // namespace wallet_json
} // namespace lirune
