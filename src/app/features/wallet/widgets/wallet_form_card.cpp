/*
 * Builds the rows of a payment form and paints the rounded ground behind them. Each add method
 * appends to one vertical layout, so the order of the calls is the order on screen. The static
 * helpers make labels and chips in the card's style for use in any parent, and addCaption() and
 * addTile() build on plainLabel() themselves.
 */
#include "features/wallet/widgets/wallet_form_card.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

namespace {

// A glyph painted at 22 px in grey.
class WalletFormGlyph final : public QWidget {
public:
    WalletFormGlyph(LineIcon icon, QWidget *parent) : QWidget(parent), _icon(icon) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        LineIcons::paint(p, _icon, QRectF(1, 1, 22, 22), QColor::fromRgba(theme::kGrey));
    }

private:
    LineIcon _icon;
};

} // namespace

WalletFormCard::WalletFormCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("formCard"));
    _rows = new QVBoxLayout(this);
    _rows->setContentsMargins(16, 12, 16, 12);
    _rows->setSpacing(6);
}

QLabel *WalletFormCard::addCaption(const QString &text) {
    // Starts from plainLabel() for its plain-text format, then replaces font and colour with the
    // smaller grey ones.
    auto *l = plainLabel(text, this);
    l->setObjectName(QStringLiteral("caption"));
    l->setFont(theme::appFont(14));
    l->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme::kGrey).name()));
    _rows->addWidget(l);
    return l;
}

// The layout makes the card the row's parent, so the card deletes the row along with itself.
void WalletFormCard::addRow(QWidget *row) { _rows->addWidget(row); }

void WalletFormCard::addDivider() {
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    // The theme is read once, when the divider is built; the card's own ground reads it at each
    // paint.
    line->setStyleSheet(theme::AppTheme::isDark() ? QStringLiteral("background:#38383A;")
                                                  : QStringLiteral("background:#EEEEEE;"));
    _rows->addWidget(line);
}

// The trailing widget must not be null, as both branches use it at once. It becomes a child of the
// tile and is deleted with it.
QLabel *WalletFormCard::addTile(LineIcon icon, const QString &title, QWidget *trailing) {
    auto *tile = new QWidget(this);
    tile->setMinimumHeight(48);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new WalletFormGlyph(icon, tile));
    QLabel *l = nullptr;
    if (!title.isEmpty()) {
        l = plainLabel(title, tile);
        l->setFont(theme::appFont(16));
        // The stretch goes to the title, which pushes the trailing widget to the right edge;
        // without a title the trailing widget gets the stretch and fills the row.
        row->addWidget(l, 1);
        trailing->setParent(tile);
        row->addWidget(trailing);
    } else {
        trailing->setParent(tile);
        row->addWidget(trailing, 1);
    }
    _rows->addWidget(tile);
    return l;
}

QLabel *WalletFormCard::plainLabel(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    // Keeps Qt from guessing at rich text, so a text such as "<b>" shows as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::appFont(16));
    l->setStyleSheet(theme::AppTheme::isDark() ? QStringLiteral("color:#FFFFFF;") : QStringLiteral("color:#000000;"));
    return l;
}

// Sets no colours; the chip gets its look from setChipSelected(), which therefore has to be called
// for the unselected state too. Having no focus, a chip leaves the keyboard focus where it is when
// clicked.
QPushButton *WalletFormCard::chip(const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(theme::appFont(14, QFont::Medium));
    return b;
}

void WalletFormCard::setChipSelected(QPushButton *chip, bool selected, const QColor &accent) {
    // The state is also stored as a property, so it can be read back from the button without
    // looking at its colours.
    chip->setProperty("selected", selected);
    const QString face = selected ? accent.name()
                                  : (theme::AppTheme::isDark() ? QStringLiteral("#3A3A3C") : QStringLiteral("#EEEEEE"));
    const QString ink = selected ? QStringLiteral("#FFFFFF") : QStringLiteral("#8A8A8A");
    // Replaces the whole style sheet on each call, so nothing of the former state remains. An
    // accent of #FFA940 gives that colour as ground with white ink when selected; otherwise the
    // accent isn't used.
    chip->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:14px;padding:6px 14px;background:%1;color:%2;}")
            .arg(face, ink));
}

void WalletFormCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::AppTheme::isDark() ? QColor(0xFF1C1C1E) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

} // namespace lirune
