#include "shared/widgets/search_input.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"

#include <QLineEdit>
#include <QPainter>

namespace lirune {

SearchInput::SearchInput(const QString &hint, int height, int radius, QWidget *parent)
    : QWidget(parent), _radius(radius) {
    setFixedHeight(height);
    _field = new QLineEdit(this);
    _field->setPlaceholderText(hint);
    _field->setFrame(false);
    _field->setFont(theme::appFont(15));
    _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    _clear = new IconButton(LineIcon::cancel, this);
    _clear->setIconSize(18);
    _clear->setIconColor(QColor::fromRgba(theme::kGrey));
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->hide();
    setFocusProxy(_field);
    QObject::connect(_field, &QLineEdit::textChanged, this, [this](const QString &t) { _clear->setVisible(!t.isEmpty()); });
    QObject::connect(_clear, &QAbstractButton::clicked, this, [this] {
        _field->clear();
        if (onCleared) onCleared();
    });
}

QString SearchInput::text() const { return _field->text(); }
void SearchInput::setText(const QString &text) { _field->setText(text); }

namespace {
void paintSearchInputBox(QPainter &p, const QRectF &box, int radius) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::AppTheme::isDark() ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xEC, 0xEC, 0xEE));
    p.drawRoundedRect(box, radius, radius);
    LineIcons::paint(p, LineIcon::search, QRectF(box.left() + 10, box.center().y() - 9, 18, 18),
                     QColor::fromRgba(theme::kGrey));
}
} // namespace

void SearchInput::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintSearchInputBox(p, QRectF(rect()), _radius);
}

void SearchInput::paintAt(QPainter &p, const QRect &rect) const {
    p.save();
    paintSearchInputBox(p, QRectF(rect), _radius);
    const bool hint = _field->text().isEmpty();
    p.setFont(_field->font());
    p.setPen(hint ? QColor::fromRgba(theme::kGrey) : theme::AppTheme::active().colors.onSurface);
    const QRect textRect(rect.left() + _field->x() + 2, rect.top(), _field->width() - 4, rect.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, hint ? _field->placeholderText() : _field->text());
    p.restore();
}

void SearchInput::resizeEvent(QResizeEvent *) { place(); }

void SearchInput::place() {
    // The clear button is a 48 px square centred on the box's right end.
    _clear->move(width() - _clear->width() + 8, (height() - _clear->height()) / 2);
    _field->setGeometry(34, 0, std::max(0, width() - 34 - 36), height());
}

} // namespace lirune
