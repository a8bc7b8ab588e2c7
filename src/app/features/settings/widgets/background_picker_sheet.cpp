#include "features/settings/widgets/background_picker_sheet.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/chat_background.h"
#include "core/ui/modal_route.h"
#include "features/chat/widgets/chat_background_widget.h"
#include "features/settings/widgets/preview_bubble.h"
#include "shared/providers/bubble_color_notifier.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QGridLayout>
#include <tuple>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace lirune {

namespace {
constexpr int kBgSheetPreviewTop = 64;
constexpr int kBgSheetPreviewHeight = 220;
constexpr int kBgSheetGridTop = kBgSheetPreviewTop + kBgSheetPreviewHeight + 16;
constexpr int kBgSheetCellHeight = 64;

// Sample bubbles over the preview, following the bubble colours.
class BackgroundPreviewBubbles final : public QWidget {
public:
    BackgroundPreviewBubbles(std::shared_ptr<BubbleColorNotifier> colors, QWidget *parent)
        : QWidget(parent), _colors(std::move(colors)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const BubbleColors &c = _colors->state();
        const QRectF area = rect();
        const i18n::AppLocalizations texts = i18n::currentTexts();
        paintPreviewBubble(p, area, 20, texts.get(u"preview_greeting"), false, c.incoming);
        paintPreviewBubble(p, area, 84, texts.get(u"preview_reply"), true, c.outgoing);
        paintPreviewBubble(p, area, 148, texts.get(u"preview_answer"), false, c.incoming);
    }

private:
    std::shared_ptr<BubbleColorNotifier> _colors;
};

// The solid-colour dialog: eight discs; a tap chooses and closes.
class SolidColorDialog final : public QWidget {
public:
    explicit SolidColorDialog(std::function<void(QRgb)> onPick) : _onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("solidColorDialog"));
        setFixedSize(300, 180);
    }
    QRect discRect(int i) const { return {28 + (i % 4) * 64, 64 + (i / 4) * 56, 44, 44}; }
    void pick(int i) {
        const QList<QRgb> &colors = BackgroundPickerSheet::dialogColors();
        if (i < 0 || i >= colors.size()) return;
        if (_onPick) _onPick(colors[i]);
        ui::ModalRoute::closeFrom(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(theme::appFont(17, QFont::DemiBold));
        p.setPen(theme::AppTheme::isDark() ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222));
        p.drawText(QRectF(0, 16, width(), 32), Qt::AlignCenter, i18n::currentTexts().get(u"choose_solid_background"));
        const QList<QRgb> &colors = BackgroundPickerSheet::dialogColors();
        for (int i = 0; i < colors.size(); ++i) {
            p.setPen(QPen(QColor(0, 0, 0, 40), 1));
            p.setBrush(QColor::fromRgba(colors[i]));
            p.drawEllipse(discRect(i));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        for (int i = 0; i < 8; ++i)
            if (discRect(i).contains(event->position().toPoint())) return pick(i);
    }

private:
    std::function<void(QRgb)> _onPick;
};

double bgSheetLuminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

} // namespace

const QList<QRgb> &BackgroundPickerSheet::solidColors() {
    static const QList<QRgb> c{0xFFEDEDED, 0xFFE7EBEF, 0xFFDDE6E1, 0xFFEDE7DC, 0xFFE9E2EF,
                               0xFFDCE7F0, 0xFFF2E2E2, 0xFFE6EAD6, 0xFF2B2F36, 0xFF20303A};
    return c;
}

const QList<QRgb> &BackgroundPickerSheet::dialogColors() {
    static const QList<QRgb> c{0xFFDFE7EB, 0xFFCCE5D6, 0xFFE5DFD0, 0xFFD8D0E5,
                               0xFFD0E0E5, 0xFFE5D0D8, 0xFFF5F5F5, 0xFFE8E8E8};
    return c;
}

BackgroundPickerSheet::BackgroundPickerSheet(AppContainer &container, bool isDark, int height, QWidget *parent)
    : QWidget(parent), _dark(isDark), _height(height) {
    setObjectName(QStringLiteral("backgroundPickerSheet"));
    _background = container.read(theme::chatBackgroundProvider);
    _colors = container.read(bubbleColorProvider);
    _preview = new ChatBackgroundWidget(this);
    _preview->setObjectName(QStringLiteral("backgroundPreview"));
    auto *bubbles = new BackgroundPreviewBubbles(_colors, _preview);
    bubbles->setObjectName(QStringLiteral("backgroundPreviewBubbles"));
    connect(_background.get(), &theme::ChatBackgroundNotifier::stateChanged, this, [this] { refresh(); });
    connect(_colors.get(), &BubbleColorNotifier::stateChanged, bubbles, qOverload<>(&QWidget::update));
    refresh();
}

QSize BackgroundPickerSheet::sizeHint() const { return {420, _height}; }

void BackgroundPickerSheet::resizeEvent(QResizeEvent *) {
    _preview->setGeometry(16, kBgSheetPreviewTop, width() - 32, kBgSheetPreviewHeight);
    for (QWidget *child : _preview->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setGeometry(_preview->rect());
}

void BackgroundPickerSheet::refresh() {
    _preview->setBackground(_background->state(), _dark);
    update();
}

QRect BackgroundPickerSheet::doneRect() const { return {width() - 76, 16, 64, 32}; }

QRect BackgroundPickerSheet::cellRect(int index) const {
    const int w = (width() - 32 - 3 * 10) / 4;
    return {16 + (index % 4) * (w + 10), kBgSheetGridTop + (index / 4) * (kBgSheetCellHeight + 10), w,
            kBgSheetCellHeight};
}

QRect BackgroundPickerSheet::solidButtonRect() const {
    const QRect last = cellRect(kCells - 1);
    const int w = (width() - 32 - 10) / 2;
    return {16 + w + 10, last.bottom() + 16, w, 48};
}

int BackgroundPickerSheet::selectedCell() const {
    const theme::ChatBackground &bg = _background->state();
    if (bg.type == theme::ChatBackgroundType::solid && bg.color) {
        const int i = int(solidColors().indexOf(*bg.color));
        if (i >= 0) return i;
    }
    if (bg.type == theme::ChatBackgroundType::gradient && bg.gradient && !bg.gradient->colors.isEmpty()) {
        const auto &presets = theme::chatBackgroundGradients();
        for (size_t k = 0; k < presets.size(); ++k) {
            if (presets[k].colors.first() == bg.gradient->colors.first() &&
                presets[k].colors.last() == bg.gradient->colors.last())
                return 10 + int(k);
        }
    }
    return -1;
}

void BackgroundPickerSheet::choose(int index) {
    if (index < 0 || index >= kCells) return;
    HapticFeedback::light();
    if (index < 10) return _background->setSolidColor(solidColors()[index]);
    const int k = index - 10;
    _background->setGradient(theme::chatBackgroundGradients()[size_t(k)], k);
}

void BackgroundPickerSheet::_showSolidColorPicker() {
    auto background = _background;
    (void)ui::showDialog(this, new SolidColorDialog([background](QRgb c) { background->setSolidColor(c); }));
}

void BackgroundPickerSheet::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (doneRect().contains(at)) return ui::ModalRoute::closeFrom(this);
    if (solidButtonRect().contains(at)) return _showSolidColorPicker();
    for (int i = 0; i < kCells; ++i)
        if (cellRect(i).contains(at)) return choose(i);
}

void BackgroundPickerSheet::paintEvent(QPaintEvent *) {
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
    p.drawText(QRectF(16, 16, width() - 32, 32), Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"chat_background"));
    p.setFont(theme::appFont(16, QFont::Medium));
    p.setPen(accent);
    p.drawText(doneRect(), Qt::AlignCenter, i18n::currentTexts().done());

    const int selected = selectedCell();
    static QImage pattern;
    for (int i = 0; i < kCells; ++i) {
        const QRectF cell = cellRect(i);
        QPainterPath clip;
        clip.addRoundedRect(cell, 10, 10);
        p.save();
        p.setClipPath(clip);
        if (i < 10) {
            const QRgb c = solidColors()[i];
            p.fillRect(cell, QColor::fromRgba(c));
            if (pattern.size() != cell.size().toSize()) {
                QImageReader reader(QStringLiteral(":/assets/images/backgrounds/bg5.svg"));
                reader.setScaledSize(cell.size().toSize());
                pattern = reader.read();
            }
            const bool darkCell = bgSheetLuminance(c) < 0.5;
            if (!pattern.isNull()) {
                QImage tinted = pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter t(&tinted);
                t.setCompositionMode(QPainter::CompositionMode_SourceIn);
                t.fillRect(tinted.rect(), darkCell ? Qt::white : Qt::black);
                t.end();
                p.setOpacity(darkCell ? 0.08 : 0.14);
                p.drawImage(cell.topLeft(), tinted);
                p.setOpacity(1);
            }
        } else {
            const theme::ChatGradient &g = theme::chatBackgroundGradients()[size_t(i - 10)];
            QLinearGradient fill(cell.topLeft(), cell.bottomRight());
            for (int s = 0; s < g.colors.size(); ++s)
                fill.setColorAt(double(s) / (g.colors.size() - 1), QColor::fromRgba(g.colors[s]));
            p.fillRect(cell, fill);
        }
        p.restore();
        if (i == selected) {
            p.setPen(QPen(accent, 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 10, 10);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            const QRectF badge(cell.center().x() - 11, cell.center().y() - 11, 22, 22);
            p.drawEllipse(badge);
            LineIcons::paint(p, LineIcon::check, badge.adjusted(4, 4, -4, -4), Qt::white);
        }
    }
    const QRect solid = solidButtonRect();
    const QRect album(16, solid.top(), solid.width(), solid.height());
    const i18n::AppLocalizations texts = i18n::currentTexts();
    const std::tuple<QRect, QString, LineIcon> buttons[] = {
        {album, texts.get(u"gallery"), LineIcon::photoLibrary},
        {solid, texts.get(u"solid_background"), LineIcon::brokenImage}};
    for (const auto &[box, label, icon] : buttons) {
        p.setPen(Qt::NoPen);
        p.setBrush(_dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xF2, 0xF2, 0xF7));
        p.drawRoundedRect(QRectF(box), 12, 12);
        LineIcons::paint(p, icon,
                         QRectF(box.left() + 16, box.center().y() - 11, 22, 22), accent);
        p.setFont(theme::appFont(15));
        p.setPen(text);
        p.drawText(QRectF(box).adjusted(46, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

} // namespace lirune
