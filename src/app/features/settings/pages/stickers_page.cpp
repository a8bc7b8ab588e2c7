#include "features/settings/pages/stickers_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "features/settings/widgets/recent_emoji_grid.h"
#include "features/settings/widgets/settings_icons.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

namespace {

const QString kStickersRecentKey = QStringLiteral("recent_emojis");
const QString kStickersSuggestionsKey = QStringLiteral("emoji_suggestions");

// The card announcing sticker packs: a large smiley and "贴纸包即将上线".
class StickerPacksNotice final : public QWidget {
public:
    explicit StickerPacksNotice(QWidget *parent) : QWidget(parent) { setFixedHeight(140); }
    QString text;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor grey(0x8E, 0x8E, 0x93);
        paintSettingsIcon(p, SettingsIcon::smiley, QRectF((width() - 56) / 2.0, 24, 56, 56), grey);
        p.setPen(grey);
        p.setFont(theme::appFont(15));
        p.drawText(QRectF(0, 92, width(), 28), Qt::AlignCenter, text);
    }
};

} // namespace

const QStringList &StickersPage::defaultRecent() {
    static const QStringList list{QStringLiteral("👋"), QStringLiteral("😂"), QStringLiteral("❤️"), QStringLiteral("😎"),
                                  QStringLiteral("🤔"), QStringLiteral("👍"), QStringLiteral("🔥"), QStringLiteral("🎉"),
                                  QStringLiteral("😍"), QStringLiteral("✨"), QStringLiteral("👏"), QStringLiteral("🙏")};
    return list;
}

StickersPage::StickersPage(AppContainer &container, bool isDesktop, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stickersPage"));
    auto *texts = i18n::LiveTexts::of(this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, i18n::currentTexts().get(u"stickers_emoji"), &bar);
    QWidget *inner = col->parentWidget();
    if (bar) texts->bind(bar, QStringLiteral("stickers_emoji"), [bar](const QString &t) { bar->setTitle(t); });

    // Upper-cased like every section title, also after a change to English.
    QLabel *recentTitle = makeSettingsSectionTitle(*texts, QStringLiteral("recently_used"), inner);
    recentTitle->setObjectName(QStringLiteral("stickersRecentTitle"));
    col->addWidget(recentTitle);
    auto *recentCard = new SettingsCard(inner);
    _grid = new RecentEmojiGrid(recentCard);
    _grid->onTapped = [this](const QString &emoji) { _onEmojiTap(emoji); };
    recentCard->addRow(_grid);
    col->addWidget(recentCard);

    col->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("sticker_packs"), inner));
    auto *packs = new SettingsCard(inner);
    auto *notice = new StickerPacksNotice(packs);
    notice->setObjectName(QStringLiteral("stickerPacksNotice"));
    texts->bind(notice, QStringLiteral("sticker_packs_coming_soon"), [notice](const QString &t) {
        notice->text = t;
        notice->update();
    });
    packs->addRow(notice);
    col->addWidget(packs);

    col->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("settings"), inner));
    auto *settingsCard = new SettingsCard(inner);
    _switch = new SettingsSwitchRow(settingsCard);
    _switch->setObjectName(QStringLiteral("emojiSuggestionsRow"));
    texts->bindTo(_switch, QStringLiteral("sticker_page_emoji_suggestions"), &SettingsSwitchRow::setTitle);
    _switch->onChanged = [this](bool on) { _setSuggestions(on); };
    settingsCard->addRow(_switch);
    col->addWidget(settingsCard);
    col->addStretch(1);

    _loadSettings();
}

void StickersPage::_loadSettings() {
    const Preferences &prefs = Preferences::instance();
    _recent = prefs.getStringList(kStickersRecentKey).value_or(defaultRecent());
    _suggestions = prefs.getBool(kStickersSuggestionsKey).value_or(true);
    _grid->setEmojis(_recent);
    _switch->setValue(_suggestions);
}

void StickersPage::_saveSettings() {
    Preferences &prefs = Preferences::instance();
    prefs.setStringList(kStickersRecentKey, _recent);
    prefs.setBool(kStickersSuggestionsKey, _suggestions);
}

void StickersPage::_onEmojiTap(const QString &emoji) {
    HapticFeedback::selection();
    _recent.removeAll(emoji);
    _recent.prepend(emoji);
    if (_recent.size() > kMaxRecent) _recent = _recent.mid(0, kMaxRecent);
    _grid->setEmojis(_recent);
    _saveSettings();
}

void StickersPage::_setSuggestions(bool on) {
    _suggestions = on;
    _switch->setValue(on);
    _saveSettings();
}

} // namespace lirune
