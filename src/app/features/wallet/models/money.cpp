#include "features/wallet/models/money.h"

#include "core/json/json_reader.h"

#include <cmath>

namespace lirune {

namespace {
constexpr double kMaxMoneyYuan = 9.0e13; // keeps cents well inside 64 bits
}

std::optional<Money> Money::fromYuan(double yuan) {
    if (!std::isfinite(yuan) || std::fabs(yuan) > kMaxMoneyYuan) return std::nullopt;
    // The product of a two-decimal amount and 100 lies within a few ulps of
    // a whole number; llround takes it there and rounds true halves away from zero.
    return Money{qint64(std::llround(yuan * 100.0))};
}

Json Money::toJson() const { return Json(toYuan()); }

QString Money::text() const {
    const qint64 whole = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString Money::yuanText() const { return QStringLiteral("¥") + text(); }

namespace wallet_json {

std::optional<Money> moneyOrNull(const JsonReader &r, const char *key) {
    const auto yuan = r.numberOrNull(key);
    if (!yuan) return std::nullopt;
    const auto money = Money::fromYuan(*yuan);
    if (!money) JsonReader::fail(key, "amount within range");
    return money;
}

Money money(const JsonReader &r, const char *key, Money def) { return moneyOrNull(r, key).value_or(def); }

} // namespace wallet_json
} // namespace lirune
