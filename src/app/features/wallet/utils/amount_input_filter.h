#pragma once

#include <QString>

class QLineEdit;

namespace lirune {

// The typed amount of the recharge and withdraw pages: only the leading part
// of the text made of digits, at most one point and at most two decimals
// survives ("12.345" keeps "12.34", "12ab" keeps "12", "ab" keeps nothing).
// No limit on the digits before the point; leading zeros stay.
struct AmountInputFilter {
    static QString leadingAmount(const QString &text);
    // Filters every edit of the field, keeping the cursor at the end of the kept text.
    static void attach(QLineEdit *field);
};

} // namespace lirune
