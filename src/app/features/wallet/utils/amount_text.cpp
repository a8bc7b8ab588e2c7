/*
 * Edits an amount text one key at a time and reads a finished text as whole cents, without
 * floating point; parsing checks the characters itself instead of relying on the typing limits.
 */
#include "features/wallet/utils/amount_text.h"

namespace lirune {

QString AmountText::applyKey(const QString &text, const QString &key) {
    if (key == QLatin1String("delete")) return text.isEmpty() ? text : text.left(text.size() - 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (key == QLatin1String(".")) {
        if (point >= 0) return text;
        return text.isEmpty() ? QStringLiteral("0.") : text + QLatin1Char('.');
    }
    if (key.size() != 1 || !key.at(0).isDigit() || key.at(0).unicode() > '9') return text;
    // The decimals so far are size - point - 1: "12.3" gives 4 - 2 - 1 = 1 and takes another
    // digit, "12.34" gives 2 and stays as it is.
    if (point >= 0) return text.size() - point - 1 >= kMaxDecimals ? text : text + key;
    return text.size() < kMaxIntegerDigits ? text + key : text;
}

Money AmountText::parse(const QString &text) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty()) return {};
    // 15 integer digits keep the cents inside 64 bits.
    if (whole.size() > 15) return {};
    qint64 cents = 0;
    for (QChar c : whole) {
        if (c.unicode() < '0' || c.unicode() > '9') return {};
        cents = cents * 10 + (c.unicode() - '0');
    }
    cents *= 100;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const QChar c = fraction.at(i);
        if (c.unicode() < '0' || c.unicode() > '9') return {};
        const int digit = c.unicode() - '0';
        // With "12.345" the 1200 cents grow by 30, 4 and 1 to 1235; digits after the third are
        // checked but add nothing.
        if (i == 0) cents += digit * 10;
        else if (i == 1) cents += digit;
        else if (i == 2 && digit >= 5) cents += 1;
    }
    return Money::fromCents(cents);
}

qint64 AmountText::parseCount(const QString &text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Zero and negative numbers count as read and come back unchanged.
    return ok ? n : 1;
}

} // namespace lirune
