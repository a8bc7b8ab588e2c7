#pragma once

#include <QString>

class QLineEdit;

namespace lirune {

// The typed amount of the recharge and withdraw pages: only the leading part
// of the text made of digits (at most 8, as on the amount keypad), at most
// one point and at most two decimals survives ("12.345" keeps "12.34", "12ab"
// keeps "12", "ab" keeps nothing); leading zeros stay.
struct AmountInputFilter {
    static QString leadingAmount(const QString &text);
    // Filters every edit of the field, keeping the cursor at the end of the
    // kept text; an edit that would give a ninth digit before the point is
    // refused as a whole.
    static void attach(QLineEdit *field);
};

} // namespace lirune
