#include "features/profile/widgets/profile_action_button.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {
const QColor kActionRed(0xFF, 0x3B, 0x30);
constexpr int kActionIconSize = 24;
} // namespace

ProfileActionButton::ProfileActionButton(ProfileVariant variant, ProfileIconPainter icon, QString label,
                                         std::function<void()> onTap, bool isLoading, bool isDestructive,
                                         QWidget *parent)
    : QWidget(parent), _variant(variant), _icon(std::move(icon)), _label(std::move(label)), _onTap(std::move(onTap)),
      _loading(isLoading), _destructive(isDestructive),
      _ring(new ProgressRing(kActionIconSize, QColor(Qt::white), 2.5, this)) {
    setObjectName(QStringLiteral("profileActionButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    _ring->move((kWidth - kActionIconSize) / 2, (kBodySize - kActionIconSize) / 2);
    _ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    _ring->setVisible(showsSpinner());
}

QSize ProfileActionButton::sizeHint() const { return {kWidth, kBodySize + 6 + 18}; }

bool ProfileActionButton::showsSpinner() const { return _variant == ProfileVariant::user && _loading; }

void ProfileActionButton::setLoading(bool loading) {
    _loading = loading;
    _ring->setVisible(showsSpinner());
    update();
}

void ProfileActionButton::setLabel(const QString &label) {
    _label = label;
    update();
}

void ProfileActionButton::setIcon(ProfileIconPainter icon) {
    _icon = std::move(icon);
    update();
}

QColor ProfileActionButton::foreground() const {
    if (_variant == ProfileVariant::user) return QColor(Qt::white);
    return _destructive ? kActionRed : QColor::fromRgba(theme::kAccent);
}

void ProfileActionButton::tap() {
    if (showsSpinner()) return;
    if (_onTap) _onTap();
}

void ProfileActionButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void ProfileActionButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body((kWidth - kBodySize) / 2.0, 0, kBodySize, kBodySize);
    const QColor fg = foreground();
    if (_variant == ProfileVariant::user) {
        p.setPen(QPen(QColor(255, 255, 255, 70), 1));
        p.setBrush(QColor(255, 255, 255, 56));
        p.drawEllipse(body.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        QColor tint = fg;
        tint.setAlpha(28);
        QPainterPath path;
        path.addRoundedRect(body, 14, 14);
        p.fillPath(path, tint);
    }
    if (!showsSpinner() && _icon)
        _icon(p, QRectF(body.center().x() - kActionIconSize / 2.0, body.center().y() - kActionIconSize / 2.0,
                        kActionIconSize, kActionIconSize),
              fg);
    p.setFont(theme::appFont(12));
    p.setPen(fg);
    p.drawText(QRectF(0, kBodySize + 6, kWidth, 18), Qt::AlignHCenter | Qt::AlignTop, _label);
}

} // namespace lirune
