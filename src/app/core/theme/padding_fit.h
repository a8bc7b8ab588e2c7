#pragma once

#include <QObject>

class QWidget;

namespace lirune::theme {

// Single-line text fields and push buttons take the theme's padding (fields
// 16 px at the sides and 12 above and below the text, buttons 24 and 14, flat
// buttons 16 and 8), which gives a free-standing control its size. A control
// that a page makes smaller than that (search boxes of 36-40 px, a 64 x 32
// button) would keep only a sliver for its text and cut it: such a control is
// marked "compact", the theme then drops the padding that does not fit and the
// text is centred in the whole control. Watches a control as long as it lives.
class PaddingFit final : public QObject {
public:
    static constexpr char kProperty[] = "paddingFit";
    static constexpr char kCompact[] = "compact";

    // Starts watching `widget` when it is a QLineEdit or a QPushButton
    // (again: nothing new).
    static void watch(QWidget *widget);
    // Whether the control at its size needs the compact form.
    static bool needsCompact(const QWidget *widget);
    static bool isCompact(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    static PaddingFit *instance();
    static void update(QWidget *widget);
};

} // namespace lirune::theme
