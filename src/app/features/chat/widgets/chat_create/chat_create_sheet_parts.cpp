/*
 * Supplies the pieces that create sheets are assembled from: a header with cancel and create
 * buttons, a picture tile, a selectable option row, a counted name field, the sheet background and
 * the route of the finished chat. The widgets hold only display state and decide nothing; the
 * sheet that owns them connects their signals and pushes state back through the setters, which
 * repaint. The tile and the option row paint themselves completely, whereas the header and the
 * name field arrange child widgets.
 */
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"

#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/path_segment.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/progress_ring.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lirune {

// ---- create button

CreateSheetButton::CreateSheetButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent), _ring(new ProgressRing(18, QColor::fromRgba(kEnabled), 2, this)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("createSheetButton"));
    // A child widget would otherwise appear together with its parent, while the button starts out
    // not busy.
    _ring->hide();
}

// Places the ring from the current size as well as toggling it: at 64 x 36 it sits at (23, 9). A
// resize does not move it, so this has to run again after the button changes size. Busy does not
// disable the button; the owner must do that separately to stop clicks.
void CreateSheetButton::setBusy(bool busy) {
    _busy = busy;
    _ring->setGeometry((width() - 18) / 2, (height() - 18) / 2, 18, 18);
    _ring->setVisible(busy);
    update();
}

void CreateSheetButton::paintEvent(QPaintEvent *) {
    if (_busy) return; // the ring shows instead of the text
    QPainter p(this);
    p.setFont(theme::appFont(16, QFont::DemiBold));
    p.setPen(QColor::fromRgba(isEnabled() ? kEnabled : kDisabled));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- header

CreateSheetHeader::CreateSheetHeader(const QString &title, const QString &createText, QWidget *parent)
    : QWidget(parent), _cancel(new QPushButton(chat_texts::text(u"cancel"), this)), _title(new QLabel(title, this)),
      _create(new CreateSheetButton(createText, this)) {
    // Fits the 36 px high children with 8 px above and below them.
    setFixedHeight(52);
    _cancel->setObjectName(QStringLiteral("createSheetCancel"));
    _cancel->setFlat(true);
    _cancel->setCursor(Qt::PointingHandCursor);
    _cancel->setFont(theme::appFont(16));
    _cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #8A8A8A; padding: 0 4px; }"));
    _title->setFont(theme::appFont(17, QFont::DemiBold));
    _title->setAlignment(Qt::AlignCenter);
    // Keeps a title that contains markup characters from being interpreted as rich text.
    _title->setTextFormat(Qt::PlainText);
}

QString CreateSheetHeader::title() const { return _title->text(); }

// Lays the children out by hand so that the title stays centred whatever the buttons say. Both
// sides reserve 80 px: a 12 px margin, a 64 px button and a 4 px gap. In a 400 px wide header the
// create button starts at 324 and the title covers 80 to 320.
void CreateSheetHeader::resizeEvent(QResizeEvent *) {
    _cancel->setGeometry(12, 8, 64, 36);
    _create->setGeometry(width() - 76, 8, 64, 36);
    _create->setBusy(_create->isBusy()); // keeps the ring centred
    _title->setGeometry(80, 8, width() - 160, 36);
}

// ---- avatar tile

AvatarPickTile::AvatarPickTile(int side, double radius, IconPainter icon, int iconSize, QWidget *parent)
    : QAbstractButton(parent), _side(side), _radius(radius), _icon(std::move(icon)), _iconSize(iconSize) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("avatarPickTile"));
}

// Reads the file at once on the calling thread and keeps the decoded image, so the file is not
// needed for later repaints. If reading fails the image is null, which drops an earlier picture
// and brings the icon back.
void AvatarPickTile::setPicture(const QString &path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, without which some photos would appear rotated.
    reader.setAutoTransform(true);
    _picture = reader.read();
    update();
}

void AvatarPickTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, _side, _side);
    QPainterPath shape;
    if (_radius < 0) shape.addEllipse(box);
    else shape.addRoundedRect(box, _radius, _radius);
    if (!_picture.isNull()) {
        p.setClipPath(shape);
        // Takes the largest centred square of the picture so that it fills the tile without
        // distortion. A 300 x 200 picture gives s = 200 and is cut from x = 50, y = 0.
        const int s = std::min(_picture.width(), _picture.height());
        p.drawImage(box, _picture, QRect((_picture.width() - s) / 2, (_picture.height() - s) / 2, s, s));
        return;
    }
    QColor tint = QColor::fromRgba(theme::kAccent);
    tint.setAlphaF(0.12);
    p.fillPath(shape, tint);
    // Centres the icon box in the tile: with a side of 70 and an icon size of 32 it starts at 35 -
    // 16 = 19 on both axes. The painter is called without a check, so it must not be an empty
    // function.
    const double half = _iconSize / 2.0;
    _icon(p, QRectF(box.center().x() - half, box.center().y() - half, _iconSize, _iconSize),
          QColor::fromRgba(theme::kAccent));
}

// ---- type option

GroupTypeOption::GroupTypeOption(LineIcon icon, i18n::LiveText title, i18n::LiveText subtitle, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _title(std::move(title)), _subtitle(std::move(subtitle)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(66);
}

// Changes this row alone. Nothing here deselects a neighbouring option, so the owner has to update
// both rows of a choice together.
void GroupTypeOption::setSelected(bool selected) {
    _selected = selected;
    update();
}

void GroupTypeOption::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QColor grey = QColor::fromRgba(theme::kGrey);
    const QRectF tile(16, (height() - 42) / 2.0, 42, 42);
    QColor tileColor = _selected ? accent : grey;
    tileColor.setAlphaF(_selected ? 0.12 : 0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tileColor);
    p.drawEllipse(tile);
    // The inset of 10 on each side leaves a 22 px icon inside the 42 px circle.
    LineIcons::paint(p, _icon, tile.adjusted(10, 10, -10, -10), _selected ? accent : grey);
    // The text runs between the icon tile and the mark, with a 12 px gap at both. At a width of
    // 360, left is 16 + 42 + 12 = 70 and right is 360 - 50 = 310, leaving 240 px for title and
    // subtitle.
    const int left = int(tile.right()) + 12;
    const int right = width() - 16 - 22 - 12;
    p.setFont(theme::appFont(16, QFont::Medium));
    p.setPen(dark ? QColor(Qt::white) : QColor(0x22, 0x22, 0x22));
    p.drawText(QRect(left, height() / 2 - 22, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter, _title);
    // The smaller font must be set before the subtitle is shortened, because elidedText measures
    // with the painter's current font.
    p.setFont(theme::appFont(14));
    p.setPen(grey);
    p.drawText(QRect(left, height() / 2 + 1, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(_subtitle, Qt::ElideRight, right - left));
    const QRectF mark(width() - 16 - 22, (height() - 22) / 2.0, 22, 22);
    if (_selected) {
        p.setBrush(accent);
        p.drawEllipse(mark);
        LineIcons::paint(p, LineIcon::check, mark.adjusted(4, 4, -4, -4), Qt::white);
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(grey, 1.5));
        // The inset is half of the 1.5 px pen, so the outline stays within the 22 px box instead
        // of spilling over its edge.
        p.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// ---- name field

CountedNameField::CountedNameField(i18n::LiveText hint, QWidget *parent)
    : QWidget(parent), _field(new QLineEdit(this)), _counter(new QLabel(this)) {
    i18n::LiveTexts::of(this)->bindTo(_field, std::move(hint), &QLineEdit::setPlaceholderText);
    _field->setFrame(false);
    _field->setMaxLength(kMaxLength);
    _field->setFont(theme::appFont(17));
    _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    _counter->setFont(theme::appFont(12));
    _counter->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    _counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _counter->setTextFormat(Qt::PlainText);
    auto refresh = [this] { _counter->setText(counterText()); };
    QObject::connect(_field, &QLineEdit::textChanged, this, refresh);
    // Fills the counter for the initial empty text, for which textChanged does not fire.
    refresh();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_field);
    column->addWidget(_counter);
}

// Counts UTF-16 units, the same measure QLineEdit uses for its maximum length, so the counter
// reaches 32/32 exactly when the field stops accepting input.
QString CountedNameField::counterText() const {
    return QString::number(_field->text().size()) + QLatin1Char('/') + QString::number(kMaxLength);
}

// Opens its own painter on the sheet, so it has to be called from the sheet's paintEvent. Only the
// top corners are curved, by the theme's radius, and the area outside them is left unpainted. A
// theme without a valid sheet colour falls back to white.
void paintCreateSheetBackground(QWidget *sheet) {
    QPainter p(sheet);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &theme = theme::AppTheme::active();
    const double r = theme.bottomSheet.topRadius;
    QPainterPath path;
    const QRectF box = sheet->rect();
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
    path.lineTo(box.right() + 1 - r, box.top());
    path.quadTo(QPointF(box.right() + 1, box.top()), QPointF(box.right() + 1, box.top() + r));
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, theme.bottomSheet.background.isValid() ? theme.bottomSheet.background : QColor(Qt::white));
}

// Returns an empty string when the id cannot be encoded as a path segment, so callers have to
// check before navigating. The name is escaped fully enough for a query value: "A&B c" becomes
// "A%26B%20c". The type is appended as it is and must already be URL-safe.
QString createdChatRoute(const QString &chatId, const QString &name, const QString &type) {
    const std::optional<QString> segment = encodePathSegment(chatId);
    if (!segment) return {};
    return QStringLiteral("/chat/") + *segment + QStringLiteral("?name=") +
           QString::fromLatin1(QUrl::toPercentEncoding(name, "!~*'()")) + QStringLiteral("&type=") + type;
}

} // namespace lirune
