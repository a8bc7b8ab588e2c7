#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace lirune {

// The card of the security dialogs: a title, an optional text, labelled
// fields and a row of text buttons. Buttons do not close the card by
// themselves: their action decides (and closes the modal when done).
class SecurityFormDialog final : public QWidget {
public:
    struct Field {
        QString label;
        QString hint;
        bool obscured = false;
        int maxLength = 0; // 0: no limit; otherwise a counter is shown
        bool digits = false; // numeric keyboard
    };
    struct Button {
        QString text;
        QColor color; // invalid: the normal text colour
        std::function<void(SecurityFormDialog &)> action;
    };

    SecurityFormDialog(const QString &title, const QString &text, const QList<Field> &fields,
                       const QList<Button> &buttons, QWidget *parent = nullptr);

    QString title() const { return _title; }
    QString fieldText(int index) const;
    QLineEdit *field(int index) const { return _fields.value(index); }
    QStringList buttonTexts() const;
    // Runs button `index` as a click does.
    void press(int index);
    // Closes the modal holding the card with `value`.
    void finish(const QVariant &value);

private:
    QString _title;
    QList<QLineEdit *> _fields;
    QList<Button> _buttons;
};

} // namespace lirune
