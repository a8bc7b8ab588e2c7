#include "features/profile/widgets/profile_section.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lirune {

ProfileSection::ProfileSection(ProfileVariant variant, QColor backgroundColor, QColor dividerColor,
                               QList<QWidget *> children, QWidget *parent)
    : QWidget(parent), _background(backgroundColor), _divider(dividerColor) {
    setObjectName(QStringLiteral("profileSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget *child : children) {
        if (!child) continue;
        if (variant == ProfileVariant::groupOrChannel && isEmptyBox(child)) {
            delete child;
            continue;
        }
        _rows.append(child);
        column->addWidget(child);
    }
}

QWidget *ProfileSection::emptyBox() {
    auto *box = new QWidget();
    box->setObjectName(QStringLiteral("profileEmptyBox"));
    box->setFixedHeight(0);
    return box;
}

bool ProfileSection::isEmptyBox(const QWidget *w) {
    return w && w->objectName() == QLatin1String("profileEmptyBox");
}

QList<int> ProfileSection::dividerPositions() const {
    QList<int> ys;
    for (int i = 0; i + 1 < _rows.size(); ++i) ys.append(_rows[i]->geometry().bottom() + 1);
    return ys;
}

void ProfileSection::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(card, _background);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y : dividerPositions()) p.fillRect(QRectF(kDividerIndent, y - 0.5, width() - kDividerIndent, 0.5), _divider);
}

QColor profileSectionBackground() {
    return theme::AppTheme::isDark() ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);
}

QColor profileDividerColor() {
    return theme::AppTheme::isDark() ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 28);
}

} // namespace lirune
