/*
 * Lays out a grid of four rows by three keys and reports each click as a key string through the
 * onKey callback. The keypad holds no typed text, so what a key means is up to the owner of the
 * callback. The layout only decides whether the bottom left cell is a point or stays blank.
 */
#include "features/wallet/widgets/pay_keypad.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/wallet/widgets/wallet_icons.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>

namespace lirune {

namespace {

class PayKeypadKey final : public QAbstractButton {
public:
    PayKeypadKey(QString key, QWidget *parent) : QAbstractButton(parent), _key(std::move(key)) {
        // PayKeypad::key finds the button by this name, so the prefix must match there.
        setObjectName(QStringLiteral("key_") + _key);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // The same 54 as the spacer of a blank cell, which keeps the rows equally high.
        setMinimumHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = theme::AppTheme::isDark();
        QColor face = dark ? QColor(0xFF2C2C2E) : QColor(Qt::white);
        // QAbstractButton repaints on press and release, so reading isDown() here is enough for
        // the pressed look.
        if (isDown()) face = dark ? QColor(0xFF3A3A3C) : QColor(0xFFE5E5EA);
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        // The grid has no spacing; the inset of 3 on each side draws a gap of 6 between neighbours
        // while the whole cell stays clickable.
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
        const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
        if (_key == QLatin1String(PayKeypad::kDelete)) {
            // Centres a 26 by 26 box: a key of 100 by 54 puts its corner at 37, 14.
            const QRectF box(width() / 2.0 - 13, height() / 2.0 - 13, 26, 26);
            paintWalletIcon(p, WalletIcon::backspace, box, ink);
            return;
        }
        p.setPen(ink);
        p.setFont(theme::appFont(24, QFont::Medium));
        p.drawText(rect(), Qt::AlignCenter, _key);
    }

private:
    QString _key;
};

} // namespace

PayKeypad::PayKeypad(Layout layout, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("payKeypad"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(0);
    const char *const point = layout == Layout::decimal ? "." : "";
    const char *const keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {point, "0", kDelete}};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QString key = QString::fromLatin1(keys[row][col]);
            if (key.isEmpty()) {
                // Holds the place of the missing key, so that "0" stays in the middle column.
                grid->addItem(new QSpacerItem(0, 54, QSizePolicy::Expanding, QSizePolicy::Fixed), row, col);
                continue;
            }
            auto *button = new PayKeypadKey(key, this);
            connect(button, &QAbstractButton::clicked, this, [this, key] {
                // Tested at click time, so onKey may be set after construction, and clicks before
                // that do nothing.
                if (onKey) onKey(key);
            });
            grid->addWidget(button, row, col);
        }
    }
}

// Gives null for a key the layout does not have, such as "." outside the decimal layout.
QWidget *PayKeypad::key(const QString &key) const { return findChild<QWidget *>(QStringLiteral("key_") + key); }

} // namespace lirune
