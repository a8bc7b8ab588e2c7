#pragma once

#include "shared/widgets/line_icons.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lirune {

// The rounded card that holds the rows of a payment form: captions, free
// rows, dividers and tiles (a glyph, a title, and a trailing widget that
// takes the rest of the row when there is no title).
class WalletFormCard final : public QWidget {
public:
    explicit WalletFormCard(QWidget *parent = nullptr);

    // The caption's label, for a page that sets its text again.
    QLabel *addCaption(const QString &text);
    void addRow(QWidget *row);
    void addDivider();
    // The title's label (nullptr for an untitled tile).
    QLabel *addTile(LineIcon icon, const QString &title, QWidget *trailing);

    // A plain label in the card's text colour.
    static QLabel *plainLabel(const QString &text, QWidget *parent);
    // A kind chip; setChipSelected paints it in `accent` with white text, or grey.
    static QPushButton *chip(const QString &text, QWidget *parent);
    static void setChipSelected(QPushButton *chip, bool selected, const QColor &accent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_rows;
};

} // namespace lirune
