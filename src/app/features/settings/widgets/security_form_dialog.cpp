#include "features/settings/widgets/security_form_dialog.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

SecurityFormDialog::SecurityFormDialog(const QString &title, const QString &text, const QList<Field> &fields,
                                       const QList<Button> &buttons, QWidget *parent)
    : QWidget(parent), _title(title), _buttons(buttons) {
    setObjectName(QStringLiteral("securityFormDialog"));
    setFixedWidth(340);
    const auto &theme = theme::AppTheme::active();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 12);
    col->setSpacing(10);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("securityFormTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme.text.titleLarge.font());
    col->addWidget(heading);
    if (!text.isEmpty()) {
        auto *body = new QLabel(text, this);
        body->setObjectName(QStringLiteral("securityFormText"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setFont(theme.text.bodyMedium.font());
        col->addWidget(body);
    }
    for (const Field &f : fields) {
        auto *label = new QLabel(f.label, this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme::appFont(13));
        col->addWidget(label);
        auto *edit = new QLineEdit(this);
        edit->setPlaceholderText(f.hint);
        if (f.obscured) edit->setEchoMode(QLineEdit::Password);
        if (f.maxLength > 0) edit->setMaxLength(f.maxLength);
        if (f.digits) edit->setInputMethodHints(Qt::ImhDigitsOnly);
        col->addWidget(edit);
        _fields.append(edit);
        if (f.maxLength > 0) {
            auto *counter = new QLabel(this);
            counter->setAlignment(Qt::AlignRight);
            counter->setFont(theme::appFont(11));
            const int max = f.maxLength;
            const auto show = [counter, max](const QString &t) {
                counter->setText(QString::number(t.size()) + QLatin1Char('/') + QString::number(max));
            };
            show(QString());
            connect(edit, &QLineEdit::textChanged, counter, show);
            col->addWidget(counter);
        }
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = new QPushButton(buttons[i].text, this);
        b->setObjectName(QStringLiteral("securityFormButton%1").arg(i));
        b->setFlat(true);
        if (buttons[i].color.isValid()) b->setStyleSheet(QStringLiteral("color:%1;").arg(buttons[i].color.name()));
        connect(b, &QPushButton::clicked, this, [this, i] { press(i); });
        row->addWidget(b);
    }
    col->addLayout(row);
}

QString SecurityFormDialog::fieldText(int index) const {
    const QLineEdit *e = _fields.value(index);
    return e ? e->text() : QString();
}

QStringList SecurityFormDialog::buttonTexts() const {
    QStringList out;
    for (const Button &b : _buttons) out << b.text;
    return out;
}

void SecurityFormDialog::press(int index) {
    if (index < 0 || index >= _buttons.size() || !_buttons[index].action) return;
    const auto action = _buttons[index].action; // the card may close inside
    action(*this);
}

void SecurityFormDialog::finish(const QVariant &value) { ui::ModalRoute::closeFrom(this, value); }

} // namespace lirune
