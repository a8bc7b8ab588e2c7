#include "features/wallet/utils/amount_input_filter.h"

#include "features/wallet/utils/amount_text.h"

#include <QLineEdit>
#include <algorithm>
#include <memory>

namespace lirune {
namespace {

bool amountDigit(QChar c) { return c.isDigit() && c.unicode() < 128; }

int amountLeadingDigits(const QString &text) {
    int i = 0;
    while (i < text.size() && amountDigit(text[i])) ++i;
    return i;
}

} // namespace

QString AmountInputFilter::leadingAmount(const QString &text) {
    // More digits than the amount holds would not survive the trip to the
    // wire (a double there): the integer part stops at 8.
    int i = std::min(amountLeadingDigits(text), AmountText::kMaxIntegerDigits);
    const int n = int(text.size());
    if (i < n && text[i] == u'.') {
        ++i;
        int decimals = 0;
        while (i < n && decimals < AmountText::kMaxDecimals && amountDigit(text[i])) {
            ++i;
            ++decimals;
        }
    }
    return text.left(i);
}

void AmountInputFilter::attach(QLineEdit *field) {
    auto accepted = std::make_shared<QString>(leadingAmount(field->text()));
    QObject::connect(field, &QLineEdit::textEdited, field, [field, accepted](const QString &text) {
        if (amountLeadingDigits(text) > AmountText::kMaxIntegerDigits) {
            // A ninth digit typed anywhere in the integer part changes nothing.
            const int cursor = field->cursorPosition() - int(text.size() - accepted->size());
            field->setText(*accepted);
            field->setCursorPosition(std::clamp(cursor, 0, int(accepted->size())));
            return;
        }
        const QString kept = leadingAmount(text);
        if (kept != text) field->setText(kept);
    });
    // The last text the rules allow, also when set from code, is what a
    // refused edit goes back to (this runs before the edit's textEdited).
    QObject::connect(field, &QLineEdit::textChanged, field, [accepted](const QString &text) {
        if (leadingAmount(text) == text) *accepted = text;
    });
}

} // namespace lirune
