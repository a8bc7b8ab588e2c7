/*
 * Builds the profile editing form and carries its edits to the account through AuthService. The
 * constructor makes the frame and the body first and connects the state signal after them, because
 * refreshUser writes to labels that buildBody creates. From then on the avatar, the phone and its
 * link follow the service state, while the name, user name and bio fields are filled once and keep
 * what the user types. Edits of the user name go through a UsernameCheck, which schedules a
 * delayed server request, drives the mark beside the field and picks the step a save takes. Saving
 * shares a busy counter with the avatar upload and deletion, so a save does not start while one of
 * them runs.
 */
#include "features/settings/pages/profile_page.h"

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
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "features/settings/pages/personalization_page.h"
#include "features/settings/widgets/my_qr_code_body.h"
#include "features/settings/widgets/settings_icons.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace lirune {

namespace {

// QRgb holds the alpha in its top byte, so 0xFF makes both colours opaque. Red serves the error
// bar and the mark of a taken name, green the mark of a free one.
constexpr QRgb kProfileRed = 0xFFF44336;
constexpr QRgb kProfileGreen = 0xFF4CAF50;

// Looks the language up at each call, so the text belongs to the language of that moment. A caller
// that keeps such a text on screen has to ask again after a language change, as refreshUser does.
i18n::AppLocalizations profileTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

QLabel *profileHint(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Without a fixed format QLabel guesses, and a text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::appFont(13));
    label->setStyleSheet(QStringLiteral("color: #8E8E93; padding: 0 16px 8px 16px;"));
    return label;
}

// One sheet covers both field classes; the text colour is chosen from the theme at the time of the
// call.
QString profileFieldStyle() {
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; border: none; color: %1; }")
        .arg(theme::AppTheme::isDark() ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"));
}

// A small square in the item's colour with a white glyph: the icon of an action row.
class ProfileActionRow final : public QWidget {
public:
    ProfileActionRow(SettingsIcon icon, QRgb color, QString title, QWidget *parent)
        : QWidget(parent), _icon(icon), _color(color), _title(std::move(title)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
    }
    // May stay empty, in which case a tap does nothing.
    std::function<void()> onTap;
    QString title() const { return _title; }
    void setTitle(const QString &title) {
        _title = title;
        // The title is painted by hand rather than held in a child label, so a repaint has to be
        // requested for the new text to show.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With the fixed height of 48 the square starts at y = (48 - 30) / 2 = 9 and covers x 16
        // to 46. The glyph is inset by 6 on each side, which leaves it 18 px.
        const QRectF square(16, (height() - 30) / 2.0, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(_color));
        p.drawRoundedRect(square, 7, 7);
        paintSettingsIcon(p, _icon, square.adjusted(6, 6, -6, -6), Qt::white);
        const QColor text = theme::AppTheme::isDark() ? Qt::white : Qt::black;
        p.setPen(text);
        p.setFont(theme::appFont(16));
        // The text runs from 58 to width - 32 and the chevron starts at width - 30, so a long
        // title is clipped before it reaches the chevron.
        p.drawText(QRectF(58, 0, width() - 90, height()), Qt::AlignVCenter | Qt::AlignLeft, _title);
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 30, (height() - 18) / 2.0, 18, 18),
                         QColor(0xC7, 0xC7, 0xCC));
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The position test lets the user cancel by dragging off the row before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }

private:
    SettingsIcon _icon;
    QRgb _color;
    QString _title;
};

// A flat icon button drawn with a settings glyph (the copy icon).
class ProfileGlyphButton final : public QPushButton {
public:
    // The paintEvent below replaces that of QPushButton, so no button text or pressed look is
    // drawn; the base class supplies the clicks and the keyboard handling. The 20 px glyph at
    // offset 4 is centred in the 28 px button.
    ProfileGlyphButton(SettingsIcon icon, QWidget *parent) : QPushButton(parent), _icon(icon) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paintSettingsIcon(p, _icon, QRectF(4, 4, 20, 20), QColor(0x8E, 0x8E, 0x93));
    }

private:
    SettingsIcon _icon;
};

} // namespace

ProfilePage::ProfilePage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop), _auth(container.read(authServiceProvider)) {
    setObjectName(QStringLiteral("profilePage"));
    _texts = i18n::LiveTexts::of(this);
    const i18n::AppLocalizations l = i18n::currentTexts();
    const std::optional<User> &user = _auth->state().user;
    // Has to come before buildBody, which fills the field from the stored name held here. Without
    // a user the stored name is empty.
    _check = profile_edit::UsernameCheck(user ? user->username : QString());

    // The frame hands its top bar back through the last argument. The code below goes by whether
    // there is a bar, not by isDesktop, to decide where the save button lives.
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, l.get(u"edit_profile"), &_bar);
    if (_bar) {
        _texts->bind(_bar, QStringLiteral("edit_profile"), [bar = _bar](const QString &t) { bar->setTitle(t); });
        _save = new QPushButton(_bar);
        _texts->bind(_save, QStringLiteral("done"), [save = _save](const QString &t) { save->setText(t); });
        _save->setObjectName(QStringLiteral("profileDone"));
        _save->setFlat(true);
        _save->setCursor(Qt::PointingHandCursor);
        _save->setFont(theme::appFont(16, QFont::DemiBold));
        _save->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #1E9AFE; }"));
        _save->setFixedSize(64, 36);
        // A starting place only: the bar does not lay this button out, so eventFilter moves it to
        // the right edge at each resize of the bar.
        _save->move(0, 0);
        _bar->installEventFilter(this);
    } else {
        _save = new QPushButton(col->parentWidget());
        _texts->bind(_save, QStringLiteral("save"), [save = _save](const QString &t) { save->setText(t); });
        _save->setObjectName(QStringLiteral("profileSave"));
        _save->setCursor(Qt::PointingHandCursor);
        _save->setFont(theme::appFont(15, QFont::DemiBold));
        _save->setStyleSheet(QStringLiteral("QPushButton { background: #1E9AFE; color: white; border: none; "
                                            "border-radius: 8px; padding: 8px 20px; }"));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(_save);
        col->addLayout(row);
    }
    // The task is started and not awaited. A second click during a running save is turned away
    // inside _saveProfile, not by disabling the button.
    QObject::connect(_save, &QPushButton::clicked, this, [this] { (void)_saveProfile(); });
    buildBody(col->parentWidget());
    QObject::connect(_auth.get(), &AuthService::stateChanged, this, [this] { refreshUser(); });
    // The phone texts and the fallback name of the avatar are set by refreshUser and not bound to
    // a key, so they need this call to change language.
    _texts->onChange([this] { refreshUser(); });
    // The signal reports later changes, so the first fill has to be made by hand.
    refreshUser();
}

ProfilePage::~ProfilePage() = default;

void ProfilePage::buildBody(QWidget *body) {
    // The cast is unchecked: the body must already carry a QVBoxLayout, as the one from
    // buildSettingsPageFrame does.
    auto *col = static_cast<QVBoxLayout *>(body->layout());
    const std::optional<User> &user = _auth->state().user;
    // A label of the page whose text follows the language.
    const auto boundHint = [this, body](const char *key) {
        QLabel *label = profileHint(QString(), body);
        _texts->bind(label, QString::fromLatin1(key), [label](const QString &t) { label->setText(t); });
        return label;
    };
    // A generic lambda, because QLineEdit and QPlainTextEdit both have setPlaceholderText but no
    // common base class that declares it.
    const auto placeholder = [this](auto *field, const char *key) {
        _texts->bind(field, QString::fromLatin1(key), [field](const QString &t) { field->setPlaceholderText(t); });
    };

    // The avatar and "设置新照片".
    _avatar = new AvatarWidget({}, body);
    _avatar->setObjectName(QStringLiteral("profileAvatar"));
    _avatar->setFixedSize(96, 96);
    _avatar->setCursor(Qt::PointingHandCursor);
    // The avatar and the label below it get their clicks through eventFilter, which treats them as
    // one target.
    _avatar->installEventFilter(this);
    col->addWidget(_avatar, 0, Qt::AlignHCenter);
    _setPhoto = new QLabel(body);
    _texts->bind(_setPhoto, QStringLiteral("set_new_photo"), [label = _setPhoto](const QString &t) { label->setText(t); });
    _setPhoto->setObjectName(QStringLiteral("profileSetPhoto"));
    _setPhoto->setFont(theme::appFont(15));
    _setPhoto->setStyleSheet(QStringLiteral("color: #1E9AFE; padding-bottom: 8px;"));
    _setPhoto->setCursor(Qt::PointingHandCursor);
    _setPhoto->installEventFilter(this);
    col->addWidget(_setPhoto, 0, Qt::AlignHCenter);

    // The name, at most 20 characters, with its counter.
    auto *nameCard = new SettingsCard(body);
    auto *nameBox = new QWidget(nameCard);
    auto *nameRow = new QVBoxLayout(nameBox);
    nameRow->setContentsMargins(16, 8, 16, 6);
    nameRow->setSpacing(2);
    _name = new QLineEdit(nameBox);
    _name->setObjectName(QStringLiteral("profileName"));
    _name->setFont(theme::appFont(16));
    placeholder(_name, "name");
    // Set before the text, so a longer stored nickname is cut to the limit when it is filled in.
    _name->setMaxLength(profile_edit::kNameMaxLength);
    _name->setStyleSheet(profileFieldStyle());
    _name->setText(user ? user->nickname : QString());
    _nameCounter = new QLabel(nameBox);
    _nameCounter->setAlignment(Qt::AlignRight);
    _nameCounter->setFont(theme::appFont(12));
    _nameCounter->setStyleSheet(QStringLiteral("color: #8E8E93;"));
    // size() counts UTF-16 units, so a character outside the basic plane counts twice: three
    // letters and one such emoji show as 5.
    auto countName = [this] {
        _nameCounter->setText(QStringLiteral("%1/%2").arg(_name->text().size()).arg(profile_edit::kNameMaxLength));
    };
    // The field was filled before the signal is connected, so the first count is made here.
    countName();
    QObject::connect(_name, &QLineEdit::textChanged, this, countName);
    nameRow->addWidget(_name);
    nameRow->addWidget(_nameCounter);
    nameCard->addRow(nameBox);
    col->addWidget(nameCard);
    col->addWidget(boundHint("enter_your_name"));

    // The user name: "@", the field, the status mark and the copy icon.
    auto *userCard = new SettingsCard(body);
    auto *userBox = new QWidget(userCard);
    auto *userRow = new QHBoxLayout(userBox);
    userRow->setContentsMargins(16, 8, 10, 8);
    userRow->setSpacing(6);
    auto *at = new QLabel(QStringLiteral("@"), userBox);
    at->setFont(theme::appFont(16));
    _username = new QLineEdit(userBox);
    _username->setObjectName(QStringLiteral("profileUsername"));
    _username->setFont(theme::appFont(16));
    placeholder(_username, "username");
    _username->setStyleSheet(profileFieldStyle());
    // These are hints to an on-screen keyboard and enforce nothing; the filter in the textChanged
    // handler does that.
    _username->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    // The stored name as it is (the filter is for what the user types): an
    // untouched field is the stored name and needs no check.
    _username->setText(_check.stored());
    _checkingRing = new ProgressRing(16, QColor::fromRgba(theme::kAccent), 2, userBox);
    _mark = new QLabel(userBox);
    _mark->setObjectName(QStringLiteral("profileUsernameMark"));
    _mark->setFixedSize(20, 20);
    auto *copy = new ProfileGlyphButton(SettingsIcon::copy, userBox);
    copy->setObjectName(QStringLiteral("profileCopyUsername"));
    QObject::connect(copy, &QPushButton::clicked, this, [this] { _copyUsername(); });
    userRow->addWidget(at);
    userRow->addWidget(_username, 1);
    userRow->addWidget(_checkingRing);
    userRow->addWidget(_mark);
    userRow->addWidget(copy);
    userCard->addRow(userBox);
    col->addWidget(userCard);
    col->addWidget(boundHint("username_hint"));
    QObject::connect(_username, &QLineEdit::textChanged, this, [this](const QString &typed) {
        const QString kept = profile_edit::filterUsername(typed);
        if (kept != typed) {
            // The cursor is read before setText, which would leave it at the end, and moved back
            // by the number of characters dropped. If 6 characters with the cursor at 4 are
            // filtered to 5, it goes to 4 - 1 = 3. The clamp keeps it inside the text when more
            // was dropped than stood before it.
            const int cursor = _username->cursorPosition() - int(typed.size() - kept.size());
            _username->setText(kept); // runs this handler again with the kept text
            _username->setCursorPosition(std::clamp(cursor, 0, int(kept.size())));
            // The nested run has already called onUsernameEdited for the kept text. The nesting
            // ends because that run finds nothing more to drop, so filterUsername must leave its
            // own output unchanged.
            return;
        }
        onUsernameEdited();
    });
    // Moving the cursor or the selection takes the same path as typing, so it also drops a waiting
    // check; the UsernameCheck decides whether a new one is scheduled.
    QObject::connect(_username, &QLineEdit::cursorPositionChanged, this, [this] { onUsernameEdited(); });
    QObject::connect(_username, &QLineEdit::selectionChanged, this, [this] { onUsernameEdited(); });
    // Needs the ring and the mark created above, and sets their visibility before the first edit.
    refreshUsernameMark();

    // The bio: three visible lines, no limit.
    auto *bioCard = new SettingsCard(body);
    _bio = new QPlainTextEdit(bioCard);
    _bio->setObjectName(QStringLiteral("profileBio"));
    _bio->setFont(theme::appFont(16));
    placeholder(_bio, "bio");
    _bio->setStyleSheet(profileFieldStyle());
    _bio->setFrameShape(QFrame::NoFrame);
    // Three lines of the field's own font plus a fixed 20 px: a line spacing of 19 gives 77.
    _bio->setFixedHeight(3 * _bio->fontMetrics().lineSpacing() + 20);
    _bio->setContentsMargins(10, 4, 10, 4);
    // A missing bio is shown as an empty field, and a save then sends it as an empty string.
    _bio->setPlainText(user ? user->bio.value_or(QString()) : QString());
    bioCard->addRow(_bio);
    col->addWidget(bioCard);
    col->addWidget(boundHint("bio_hint"));

    // The phone with its link.
    auto *phoneCard = new SettingsCard(body);
    auto *phoneBox = new QWidget(phoneCard);
    phoneBox->setFixedHeight(48);
    auto *phoneRow = new QHBoxLayout(phoneBox);
    phoneRow->setContentsMargins(16, 0, 16, 0);
    _phone = new QLabel(phoneBox);
    _phone->setObjectName(QStringLiteral("profilePhone"));
    _phone->setTextFormat(Qt::PlainText);
    _phone->setFont(theme::appFont(16));
    _phoneLink = new QPushButton(phoneBox);
    _phoneLink->setObjectName(QStringLiteral("profilePhoneLink"));
    _phoneLink->setFlat(true);
    _phoneLink->setCursor(Qt::PointingHandCursor);
    _phoneLink->setFont(theme::appFont(15));
    _phoneLink->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #1E9AFE; }"));
    QObject::connect(_phoneLink, &QPushButton::clicked, this, [this] { _changePhone(); });
    phoneRow->addWidget(_phone, 1);
    phoneRow->addWidget(_phoneLink);
    phoneCard->addRow(phoneBox);
    col->addWidget(phoneCard);
    col->addSpacing(16);

    auto *colorCard = new SettingsCard(body, 58);
    auto *colorRow = new ProfileActionRow(SettingsIcon::palette, 0xFFAF52DE, QString(), colorCard);
    _texts->bind(colorRow, QStringLiteral("your_color"), [colorRow](const QString &t) { colorRow->setTitle(t); });
    colorRow->setObjectName(QStringLiteral("profileYourColor"));
    colorRow->onTap = [this] { _openPersonalization(); };
    colorCard->addRow(colorRow);
    col->addWidget(colorCard);
    col->addSpacing(16);

    auto *qrCard = new SettingsCard(body, 58);
    auto *qrRow = new ProfileActionRow(SettingsIcon::qrCode, 0xFF1E9AFE, QString(), qrCard);
    _texts->bind(qrRow, QStringLiteral("qr_code"), [qrRow](const QString &t) { qrRow->setTitle(t); });
    qrRow->setObjectName(QStringLiteral("profileQrCode"));
    qrRow->onTap = [this] { _showQRCode(); };
    qrCard->addRow(qrRow);
    col->addWidget(qrCard);
    // Takes up the spare height, so the cards stay together at the top.
    col->addStretch(1);
}

bool ProfilePage::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == _avatar || watched == _setPhoto) && event->type() == QEvent::MouseButtonRelease) {
        (void)_changeAvatar();
        // The release is used up here and does not reach the avatar or the label.
        return true;
    }
    // The resize is not used up, so the bar still handles it. With a bar of 400 by 44 and the
    // button of 64 by 36, the button goes to x = 400 - 64 - 8 = 328 and y = (44 - 36) / 2 = 4.
    if (watched == _bar && event->type() == QEvent::Resize && _save)
        _save->move(_bar->width() - _save->width() - 8, (_bar->height() - _save->height()) / 2);
    return QWidget::eventFilter(watched, event);
}

void ProfilePage::mousePressEvent(QMouseEvent *event) {
    // A tap on an empty spot takes the keyboard focus away.
    if (QWidget *focused = focusWidget()) focused->clearFocus();
    QWidget::mousePressEvent(event);
}

// Leaves the edit fields alone, so a change of the account state or the language while the user
// types does not overwrite unsaved text.
void ProfilePage::refreshUser() {
    const std::optional<User> &user = _auth->state().user;
    const i18n::AppLocalizations l = profileTexts(_container);
    AvatarSpec spec;
    if (user) {
        // The first non-empty one of nickname and user name wins; a user with neither gets the
        // same text as no user at all.
        spec.name = !user->nickname.isEmpty() ? user->nickname
                  : !user->username.isEmpty() ? user->username
                                              : l.get(u"offline");
        spec.imageUrl = user->avatar.value_or(QString());
        // The uuid goes first and the id stands in when it is empty.
        spec.colorId = !user->uuid.isEmpty() ? user->uuid : user->id;
        spec.nicknameColor = user->nicknameColor.value_or(QString());
    } else {
        spec.name = l.get(u"offline");
    }
    spec.size = 96;
    _avatar->setSpec(spec);
    const std::optional<QString> phone = user ? user->phone : std::nullopt;
    _phone->setText(profile_edit::formatPhone(phone, l.get(u"no_phone_bound")));
    // A missing phone and an empty one are treated alike: both offer binding instead of changing.
    _phoneLink->setText(phone && !phone->isEmpty() ? l.get(u"change") : l.get(u"bind"));
}

QString ProfilePage::nameCounterText() const { return _nameCounter->text(); }
QString ProfilePage::phoneText() const { return _phone->text(); }
QString ProfilePage::phoneLinkText() const { return _phoneLink->text(); }
// One of "checking", "available" and "taken", or empty when no mark is shown.
QString ProfilePage::usernameMark() const { return _markKind; }

// ---------------------------------------------------------------- user name

void ProfilePage::onUsernameEdited() {
    // Trimmed in the same way here, in refreshUsernameMark, when an answer arrives and on saving,
    // so that blanks at the ends never make two names differ.
    const QString name = _username->text().trimmed();
    // The earlier timer is let go even when no new check follows, for instance after the user has
    // gone back to a name that needs none.
    _debounce = {};
    if (_check.edited(name)) {
        QPointer<ProfilePage> self(this);
        // The name is captured as it is now, and the timer may fire after the page is gone, hence
        // the guarded pointer.
        _debounce = scheduler().singleShot(profile_edit::kUsernameCheckDelayMs, [self, name] {
            if (self) (void)self->checkUsernameAvailability(name);
        });
    }
    // Runs at once and not after the delay, so the mark of the previous name does not linger
    // beside the new one.
    refreshUsernameMark();
}

// The name is taken by value because the coroutine reads it again after the wait, when a caller's
// string may no longer exist.
QCoro::Task<void> ProfilePage::checkUsernameAvailability(QString name) {
    // Asked again when the timer fires, since the state may have moved on after it was set.
    if (!_check.due(name)) {
        refreshUsernameMark();
        co_return;
    }
    QPointer<ProfilePage> self(this);
    auto api = _container.read(apiClientProvider);
    Json body = Json::object();
    body["username"] = name.toStdString();
    const ApiResponse<Json> answer = co_await api->post(QStringLiteral("/user/check-username"), body);
    // The page can be destroyed during the request; from here on its members may be used only if
    // it still exists.
    if (!self) co_return;
    const profile_edit::UsernameCheckAnswer read = profile_edit::readUsernameCheckAnswer(answer);
    // Both the name asked about and the name now in the field are passed, so an answer for "anna"
    // can be told apart when the field already says "annab". The mark is redrawn only if the check
    // took the answer.
    if (_check.answered(name, _username->text().trimmed(), read.accepted, read.available, read.message))
        refreshUsernameMark();
}

void ProfilePage::refreshUsernameMark() {
    const QString name = _username->text().trimmed();
    _markKind.clear();
    // A name equal to the stored one gets no mark. The availability is compared with true and with
    // false because it can also be unknown, and then the kind stays empty.
    if (_check.differs(name)) {
        if (_check.checking()) _markKind = QStringLiteral("checking");
        else if (_check.available() == true) _markKind = QStringLiteral("available");
        else if (_check.available() == false) _markKind = QStringLiteral("taken");
    }
    _checkingRing->setVisible(_markKind == QLatin1String("checking"));
    const bool disc = _markKind == QLatin1String("available") || _markKind == QLatin1String("taken");
    _mark->setVisible(disc);
    if (disc) {
        const bool ok = _markKind == QLatin1String("available");
        // The pixmap is made for the screen's pixel ratio, so the 20 px mark stays sharp on dense
        // displays.
        _mark->setPixmap(LineIcons::pixmap(ok ? LineIcon::checkCircle : LineIcon::cancel, 20,
                                           QColor::fromRgba(ok ? kProfileGreen : kProfileRed), devicePixelRatioF()));
    }
}

void ProfilePage::_copyUsername() {
    HapticFeedback::light();
    // Takes what the field holds at this moment, saved or not.
    QGuiApplication::clipboard()->setText(QStringLiteral("@") + _username->text());
    ui::MessageBarOptions options;
    options.durationMs = 1000;
    ui::MessageBar::show(this, profileTexts(_container).get(u"username_copied"), options);
}

// ---------------------------------------------------------------- actions

void ProfilePage::_changePhone() {
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"change_phone_title");
    spec.message = i18n::LiveText::key(u"change_phone_message");
    spec.confirmText = i18n::LiveText::key(u"continue_action");
    (void)ui::showConfirmDialog(this, spec); // both buttons only close it
}

void ProfilePage::_openPersonalization() {
    // Without a navigator around the page the tap does nothing.
    if (ui::Navigator *nav = ui::Navigator::of(this))
        (void)nav->push(new PersonalizationPage(_container), ui::PageKind::slide);
}

void ProfilePage::_showQRCode() {
    if (_desktop) {
        desktop::openPanel(_container, {DesktopPanelType::settingsQrCode, QStringLiteral("qrcode")});
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this)) {
        // Created only once a navigator is found, so no page without a parent is left over when
        // there is none.
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("myQrCodePage"));
        QVBoxLayout *col = buildSettingsPageFrame(page, false, profileTexts(_container).get(u"my_qr_code_title"));
        col->addWidget(new MyQrCodeBody(_container, false, col->parentWidget()), 1);
        (void)nav->push(page, ui::PageKind::fade);
    }
}

// A counter and not a flag, because steps can overlap: two starts give 2, the first end gives 1
// and the page is still busy. It stops at 0, so a surplus end cannot cancel out a later start.
void ProfilePage::setBusy(bool busy) { _busy = std::max(0, _busy + (busy ? 1 : -1)); }

// Undoes whichever way the page was opened: a desktop panel is closed, a pushed page is popped.
void ProfilePage::close() {
    if (_desktop) desktop::closePanel(_container);
    else if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
}

void ProfilePage::showError(const QString &text, int ms) {
    ui::MessageBarOptions options;
    options.durationMs = ms;
    options.background = QColor::fromRgba(kProfileRed);
    ui::MessageBar::show(this, text, options);
}

// ---------------------------------------------------------------- save

QCoro::Task<void> ProfilePage::_saveProfile() {
    if (isBusy()) co_return;
    // Read once, so the name the user confirms in the dialog is the one that is sent, whatever the
    // field holds by then.
    const QString username = _username->text().trimmed();
    QPointer<ProfilePage> self(this);
    switch (_check.saveStep(username)) {
    case profile_edit::UsernameCheck::SaveStep::refuse: showError(_check.refusalText()); co_return;
    case profile_edit::UsernameCheck::SaveStep::confirm: {
        const i18n::AppLocalizations l = profileTexts(_container);
        ui::ConfirmSpec spec;
        spec.title = i18n::LiveText::key(u"confirm_username_change_title");
        spec.message = l.get(u"confirm_username_change_message") + username;
        spec.confirmText = i18n::LiveText::key(u"confirm_username_change");
        const QVariant answer = co_await ui::showConfirmDialog(this, spec);
        // A dialog dismissed without an answer yields an invalid QVariant, which counts as a no.
        if (!self || !(answer.isValid() && answer.toBool())) co_return;
        if (isBusy()) co_return; // a save or an avatar step started while the dialog was open
        break;
    }
    case profile_edit::UsernameCheck::SaveStep::save: break;
    }
    HapticFeedback::medium();
    setBusy(true);
    // This copy keeps the service alive across the waits below even if the page, and its own
    // pointer with it, is destroyed.
    std::shared_ptr<AuthService> auth = _auth;
    // The name and bio are read after the dialog and before the first wait of the save, so they
    // are the texts present when the request is made.
    const QString nickname = _name->text().trimmed();
    const QString bio = _bio->toPlainText().trimmed();
    try {
        // The third argument is the avatar, which has its own upload step. std::nullopt gives no
        // value for it, unlike the empty string that the avatar deletion sends.
        const ApiResponse<Json> r = co_await auth->updateProfile(nickname, username, std::nullopt, bio);
        if (self && r.code != 0) {
            showError(r.message);
        } else if (r.code == 0) {
            // Comes before the test of self, so a successful update is followed by a reload of the
            // user even when the page has closed meanwhile.
            co_await auth->getCurrentUser();
            if (self) {
                // The sent name becomes the stored one, against which later edits are compared.
                _check.saved(username);
                refreshUsernameMark();
                // Released before close, which may end the page, and the co_return then skips the
                // release at the bottom, so this save is counted down once.
                setBusy(false);
                close();
                co_return;
            }
        }
    } catch (const std::exception &e) {
        // what() is decoded as UTF-8, so a message with non-ASCII text stays readable.
        if (self) showError(i18n::currentTexts().get(u"update_failed_prefix") + QString::fromUtf8(e.what()));
    }
    // Reached after a refused update or an exception; the page stays open with the typed text,
    // ready for another try.
    if (self) setBusy(false);
}

} // namespace lirune
