/*
 * Lets the user pick a profile background and a nickname colour, previews them at once and sends
 * them to the server on saving. Both picks live in _picks, which is read from the user's
 * nicknameColor when the page is built and written back as one string. A tap changes _picks and
 * runs refresh, which updates the preview and both grids; nothing is sent before save. A
 * successful save fetches the user again and leaves the page, while a failed one shows the error
 * and keeps the picks.
 */
#include "features/settings/pages/personalization_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "features/settings/widgets/style_swatch_grid.h"
#include "shared/widgets/avatar_palette.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace lirune {

namespace {

// A swatch's position is the number kept in _picks.background, so this list must follow the order
// of the presets.
QList<StyleSwatchGrid::Swatch> personalizationBackgrounds() {
    QList<StyleSwatchGrid::Swatch> out;
    for (const auto &preset : AvatarPalette::backgroundPresets)
        out.push_back({QColor::fromRgba(preset[0]), QColor::fromRgba(preset[1])});
    return out;
}

// Gives the same colour twice, because a swatch takes two; this way one grid type serves both the
// backgrounds and the plain colours.
QList<StyleSwatchGrid::Swatch> personalizationNameColors() {
    QList<StyleSwatchGrid::Swatch> out;
    for (const QRgb c : AvatarPalette::nameColors) out.push_back({QColor::fromRgba(c), QColor::fromRgba(c)});
    return out;
}

QLabel *personalizationText(const QString &text, int size, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::appFont(size));
    label->setStyleSheet(style);
    return label;
}

} // namespace

PersonalizationPage::PersonalizationPage(AppContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _auth(container.read(authServiceProvider)) {
    setObjectName(QStringLiteral("personalizationPage"));
    // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    auto *texts = i18n::LiveTexts::of(this);
    const i18n::AppLocalizations l = i18n::currentTexts();
    // The picks come from the user once; a later change elsewhere does not move them.
    const std::optional<User> &user = _auth->state().user;
    // No signed-in user is handled like a user without a stored style: readPicks gets nullopt.
    _picks = user_style::readPicks(user ? user->nicknameColor : std::nullopt);

    PageTopBar *topBar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, false, l.get(u"personalization_settings"), &topBar);
    QWidget *inner = col->parentWidget();
    if (topBar)
        texts->bind(topBar, QStringLiteral("personalization_settings"), [topBar](const QString &t) { topBar->setTitle(t); });
    // A caption of the page whose text follows the language.
    const auto caption = [texts, inner](const char *key, const QString &style) {
        QLabel *label = personalizationText(QString(), 13, style, inner);
        texts->bind(label, QString::fromLatin1(key), [label](const QString &t) { label->setText(t); });
        return label;
    };
    _preview = new PersonalizationPreview(inner);
    _preview->setObjectName(QStringLiteral("personalizationPreview"));
    col->addWidget(_preview);

    const QString title = QStringLiteral("color: #8E8E93; padding: 12px 16px 0 16px;");
    const QString hint = QStringLiteral("color: #8E8E93; padding: 0 16px 4px 16px;");
    col->addWidget(caption("profile_background", title));
    auto *bgCard = new SettingsCard(inner);
    _backgrounds = new StyleSwatchGrid(personalizationBackgrounds(), bgCard);
    _backgrounds->setObjectName(QStringLiteral("personalizationBackgrounds"));
    _backgrounds->onPicked = [this](int i) { pickBackground(i); };
    bgCard->addRow(_backgrounds);
    col->addWidget(bgCard);
    col->addWidget(caption("profile_background_hint", hint));

    col->addWidget(caption("nickname_color", title));
    auto *nameCard = new SettingsCard(inner);
    _nameColors = new StyleSwatchGrid(personalizationNameColors(), nameCard);
    _nameColors->setObjectName(QStringLiteral("personalizationNameColors"));
    _nameColors->onPicked = [this](int i) { pickNameColor(i); };
    nameCard->addRow(_nameColors);
    col->addWidget(nameCard);
    col->addWidget(caption("nickname_color_hint", hint));
    col->addStretch(1);

    // The bar under the scrolling column.
    auto *bar = new QWidget(this);
    auto *barRow = new QVBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 16);
    _save = new QPushButton(bar);
    texts->bind(_save, QStringLiteral("save"), [this](const QString &t) {
        // During a save the text is empty to make room for the ring, so a language change must not
        // put it back. setSaving(false) then fetches the word in the language of that moment.
        if (!_saving) _save->setText(t);
    });
    _save->setObjectName(QStringLiteral("personalizationSave"));
    _save->setCursor(Qt::PointingHandCursor);
    _save->setFixedHeight(48);
    _save->setFont(theme::appFont(16, QFont::DemiBold));
    _save->setStyleSheet(QStringLiteral("QPushButton { background: #1E9AFE; color: white; border: none; "
                                        "border-radius: 12px; } QPushButton:disabled { background: #9CCFFB; }"));
    // A child of the button, so it is drawn on top of it; setSaving moves it into place and shows
    // it.
    _ring = new ProgressRing(20, Qt::white, 2, _save);
    _ring->hide();
    barRow->addWidget(_save);
    // Goes into the page's own layout and not into the column, so the button stays in view while
    // the column scrolls. The cast is unchecked and relies on the frame having given the page a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
    QObject::connect(_save, &QPushButton::clicked, this, [this] { (void)save(); });

    // A changed user updates the name and avatar in the preview, but leaves _picks alone.
    QObject::connect(_auth.get(), &AuthService::stateChanged, this, [this] { refresh(); });
    texts->onChange([this] { refresh(); });
    refresh();
}

PersonalizationPage::~PersonalizationPage() = default;

// Brings the preview and both grids in line with the user, the language and _picks; whatever
// changes one of these calls it afterwards.
void PersonalizationPage::refresh() {
    const std::optional<User> &user = _auth->state().user;
    const i18n::AppLocalizations l(_container.read(i18n::languageProvider)->state());
    QString name = l.get(u"user");
    // The first name that is not empty wins: nickname, then username, then the translated word for
    // a user. An empty nickname with the username "anna" shows "anna".
    if (user) name = !user->nickname.isEmpty() ? user->nickname : !user->username.isEmpty() ? user->username : name;
    _preview->setContent(name, user ? user->avatar.value_or(QString()) : QString(), _picks.background,
                         _picks.nameColor);
    _backgrounds->setSelected(_picks.background);
    _nameColors->setSelected(_picks.nameColor);
}

void PersonalizationPage::pickBackground(int index) {
    HapticFeedback::selection();
    // Keeps the index within the presets, so -1 becomes 0 and a number past the end becomes the
    // last one.
    _picks.background = std::clamp(index, 0, user_style::kBackgroundCount - 1);
    refresh();
}

// Changes only the colour; the background picked before stays in _picks and is saved along with
// it.
void PersonalizationPage::pickNameColor(int index) {
    HapticFeedback::selection();
    _picks.nameColor = std::clamp(index, 0, user_style::kNameColorCount - 1);
    refresh();
}

// Moves the flag, the button and the ring together. save must come through here with false on each
// way out that leaves the page in use, or the button stays disabled.
void PersonalizationPage::setSaving(bool saving) {
    _saving = saving;
    _save->setEnabled(!saving);
    _save->setText(saving ? QString() : i18n::AppLocalizations(_container.read(i18n::languageProvider)->state()).get(u"save"));
    // Centred anew each time, because the button's width follows the page: at 340 by 48 the 20
    // pixel ring lands at (160, 14).
    _ring->move((_save->width() - 20) / 2, (_save->height() - 20) / 2);
    _ring->setVisible(saving);
}

QCoro::Task<void> PersonalizationPage::save() {
    // The disabled button already stops a second click; the flag also stops a direct call during a
    // running save.
    if (_saving) co_return;
    setSaving(true);
    QPointer<PersonalizationPage> self(this);
    auto api = _container.read(apiClientProvider);
    // A share of its own keeps the service alive across the waits, even when the page and its
    // member are gone.
    std::shared_ptr<AuthService> auth = _auth;
    // Fixed before the first wait, so a swatch tapped during the request changes the preview but
    // not what is being sent.
    const QString style = user_style::write(_picks);
    QString error;
    try {
        Json body = Json::object();
        body["nickname_color"] = style.toStdString();
        const ApiResponse<Json> r = co_await api->put(QStringLiteral("/user/me"), body);
        // A refusal by the server arrives as a nonzero code and not as an exception, so it is
        // turned into an error text here to join the exceptions at the message below.
        if (r.code != 0) {
            error = QStringLiteral("Exception: ") + r.message;
        } else {
            // The page may already be gone here, so this uses the local `auth` and not the member;
            // `self` is tested before the page is touched again.
            co_await auth->getCurrentUser();
            if (!self) co_return;
            HapticFeedback::medium();
            // Done before the pop, after which the page is not used any more.
            setSaving(false);
            if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
            co_return;
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Only failures get this far, as success has returned above. If the page is gone, there is
    // nowhere to show the message.
    if (!self) co_return;
    ui::MessageBarOptions options;
    options.background = QColor(0xF4, 0x43, 0x36);
    ui::MessageBar::show(this, i18n::AppLocalizations(_container.read(i18n::languageProvider)->state()).get(u"save_failed") + QStringLiteral(": ") + error, options);
    // Enables the button again with the picks unchanged, so the user can try once more.
    setSaving(false);
}

} // namespace lirune
