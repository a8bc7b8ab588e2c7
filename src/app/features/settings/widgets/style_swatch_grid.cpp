#include "features/settings/widgets/style_swatch_grid.h"

#include "core/theme/app_fonts.h"
#include "features/settings/widgets/profile_pattern.h"
#include "shared/widgets/avatar_palette.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/line_icons.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {

namespace {
constexpr int kSwatchSize = 44;
constexpr int kSwatchGap = 14;
constexpr int kSwatchPadding = 16;
constexpr int kPreviewAvatar = 80;
} // namespace

StyleSwatchGrid::StyleSwatchGrid(QList<Swatch> swatches, QWidget *parent)
    : QWidget(parent), _swatches(std::move(swatches)) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StyleSwatchGrid::setSelected(int index) {
    _selected = index;
    update();
}

int StyleSwatchGrid::perRow(int width) const {
    return std::max(1, (width - 2 * kSwatchPadding + kSwatchGap) / (kSwatchSize + kSwatchGap));
}

int StyleSwatchGrid::heightForWidth(int width) const {
    const int rows = (count() + perRow(width) - 1) / perRow(width);
    return 2 * kSwatchPadding + rows * kSwatchSize + std::max(0, rows - 1) * kSwatchGap;
}

QSize StyleSwatchGrid::sizeHint() const { return {360, heightForWidth(360)}; }

QRect StyleSwatchGrid::swatchRect(int index) const {
    const int n = perRow(width());
    return {kSwatchPadding + (index % n) * (kSwatchSize + kSwatchGap),
            kSwatchPadding + (index / n) * (kSwatchSize + kSwatchGap), kSwatchSize, kSwatchSize};
}

void StyleSwatchGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        const QRectF r = swatchRect(i);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, _swatches[i].first);
        g.setColorAt(1, _swatches[i].second);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        if (i == _selected) {
            p.drawEllipse(r.adjusted(5, 5, -5, -5));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(_swatches[i].first, 2.5));
            p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
            LineIcons::paint(p, LineIcon::check, r.adjusted(13, 13, -13, -13), Qt::white);
        } else {
            p.drawEllipse(r);
        }
    }
}

void StyleSwatchGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < count(); ++i)
        if (swatchRect(i).contains(event->position().toPoint())) {
            if (onPicked) onPicked(i);
            return;
        }
}

PersonalizationPreview::PersonalizationPreview(QWidget *parent) : QWidget(parent) {
    setFixedHeight(200);
    _avatar = new AvatarWidget({}, this);
    _avatar->setFixedSize(kPreviewAvatar, kPreviewAvatar);
    _avatar->hide();
}

void PersonalizationPreview::setContent(const QString &name, const QString &avatarUrl, int background, int nameColor) {
    _name = name;
    _avatarUrl = avatarUrl;
    _background = background;
    _nameColor = nameColor;
    auto *avatar = static_cast<AvatarWidget *>(_avatar);
    if (!avatarUrl.isEmpty()) {
        AvatarSpec spec;
        spec.name = name;
        spec.imageUrl = avatarUrl;
        spec.nicknameColor = QStringLiteral("bg:%1").arg(background);
        spec.size = kPreviewAvatar;
        avatar->setSpec(spec);
    }
    // While the picture loads, or when it fails, the avatar shows its
    // placeholder in the picked background.
    avatar->setVisible(!avatarUrl.isEmpty());
    update();
}

QColor PersonalizationPreview::nameColor() const { return QColor::fromRgba(AvatarPalette::nameColors[size_t(_nameColor)]); }

void PersonalizationPreview::resizeEvent(QResizeEvent *) {
    _avatar->move((width() - kPreviewAvatar) / 2, 36);
}

void PersonalizationPreview::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &preset = AvatarPalette::backgroundPresets[size_t(_background)];
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor::fromRgba(preset[0]));
    g.setColorAt(1, QColor::fromRgba(preset[1]));
    p.fillRect(rect(), g);
    p.drawImage(0, 0, profilePatternImage(size()));
    const QRectF disc((width() - kPreviewAvatar) / 2.0, 36, kPreviewAvatar, kPreviewAvatar);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor::fromRgba(preset[0]));
    p.drawEllipse(disc.adjusted(-2, -2, 2, 2));
    p.setPen(Qt::white);
    p.setFont(theme::appFont(32, QFont::DemiBold));
    const QString initial = _name.isEmpty() ? QStringLiteral("?") : _name.left(1).toUpper();
    p.drawText(disc, Qt::AlignCenter, initial);
    p.setPen(nameColor());
    p.setFont(theme::appFont(20, QFont::DemiBold));
    p.drawText(QRectF(16, disc.bottom() + 12, width() - 32, 32), Qt::AlignCenter,
               p.fontMetrics().elidedText(_name, Qt::ElideRight, width() - 32));
}

} // namespace lirune
