#include "features/settings/widgets/user_profile_card.h"

#include "features/settings/widgets/profile_pattern.h"

#include "core/async/lifetime.h"
#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"
#include "features/settings/settings_texts.h"
#include "features/settings/widgets/settings_icons.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_palette.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/line_icons.h"

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {

constexpr int kProfileCardTopRow = 16;
constexpr int kProfileCardButton = 36;

void paintGlassCircle(QPainter &p, const QRectF &r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 56));
    p.drawEllipse(r);
}

// The sheet's head: the title and, when there is a status, "清除".
class EmojiStatusSheet final : public QWidget {
public:
    EmojiStatusSheet(bool hasStatus, const i18n::AppLocalizations &texts, QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("emojiStatusSheet"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 8, 0, 0);
        col->setSpacing(0);
        auto *handle = new QWidget(this);
        handle->setFixedSize(36, 4);
        handle->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.4); border-radius: 2px;"));
        col->addWidget(handle, 0, Qt::AlignHCenter);
        auto *head = new QHBoxLayout();
        head->setContentsMargins(20, 12, 12, 8);
        auto *title = new QLabel(texts.get(u"set_emoji_status"), this);
        title->setTextFormat(Qt::PlainText);
        title->setFont(theme::appFont(17, QFont::DemiBold));
        head->addWidget(title, 1);
        if (hasStatus) {
            clear = new QPushButton(texts.get(u"clear_action"), this);
            clear->setObjectName(QStringLiteral("emojiStatusClear"));
            clear->setFlat(true);
            clear->setCursor(Qt::PointingHandCursor);
            clear->setStyleSheet(QStringLiteral("QPushButton { color: #FF3B30; border: none; padding: 6px 8px; }"));
            head->addWidget(clear);
        }
        col->addLayout(head);
        picker = new PanelEmojiPicker(this);
        col->addWidget(picker, 1);
    }
    QPushButton *clear = nullptr;
    PanelEmojiPicker *picker = nullptr;
};

} // namespace

QCoro::Task<void> updateEmojiStatus(AppContainer &container, QString emoji) {
    auto api = container.read(apiClientProvider);
    auto auth = container.read(authServiceProvider);
    Json body = Json::object();
    body["emoji_avatar"] = toStd(emoji);
    const ApiResponse<Json> answer = co_await api->put(QStringLiteral("/user/me"), body);
    if (answer.code != 0) co_return;
    co_await auth->getCurrentUser();
}

UserProfileCard::UserProfileCard(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop), _auth(container.read(authServiceProvider)) {
    setObjectName(QStringLiteral("userProfileCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(isDesktop ? 232 : 280);
    _avatar = new AvatarWidget(AvatarSpec{}, this);
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_auth.get(), &AuthService::stateChanged, this, [this] { refresh(); });
    connect(container.read(i18n::languageProvider).get(), &i18n::LanguageNotifier::stateChanged, this,
            [this] { refresh(); });
    refresh();
}

int UserProfileCard::avatarSize() const { return _desktop ? 72 : 90; }
int UserProfileCard::avatarTop() const { return kProfileCardTopRow + 12; }

QRectF UserProfileCard::qrButtonRect() const { return {16, double(kProfileCardTopRow), kProfileCardButton, kProfileCardButton}; }

QRectF UserProfileCard::editPillRect() const {
    const QFontMetricsF fm(theme::appFont(14, QFont::Medium));
    const double w = fm.horizontalAdvance(_edit) + 28;
    return {width() - 16 - w, double(kProfileCardTopRow + 3), w, 30};
}

QRectF UserProfileCard::nameRect() const {
    return {16, double(avatarTop() + avatarSize() + 14), double(width() - 32), 28};
}

// The status (or the smiley square) right after the centred name.
QRectF UserProfileCard::emojiRect() const {
    const QFont nameFont = theme::appFont(_desktop ? 20 : 22, QFont::Bold);
    const QRectF name = nameRect();
    const double nameWidth = std::min(QFontMetricsF(nameFont).horizontalAdvance(_name), name.width() - 40);
    const double total = nameWidth + 6 + 24;
    const double left = name.center().x() - total / 2 + nameWidth + 6;
    return {left, name.center().y() - 12, 24, 24};
}

void UserProfileCard::refresh() {
    const std::optional<User> &user = _auth->state().user;
    _name = settings_texts::displayName(user, i18n::currentTexts().language());
    const i18n::AppLanguage language = _container.read(i18n::languageProvider)->state();
    _second = settings_texts::profileSecondLine(user, language);
    _edit = i18n::AppLocalizations(language).get(u"edit");
    _emoji = user ? user->emojiAvatar.value_or(QString()) : QString();
    _style = user ? user->nicknameColor.value_or(QString()) : QString();
    AvatarSpec spec;
    spec.name = _name;
    spec.imageUrl = user ? user->avatar.value_or(QString()) : QString();
    if (user) spec.colorId = !user->uuid.isEmpty() ? user->uuid : user->id;
    spec.nicknameColor = _style;
    spec.size = avatarSize();
    _avatar->setSpec(spec);
    resizeEvent(nullptr);
    update();
}

void UserProfileCard::resizeEvent(QResizeEvent *) { _avatar->move((width() - avatarSize()) / 2, avatarTop()); }

void UserProfileCard::openProfile() {
    if (_desktop) desktop::openPanel(_container, {DesktopPanelType::settingsProfile, QStringLiteral("profile")});
}

void UserProfileCard::openQrCode() {
    if (_desktop) desktop::openPanel(_container, {DesktopPanelType::settingsQrCode, QStringLiteral("qrcode")});
}

void UserProfileCard::showEmojiStatusPicker() {
    const bool hasStatus = _auth->state().user && !_auth->state().user->emojiAvatar.value_or(QString()).isEmpty();
    auto *sheet = new EmojiStatusSheet(hasStatus, i18n::AppLocalizations(_container.read(i18n::languageProvider)->state()));
    const int h = window() ? window()->height() / 2 : 400;
    sheet->setFixedHeight(std::max(240, h));
    AppContainer *c = &_container;
    sheet->picker->onSelected = [c, sheet](const QString &emoji, bool) {
        ui::ModalRoute::closeFrom(sheet);
        (void)updateEmojiStatus(*c, emoji);
    };
    if (sheet->clear) {
        QObject::connect(sheet->clear, &QPushButton::clicked, sheet, [c, sheet] {
            ui::ModalRoute::closeFrom(sheet);
            (void)updateEmojiStatus(*c, QString());
        });
    }
    (void)ui::showBottomSheet(this, sheet);
}

void UserProfileCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const QPointF at = event->position();
    if (qrButtonRect().contains(at)) openQrCode();
    else if (emojiRect().contains(at)) showEmojiStatusPicker();
    else openProfile(); // the "编辑" pill and the rest of the card
}

void UserProfileCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(card, 16, 16);
    p.setClipPath(clip);
    const AvatarGradient g = AvatarPalette::profileBackground(_style);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0, g.first);
    fill.setColorAt(1, g.second);
    p.fillRect(card, fill);
    const QImage pattern = profilePatternImage(size());
    if (!pattern.isNull()) p.drawImage(0, 0, pattern);

    // The QR button and the "编辑" pill.
    const QRectF qr = qrButtonRect();
    paintGlassCircle(p, qr);
    paintSettingsIcon(p, SettingsIcon::qrCode, qr.adjusted(9, 9, -9, -9), Qt::white);
    const QRectF pill = editPillRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 56));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(theme::appFont(14, QFont::Medium));
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, _edit);

    // The name in the user's name colour, then the emoji status.
    const QFont nameFont = theme::appFont(_desktop ? 20 : 22, QFont::Bold);
    const QRectF name = nameRect();
    const QRectF emoji = emojiRect();
    const QFontMetricsF fm(nameFont);
    const double shownWidth = std::min(fm.horizontalAdvance(_name), name.width() - 40);
    p.setFont(nameFont);
    p.setPen(AvatarPalette::nameColor(_style).value_or(QColor(Qt::white)));
    p.drawText(QRectF(emoji.left() - 6 - shownWidth, name.top(), shownWidth, name.height()),
               Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(_name, Qt::ElideRight, shownWidth));
    if (!_emoji.isEmpty()) {
        p.setFont(theme::appFont(20));
        p.drawText(emoji.adjusted(-4, -4, 4, 4), Qt::AlignCenter, _emoji);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 56));
        p.drawRoundedRect(emoji, 6, 6);
        paintSettingsIcon(p, SettingsIcon::smiley, emoji.adjusted(4, 4, -4, -4), Qt::white);
    }

    const QFont secondFont = theme::appFont(14);
    p.setFont(secondFont);
    p.setPen(QColor(255, 255, 255, 210));
    const QRectF second(16, name.bottom() + 6, width() - 32, 22);
    p.drawText(second, Qt::AlignCenter, QFontMetricsF(secondFont).elidedText(_second, Qt::ElideRight, second.width()));
}

} // namespace lirune
