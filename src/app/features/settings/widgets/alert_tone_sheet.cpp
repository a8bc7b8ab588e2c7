#include "features/settings/widgets/alert_tone_sheet.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"

#include "core/services/notification_sound_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

namespace {
constexpr int kToneHeaderHeight = 84;
constexpr int kToneRowHeight = 56;
constexpr SoundOption kToneOptions[] = {SoundOption::coin, SoundOption::crisp, SoundOption::none};
} // namespace

AlertToneSheet::AlertToneSheet(const QString &title, const QString &hint, SoundOption selected, QWidget *parent)
    : QWidget(parent), _title(title), _hint(hint), _selected(selected) {
    setObjectName(QStringLiteral("alertToneSheet"));
    setCursor(Qt::PointingHandCursor);
}

QSize AlertToneSheet::sizeHint() const { return {360, kToneHeaderHeight + 3 * kToneRowHeight + 24}; }

QRect AlertToneSheet::rowRect(int index) const {
    return {0, kToneHeaderHeight + index * kToneRowHeight, width(), kToneRowHeight};
}

QRect AlertToneSheet::discRect(int index) const {
    const QRect row = rowRect(index);
    return {20, row.top() + (kToneRowHeight - 36) / 2, 36, 36};
}

void AlertToneSheet::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < 3; ++i) {
        if (!rowRect(i).contains(at)) continue;
        const SoundOption option = kToneOptions[i];
        if (option != SoundOption::none && discRect(i).contains(at)) {
            HapticFeedback::selection();
            if (onPreview) onPreview(option);
            return;
        }
        HapticFeedback::selection();
        if (onChoose) onChoose(option);
        ui::ModalRoute::closeFrom(this);
        return;
    }
}

void AlertToneSheet::paintEvent(QPaintEvent *) {
    // The tone names in the language current when painted.
    AppContainer *container = AppContainer::current();
    const i18n::AppLocalizations labels(container ? container->read(i18n::languageProvider)->state()
                                                  : i18n::AppLanguage());
    const bool dark = theme::AppTheme::isDark();
    const QColor text = dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222);
    const QColor grey = dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 110);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
    p.setFont(theme::appFont(17, QFont::DemiBold));
    p.setPen(text);
    p.drawText(QRectF(0, 24, width(), 26), Qt::AlignCenter, _title);
    p.setFont(theme::appFont(13));
    p.setPen(grey);
    p.drawText(QRectF(0, 52, width(), 20), Qt::AlignCenter, _hint);
    for (int i = 0; i < 3; ++i) {
        const SoundOption option = kToneOptions[i];
        const QRectF disc = discRect(i);
        QColor fill = option == SoundOption::none ? grey : accent;
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(disc);
        const QRectF glyph = disc.adjusted(9, 9, -9, -9);
        if (option == SoundOption::none) {
            p.setPen(QPen(grey, 2));
            p.drawLine(glyph.topLeft(), glyph.bottomRight());
        } else {
            LineIcons::paint(p, LineIcon::play, glyph, accent);
        }
        const QRect row = rowRect(i);
        p.setFont(theme::appFont(16));
        p.setPen(text);
        p.drawText(QRectF(disc.right() + 16, row.top(), width() - disc.right() - 70, row.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, soundOptionLabel(option, labels));
        if (option == _selected)
            LineIcons::paint(p, LineIcon::check, QRectF(width() - 44, row.top() + (row.height() - 22) / 2.0, 22, 22),
                             accent);
    }
}

} // namespace lirune
