#include "features/settings/pages/chat_settings_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/log/log.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/theme/chat_background.h"
#include "core/ui/modal_route.h"
#include "features/settings/providers/message_settings_notifier.h"
#include "features/settings/widgets/background_picker_sheet.h"
#include "features/settings/widgets/bubble_color_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/providers/bubble_color_notifier.h"
#include "shared/widgets/page_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

namespace lirune {

namespace {


// A row with a title, a grey text, a painted sample at the right and a
// chevron; a tap runs its action.
class ChatLookRow final : public QWidget {
public:
    std::function<void()> onTap;
    std::function<void(QPainter &, const QRectF &)> paintSample;
    QString title, detail;
    void setTitle(const QString &text) {
        title = text;
        update();
    }
    void setDetail(const QString &text) {
        detail = text;
        update();
    }
    explicit ChatLookRow(QWidget *parent) : QWidget(parent) {
        setFixedHeight(52);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
    void paintEvent(QPaintEvent *) override {
        const bool dark = theme::AppTheme::isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor grey = dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 110);
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 34, (height() - 18) / 2.0, 18, 18), grey);
        const QRectF sample(width() - 34 - 8 - 48, (height() - 24) / 2.0, 48, 24);
        if (paintSample) paintSample(p, sample);
        p.setFont(theme::appFont(14));
        p.setPen(grey);
        const QFontMetricsF fm(p.font());
        const double dw = fm.horizontalAdvance(detail);
        p.drawText(QRectF(sample.left() - 8 - dw, 0, dw, height()), Qt::AlignRight | Qt::AlignVCenter, detail);
        p.setFont(theme::appFont(15));
        p.setPen(dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222));
        p.drawText(QRectF(16, 0, sample.left() - 24 - dw, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
};

} // namespace

ChatSettingsPage::ChatSettingsPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("chatSettingsPage"));
    _messages = container.read(messageSettingsProvider);
    _bubbles = container.read(bubbleColorProvider);
    _background = container.read(theme::chatBackgroundProvider);
    auto *texts = i18n::LiveTexts::of(this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    if (bar) texts->bindTo(bar, QStringLiteral("chat_settings"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();

    // A switch titled with the text of `key`, subtitled with that of `subtitleKey` (if any).
    const auto addSwitch = [this, texts](SettingsCard *card, const QString &key, const QString &subtitleKey,
                                         std::function<void(bool)> apply) {
        auto *row = new SettingsSwitchRow(card);
        row->setObjectName(QStringLiteral("chatSettingsSwitch_") + key);
        texts->bindTo(row, key, &SettingsSwitchRow::setTitle);
        if (!subtitleKey.isEmpty()) texts->bindTo(row, subtitleKey, &SettingsSwitchRow::setSubtitle);
        row->onChanged = std::move(apply);
        card->addRow(row);
        _switches.insert(key, row);
    };
    auto messages = _messages;

    col->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("messages"), inner));
    auto *messageCard = new SettingsCard(inner);
    addSwitch(messageCard, QStringLiteral("message_preview"), QStringLiteral("show_message_in_notification"),
              [messages](bool on) { messages->setShowPreview(on); });
    addSwitch(messageCard, QStringLiteral("link_preview"), QStringLiteral("show_link_preview_in_message"),
              [messages](bool on) { messages->setShowLinkPreview(on); });
    col->addWidget(messageCard);
    col->addSpacing(16);

    col->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("appearance"), inner));
    auto *look = new SettingsCard(inner);
    auto *bgRow = new ChatLookRow(look);
    bgRow->setObjectName(QStringLiteral("chatSettingsBackgroundRow"));
    texts->bind(bgRow, QStringLiteral("chat_background"), [bgRow](const QString &t) { bgRow->setTitle(t); });
    texts->bind(bgRow, QStringLiteral("custom_chat_background"), [bgRow](const QString &t) { bgRow->setDetail(t); });
    auto background = _background;
    bgRow->paintSample = [background](QPainter &p, const QRectF &box) {
        const theme::ChatBackground &bg = background->state();
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        p.fillPath(path, QColor::fromRgba(bg.color.value_or(0xFFE8D5E0)));
        if (bg.gradient && !bg.gradient->colors.isEmpty()) {
            QLinearGradient g(box.topLeft(), box.bottomRight());
            for (int i = 0; i < bg.gradient->colors.size(); ++i)
                g.setColorAt(bg.gradient->colors.size() == 1 ? 0 : double(i) / (bg.gradient->colors.size() - 1),
                             QColor::fromRgba(bg.gradient->colors[i]));
            p.fillPath(path, g);
        }
    };
    bgRow->onTap = [this] {
        LOG_LINE("ChatSettings", QStringLiteral("点击聊天背景"));
        _showBackgroundPicker();
    };
    look->addRow(bgRow);
    _backgroundRow = bgRow;
    auto *bubbleRow = new ChatLookRow(look);
    bubbleRow->setObjectName(QStringLiteral("chatSettingsBubbleRow"));
    texts->bind(bubbleRow, QStringLiteral("bubble_color"), [bubbleRow](const QString &t) { bubbleRow->setTitle(t); });
    texts->bind(bubbleRow, QStringLiteral("default"), [bubbleRow](const QString &t) { bubbleRow->setDetail(t); });
    auto bubbles = _bubbles;
    bubbleRow->paintSample = [bubbles](QPainter &p, const QRectF &box) {
        const BubbleColors &c = bubbles->state();
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(QColor::fromRgba(c.incoming));
        p.drawEllipse(QRectF(box.right() - 44, box.top() + 2, 20, 20));
        p.setBrush(QColor::fromRgba(c.outgoing));
        p.drawEllipse(QRectF(box.right() - 20, box.top() + 2, 20, 20));
    };
    bubbleRow->onTap = [this] {
        LOG_LINE("ChatSettings", QStringLiteral("点击气泡颜色"));
        _showBubbleColorPicker();
    };
    look->addRow(bubbleRow);
    _bubbleRow = bubbleRow;
    auto *font = new QWidget(look);
    font->setObjectName(QStringLiteral("chatSettingsFontSize"));
    auto *fontCol = new QVBoxLayout(font);
    fontCol->setContentsMargins(16, 10, 16, 10);
    auto *fontLabel = new QLabel(font);
    texts->bindTo(fontLabel, QStringLiteral("font_size"), &QLabel::setText);
    fontLabel->setFont(theme::appFont(15));
    fontCol->addWidget(fontLabel);
    auto *sliderRow = new QHBoxLayout;
    auto *small = new QLabel(font);
    texts->bindTo(small, QStringLiteral("small"), &QLabel::setText);
    small->setFont(theme::appFont(12));
    auto *large = new QLabel(font);
    texts->bindTo(large, QStringLiteral("large"), &QLabel::setText);
    large->setFont(theme::appFont(20));
    _slider = new QSlider(Qt::Horizontal, font);
    _slider->setObjectName(QStringLiteral("chatSettingsFontSlider"));
    _slider->setRange(0, 6); // 12 to 24 in steps of 2
    _slider->setPageStep(1);
    sliderRow->addWidget(small);
    sliderRow->addWidget(_slider, 1);
    sliderRow->addWidget(large);
    fontCol->addLayout(sliderRow);
    connect(_slider, &QSlider::valueChanged, this, [messages](int step) {
        const double size = 12.0 + 2.0 * step;
        if (messages->state().fontSize != size) messages->setFontSize(size);
    });
    look->addRow(font);
    col->addWidget(look);
    col->addSpacing(16);

    col->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("media"), inner));
    auto *media = new SettingsCard(inner);
    addSwitch(media, QStringLiteral("auto_download_images"), QString(),
              [messages](bool on) { messages->setAutoDownloadImages(on); });
    addSwitch(media, QStringLiteral("auto_download_videos"), QString(),
              [messages](bool on) { messages->setAutoDownloadVideos(on); });
    addSwitch(media, QStringLiteral("auto_play_gif"), QString(), [messages](bool on) { messages->setAutoPlayGif(on); });
    // The Simplified Chinese title is written without the table's space.
    SettingsSwitchRow *gif = _switches.value(QStringLiteral("auto_play_gif"));
    texts->bind(gif, QStringLiteral("auto_play_gif"), [gif, texts](const QString &t) {
        const bool simplified = i18n::currentTexts().language().value() == i18n::AppLanguage::zhCN;
        gif->setTitle(simplified ? QStringLiteral("自动播放GIF") : t);
    });
    col->addWidget(media);
    col->addStretch(1);

    connect(_messages.get(), &MessageSettingsNotifier::stateChanged, this, [this] { refresh(); });
    connect(_bubbles.get(), &BubbleColorNotifier::stateChanged, this, [this] { refresh(); });
    connect(_background.get(), &theme::ChatBackgroundNotifier::stateChanged, this, [this] { refresh(); });
    refresh();
}

ChatSettingsPage::~ChatSettingsPage() = default;

void ChatSettingsPage::refresh() {
    const MessageSettings &m = _messages->state();
    _switches.value(QStringLiteral("message_preview"))->setValue(m.showPreview);
    _switches.value(QStringLiteral("link_preview"))->setValue(m.showLinkPreview);
    _switches.value(QStringLiteral("auto_download_images"))->setValue(m.autoDownloadImages);
    _switches.value(QStringLiteral("auto_download_videos"))->setValue(m.autoDownloadVideos);
    _switches.value(QStringLiteral("auto_play_gif"))->setValue(m.autoPlayGif);
    const int step = std::clamp(int(std::lround((m.fontSize - 12.0) / 2.0)), 0, 6);
    if (_slider->value() != step && !_slider->isSliderDown()) {
        const QSignalBlocker block(_slider);
        _slider->setValue(step);
    }
    _backgroundRow->update();
    _bubbleRow->update();
}

void ChatSettingsPage::_showBackgroundPicker() {
    const int h = window() ? int(window()->height() * 0.85) : 640;
    ui::ModalOptions options;
    options.maxWidth = 640;
    (void)ui::showBottomSheet(this, new BackgroundPickerSheet(_container, theme::AppTheme::isDark(), h), options);
}

void ChatSettingsPage::_showBubbleColorPicker() {
    const int h = window() ? int(window()->height() * 0.7) : 560;
    (void)ui::showBottomSheet(this, new BubbleColorSheet(_container, theme::AppTheme::isDark(), h));
}

} // namespace lirune
