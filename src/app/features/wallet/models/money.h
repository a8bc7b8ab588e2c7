#pragma once

#include "core/json/json_fwd.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace lirune {

class JsonReader;

// An amount of money in whole cents (fen). The wire carries yuan as JSON
// numbers; inside the application every amount is an integer number of cents,
// so sums, comparisons and shares are exact.
struct Money {
    qint64 cents = 0;

    static constexpr Money fromCents(qint64 c) { return Money{c}; }
    // Yuan as the wire writes them, rounded to the nearest cent (halves away
    // from zero). Nothing for a value that is not finite or beyond
    // ±90,000,000,000,000 yuan.
    static std::optional<Money> fromYuan(double yuan);

    // Yuan as a JSON number for the wire: 10.0, 0.5, 12.34.
    double toYuan() const { return double(cents) / 100.0; }
    Json toJson() const;
    // The amount with exactly two decimals: "12.34", "0.50", "-3.00".
    QString text() const;
    // "¥" followed by text().
    QString yuanText() const;

    constexpr auto operator<=>(const Money &) const = default;
    constexpr Money operator+(Money o) const { return Money{cents + o.cents}; }
    constexpr Money operator-(Money o) const { return Money{cents - o.cents}; }
};

namespace wallet_json {
// Any JSON number read as money; absent or null gives `def`. Throws
// JsonReadError for another kind or an amount out of range.
Money money(const JsonReader &r, const char *key, Money def = {});
std::optional<Money> moneyOrNull(const JsonReader &r, const char *key);
} // namespace wallet_json

} // namespace lirune
