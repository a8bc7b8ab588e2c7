// Sharing the shown user: the share text on the clipboard, or a contact-card
// message sent straight to the server in the private chat with a friend.
#include "core/i18n/current_texts.h"
#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/profile/pages/user_profile_page.h"
#include "features/profile/widgets/friend_selector_sheet.h"
#include "features/profile/widgets/profile_icons.h"
#include "shared/widgets/avatar_widget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {

// Green goes with the messages of success, red with those of failure.
const QColor kShareGreen(0x34, 0xA8, 0x53);
const QColor kShareRed(0xE5, 0x39, 0x35);

// A rounded card in the sheet colour.
class ShareCard final : public QWidget {
public:
    explicit ShareCard(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    // The theme is read at each paint, so a card repainted after a switch between light and dark
    // takes the new colour. Nothing is painted outside the rounded path, which leaves the corners
    // to whatever lies behind.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(path, theme::AppTheme::isDark() ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
    }
};

QPushButton *shareButton(const QString &objectName, const QString &text, ProfileIconPainter icon, const QColor &fg,
                         const QColor &bg, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    icon(p, QRectF(0, 0, 40, 40), fg);
    // The painter has to let go of the pixmap before the icon copies it.
    p.end();
    b->setIcon(QIcon(pm));
    b->setFont(theme::appFont(16, QFont::Medium));
    // The background is written with its alpha, so (128, 128, 128, 36) becomes #24808080; the text
    // colour is written without one.
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:12px;}")
                         .arg(fg.name(), bg.name(QColor::HexArgb)));
    return b;
}

// A missing value becomes an empty string, so the card keeps the same keys whatever is known of
// the user.
std::string shareUtf8(const std::optional<QString> &v) { return v ? v->toStdString() : std::string(); }

} // namespace

QString UserProfilePage::shareText() const {
    const QString handle = _state.username && !_state.username->isEmpty() ? QStringLiteral("@") + *_state.username
                                                                          : QString();
    const QString bio = _state.bio.value_or(QString());
    // Trimming drops the line ends left by missing parts: name Ann, user name ann and no bio give
    // "Ann\n@ann". A missing user name before a bio still leaves an empty line between name and
    // bio.
    return (displayName() + QLatin1Char('\n') + handle + QLatin1Char('\n') + bio + QLatin1Char('\n')).trimmed();
}

// Values from the loaded profile win over those the page was opened with, so a card made before
// loading ends still carries the id and whatever name and avatar the page was given.
Json UserProfilePage::contactCard() const {
    Json card = Json::object();
    card["user_id"] = _state.loadedUserId.value_or(_userId).toStdString();
    card["nickname"] = _nameOr(QStringLiteral("用户")).toStdString(); // sent: one value in every language
    card["username"] = shareUtf8(_state.username);
    card["avatar"] = _state.avatar ? _state.avatar->toStdString() : shareUtf8(_avatar);
    card["bio"] = shareUtf8(_state.bio);
    card["nickname_color"] = shareUtf8(_state.nicknameColor);
    card["emoji_avatar"] = shareUtf8(_state.emojiAvatar);
    return card;
}

void UserProfilePage::shareContact() {
    // The button handlers outlive this call and may run when the page is gone, so they reach it
    // only through this guarded pointer.
    QPointer<UserProfilePage> self(this);
    auto *sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("shareContactSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto *card = new ShareCard(sheet);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(12);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    auto *caption = new QLabel(texts.get(u"share_contact"), card);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(theme::appFont(17, QFont::DemiBold));
    inner->addWidget(caption);
    auto *preview = new QWidget(card);
    auto *row = new QHBoxLayout(preview);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    AvatarSpec spec;
    spec.name = displayName();
    spec.imageUrl = _state.avatar ? *_state.avatar : _avatar.value_or(QString());
    spec.colorId = _userId;
    spec.size = 48;
    row->addWidget(new AvatarWidget(spec, preview));
    auto *names = new QVBoxLayout();
    auto *name = new QLabel(displayName(), preview);
    // Plain text keeps a name that contains markup from being rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(theme::appFont(16, QFont::DemiBold));
    names->addWidget(name);
    if (_state.username && !_state.username->isEmpty()) {
        auto *handle = new QLabel(QStringLiteral("@") + *_state.username, preview);
        handle->setTextFormat(Qt::PlainText);
        handle->setStyleSheet(QStringLiteral("color:#8E8E93;"));
        names->addWidget(handle);
    }
    row->addLayout(names, 1);
    inner->addWidget(preview);
    const QColor accent = QColor::fromRgba(theme::kAccent);
    auto *copy = shareButton(QStringLiteral("shareCopyButton"), texts.get(u"copy_contact_info"), profileCopyIcon(),
                             theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(0x22, 0x22, 0x22),
                             QColor(128, 128, 128, 36), card);
    // The sheet is the context object, so the connection ends with it. The text is put together at
    // the click, not when the sheet opens, and so includes profile data that arrived in between.
    QObject::connect(copy, &QPushButton::clicked, sheet, [self, sheet] {
        ui::ModalRoute::closeFrom(sheet);
        if (!self) return;
        QGuiApplication::clipboard()->setText(self->shareText());
        self->_showMessage(i18n::currentTexts().get(u"contact_info_copied"), kShareGreen);
    });
    inner->addWidget(copy);
    auto *send = shareButton(QStringLiteral("shareSendButton"), texts.get(u"send_card_to_friend"),
                             profileIcon(LineIcon::send), QColor(Qt::white), accent, card);
    // This sheet closes first because sendContactCard opens another one, the friend selector, over
    // the page.
    QObject::connect(send, &QPushButton::clicked, sheet, [self, sheet] {
        ui::ModalRoute::closeFrom(sheet);
        if (self) self->sendContactCard();
    });
    inner->addWidget(send);
    column->addWidget(card);

    auto *cancelCard = new ShareCard(sheet);
    auto *cancelColumn = new QVBoxLayout(cancelCard);
    cancelColumn->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new QPushButton(texts.get(u"cancel"), cancelCard);
    cancel->setObjectName(QStringLiteral("shareCancelButton"));
    cancel->setFixedHeight(52);
    cancel->setFlat(true);
    cancel->setFont(theme::appFont(17, QFont::DemiBold));
    cancel->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;}").arg(accent.name()));
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { ui::ModalRoute::closeFrom(sheet); });
    cancelColumn->addWidget(cancel);
    column->addWidget(cancelCard);

    // The two cards paint their own backgrounds, so the sheet around them is asked to be
    // transparent and the gap between them stays open.
    ui::ModalOptions options;
    options.transparentSheet = true;
    (void)ui::showBottomSheet(this, sheet, options);
}

void UserProfilePage::sendContactCard() {
    if (!_container) return;
    QPointer<UserProfilePage> self(this);
    // The callback is needed to construct the selector, before there is a pointer to capture. Both
    // share this holder, which is filled right after construction and turns null if the selector
    // is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    // A choice closes the sheet, then sends.
    auto *selector = new FriendSelectorSheet(*_container, [self, holder](QString id, QString name) {
        if (*holder) ui::ModalRoute::closeFrom(*holder);
        // Dropping the task does not stop the sending: a QCoro task starts at once and runs on
        // without its handle.
        if (self) (void)self->sendCardTo(std::move(id), std::move(name));
    });
    *holder = selector;
    // The selector takes 70% of the window height, rounded down: 630 for a window of 900.
    selector->setFixedHeight(int(window()->height() * 0.7));
    (void)ui::showBottomSheet(this, selector);
}

// Sends the card in two requests: the first creates the chat with the friend and yields its uuid,
// the second posts the card there. The strings are taken by value because the coroutine goes on
// after its caller has returned.
QCoro::Task<void> UserProfilePage::sendCardTo(QString friendId, QString friendName) {
    if (!_container) co_return;
    QPointer<UserProfilePage> self(this);
    auto api = _container->read(apiClientProvider);
    // Name and card are read before the first co_await, while the page surely exists. After it,
    // members may be used only once self has been checked.
    const QString name = displayName();
    const Json card = contactCard();
    try {
        Json create = Json::object();
        create["type"] = 1;
        create["member_ids"] = Json::array({friendId.toStdString()});
        auto request = api->post(QStringLiteral("/chat/create"), create);
        const ApiResponse<Json> chat = co_await request;
        // The friend was chosen: the card goes out even when the page has
        // closed meanwhile; only the messages need the page.
        const Json *uuid = nullptr;
        // The pointer looks into chat.data, so chat must stay alive and unchanged until the id is
        // copied into the body below.
        if (chat.code == 0 && chat.data && chat.data->is_object()) {
            const auto it = chat.data->find("uuid");
            if (it != chat.data->end() && it->is_string()) uuid = &*it;
        }
        // This covers a refused request as well as a successful one without a string uuid. The
        // server's message is shown, except that code 0 with an empty message gives the general
        // retry text.
        if (!uuid) {
            if (self)
                self->_showMessage(chat.code == 0 && chat.message.isEmpty() ? i18n::currentTexts().get(u"send_failed_retry") : chat.message,
                                   kShareRed);
            co_return;
        }
        Json body = Json::object();
        body["chat_id"] = *uuid;
        body["type"] = 10;
        // The card is nested one level down, as {"contact": {...}}.
        body["content"] = Json{{"contact", card}};
        auto sending = api->post(QStringLiteral("/message/send"), body);
        const ApiResponse<Json> sent = co_await sending;
        if (!self) co_return;
        // Both names go into one arg call, which replaces the markers in a single pass; with
        // chained calls, a "%2" inside the first name would be replaced too.
        if (sent.code == 0)
            self->_showMessage(i18n::currentTexts().get(u"card_sent").arg(name, friendName), kShareGreen);
        else
            self->_showMessage(sent.message, kShareRed);
    } catch (const std::exception &e) {
        // An exception from either request ends here. Its details go to the log alone, and the
        // user sees the general retry text.
        LOG_LINE("UserProfile", QStringLiteral("Send contact card error: ") + QString::fromUtf8(e.what()));
        if (self) self->_showMessage(i18n::currentTexts().get(u"send_failed_retry"), kShareRed);
    }
}

} // namespace lirune
