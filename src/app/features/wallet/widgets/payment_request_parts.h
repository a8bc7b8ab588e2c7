#pragma once

#include <QColor>
#include <QFont>
#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace lirune {

// Pieces shared by the recharge and the withdraw page.

// The page's text colours: ink follows the theme, grey stays.
QColor paymentInk();
QColor paymentGrey();

// A plain-text label in a size, colour and weight.
QLabel *paymentLabel(const QString &text, double size, QColor color, QWidget *parent, int weight = QFont::Normal);

// The column of a method picker sheet: the drag handle and the centred title;
// the caller adds the method rows.
QVBoxLayout *paymentMethodSheetColumn(QWidget *sheet, const QString &title);

// The dialog after a request was accepted: a green check, `title`, `line`
// (named `lineName` when given) and "完成"; it cannot be dismissed otherwise,
// and `onDone` runs when it has closed. Its parts are named `prefix` +
// "Success" and `prefix` + "Done".
void showPaymentSubmitted(QWidget *page, const QString &prefix, const QString &title, const QString &line,
                          const QString &lineName, std::function<void()> onDone);

} // namespace lirune
