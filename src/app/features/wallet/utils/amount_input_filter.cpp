#include "features/wallet/utils/amount_input_filter.h"

#include <QLineEdit>

namespace lirune {

QString AmountInputFilter::leadingAmount(const QString &text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i;
    if (i < n && text[i] == u'.') {
        ++i;
        int decimals = 0;
        while (i < n && decimals < 2 && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++decimals;
        }
    }
    return text.left(i);
}

void AmountInputFilter::attach(QLineEdit *field) {
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const QString kept = leadingAmount(text);
        if (kept != text) field->setText(kept);
    });
}

} // namespace lirune
