#include "features/settings/widgets/bubble_color_sheet.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/chat_background.h"
#include "core/ui/modal_route.h"
#include "features/settings/widgets/preview_bubble.h"
#include "shared/providers/bubble_color_notifier.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QImageReader>

namespace lirune {

namespace {
constexpr int kBubbleSheetPreviewTop = 64;
constexpr int kBubbleSheetPreviewHeight = 170;
constexpr int kBubbleSheetGridTop = kBubbleSheetPreviewTop + kBubbleSheetPreviewHeight + 44;
constexpr int kBubbleSheetCell = 56;
} // namespace

BubbleColorSheet::BubbleColorSheet(AppContainer &container, bool isDark, int height, QWidget *parent)
    : QWidget(parent), _container(container), _dark(isDark), _height(height) {
    setObjectName(QStringLiteral("bubbleColorSheet"));
    _colors = container.read(bubbleColorProvider);
    if (_colors->presetIndex() != _selectedIndex && _colors->presetIndex() >= 0 && _colors->presetIndex() < 20)
        _selectedIndex = _colors->presetIndex();
    connect(_colors.get(), &BubbleColorNotifier::stateChanged, this, qOverload<>(&QWidget::update));
}

QSize BubbleColorSheet::sizeHint() const { return {420, _height}; }

QRect BubbleColorSheet::doneRect() const { return {width() - 76, 16, 64, 32}; }

QRect BubbleColorSheet::cellRect(int index) const {
    const int gap = (width() - 32 - 5 * kBubbleSheetCell) / 4;
    return {16 + (index % 5) * (kBubbleSheetCell + gap), kBubbleSheetGridTop + (index / 5) * (kBubbleSheetCell + 12),
            kBubbleSheetCell, kBubbleSheetCell};
}

void BubbleColorSheet::choose(int index) {
    if (index < 0 || index >= 20) return;
    HapticFeedback::light();
    _selectedIndex = index;
    update();
    const BubbleColors &preset = bubbleColorPresets()[size_t(index)];
    _colors->setOutgoingColor(preset.outgoing);
    _colors->setIncomingColor(preset.incoming);
    _colors->setPresetIndex(index);
}

void BubbleColorSheet::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (doneRect().contains(at)) return ui::ModalRoute::closeFrom(this);
    for (int i = 0; i < 20; ++i)
        if (cellRect(i).contains(at)) return choose(i);
}

void BubbleColorSheet::paintEvent(QPaintEvent *) {
    const QColor text = _dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222);
    const QColor grey = _dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 110);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
    p.setFont(theme::appFont(17, QFont::DemiBold));
    p.setPen(text);
    p.drawText(QRectF(16, 16, width() - 32, 32), Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"bubble_color"));
    p.setFont(theme::appFont(16, QFont::Medium));
    p.setPen(accent);
    p.drawText(doneRect(), Qt::AlignCenter, i18n::currentTexts().done());

    // The preview: the background's gradient (or the default one) and the pattern.
    const QRectF preview(16, kBubbleSheetPreviewTop, width() - 32, kBubbleSheetPreviewHeight);
    const theme::ChatBackground &bg = _container.read(theme::chatBackgroundProvider)->state();
    QList<QRgb> stops = bg.gradient ? bg.gradient->colors : QList<QRgb>{0xFFE8D5E0, 0xFFD4C5E0, 0xFFC5D0E8};
    QLinearGradient fill(bg.gradient ? QPointF(preview.left() + bg.gradient->start.x() * preview.width(),
                                               preview.top() + bg.gradient->start.y() * preview.height())
                                     : preview.topLeft(),
                         bg.gradient ? QPointF(preview.left() + bg.gradient->end.x() * preview.width(),
                                               preview.top() + bg.gradient->end.y() * preview.height())
                                     : preview.topRight());
    for (int i = 0; i < stops.size(); ++i)
        fill.setColorAt(stops.size() == 1 ? 0 : double(i) / (stops.size() - 1), QColor::fromRgba(stops[i]));
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(preview, 12, 12);
    p.setClipPath(clip);
    p.fillRect(preview, fill);
    if (_pattern.size() != preview.size().toSize()) {
        QImageReader reader(QStringLiteral(":/assets/images/backgrounds/bg5.svg"));
        reader.setScaledSize(preview.size().toSize());
        _pattern = reader.read();
    }
    if (!_pattern.isNull()) {
        p.setOpacity(0.14);
        p.drawImage(preview.topLeft(), _pattern);
        p.setOpacity(1);
    }
    const BubbleColors &colors = _colors->state();
    paintPreviewBubble(p, preview, preview.top() + 24, i18n::currentTexts().get(u"preview_received_message"), false, colors.incoming);
    paintPreviewBubble(p, preview, preview.top() + 96, i18n::currentTexts().get(u"preview_sent_message"), true, colors.outgoing);
    p.restore();

    p.setFont(theme::appFont(14, QFont::Medium));
    p.setPen(grey);
    p.drawText(QRectF(16, preview.bottom() + 12, width() - 32, 24), Qt::AlignLeft | Qt::AlignVCenter,
               i18n::currentTexts().get(u"preset_colors"));
    for (int i = 0; i < 20; ++i) {
        const QRectF cell = cellRect(i);
        const BubbleColors &preset = bubbleColorPresets()[size_t(i)];
        p.setPen(i == _selectedIndex ? QPen(accent, 2) : QPen(grey, 0.5));
        p.setBrush(_dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xF2, 0xF2, 0xF7));
        p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(preset.incoming));
        p.drawRoundedRect(QRectF(cell.left() + 10, cell.top() + 12, cell.width() - 20, 12), 6, 6);
        p.setBrush(QColor::fromRgba(preset.outgoing));
        p.drawRoundedRect(QRectF(cell.left() + 10, cell.top() + 30, cell.width() - 20, 12), 6, 6);
        if (i == _selectedIndex) {
            p.setBrush(accent);
            const QRectF badge(cell.right() - 18, cell.top() - 2, 18, 18);
            p.drawEllipse(badge);
            LineIcons::paint(p, LineIcon::check, badge.adjusted(3, 3, -3, -3), Qt::white);
        }
    }
}

} // namespace lirune
