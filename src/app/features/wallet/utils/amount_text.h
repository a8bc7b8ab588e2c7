#pragma once

#include "features/wallet/models/money.h"

#include <QString>

namespace lirune {

// The amount of a red packet or transfer as typed on the amount keypad: only
// "0".."9" and at most one ".", at most 8 digits before it and 2 after it.
struct AmountText {
    static constexpr int kMaxIntegerDigits = 8;
    static constexpr int kMaxDecimals = 2;

    // The text after pressing `key` ("0".."9", "." or "delete"). A key the
    // rules do not allow leaves the text as it is; leading zeros stay.
    static QString applyKey(const QString &text, const QString &key);
    // The text read as an amount: "12." is 12.00, "05" is 5.00; empty or
    // unreadable text is 0. A third decimal rounds half up.
    static Money parse(const QString &text);
    // The share count of a red packet: a whole number, 1 when the text is not
    // one (empty, or beyond the 64-bit range).
    static qint64 parseCount(const QString &text);
};

} // namespace lirune
