#include "features/chat/widgets/group_edit/group_edit_page.h"

#include "core/i18n/live_texts.h"
#include "core/router/app_router.h"
#include "core/services/api/api_config.h"
#include "core/services/api/chat_service.h"
#include "core/services/upload_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/utils/app_temporary_file.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"
#include "features/chat/widgets/group_edit/group_avatar_actions.h"
#include "features/chat/widgets/group_edit/group_edit_sections.h"
#include "features/chat/widgets/group_edit/group_username_rules.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/camera_photo_page.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/image_file_picker.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/picked_image.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/text_length_limit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace lirune {

namespace {

constexpr QRgb kGroupEditError = 0xFFF44336;
constexpr int kGroupAvatarPickSide = 1200; // pictures taken or picked for the crop fit this square

QLabel *groupEditNote(i18n::LiveText text, QWidget *parent, int size = 13) {
    auto *label = new QLabel(parent);
    // A note given as a key follows the language; a fixed one (a counter, an
    // error line filled in later) is set once.
    if (text.isLive()) i18n::LiveTexts::of(parent)->bindTo(label, std::move(text), &QLabel::setText);
    else label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::appFont(size));
    label->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    return label;
}

} // namespace

GroupEditPage::GroupEditPage(AppContainer &container, QString chatId, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _chatId(std::move(chatId)), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("groupEditPage"));
    setAttribute(Qt::WA_StyledBackground);
    _list = container.read(chatListProvider);
    buildFrame();
    // The bar follows a language change; the form's texts are bound to it as it is built.
    chat_texts::onChange(this, [this] {
        if (_done) _done->setText(chat_texts::text(u"done"));
        showView(_view);
    });
    _detail = container.watch(chatDetailProvider, _chatId);
    _detailSubscription = _detail->onChanged([this] { onDetail(); });
    onDetail();
}

GroupEditPage::~GroupEditPage() = default;

const ChatItem *GroupEditPage::findRow() const {
    const ChatListState &s = _list->state();
    for (const ChatRows *rows : {&s.pinnedChats, &s.regularChats})
        for (const ChatItem &row : *rows)
            if (row.id == _chatId) return &row;
    return nullptr;
}

bool GroupEditPage::isChannel() const { return _chatItem && _chatItem->type == ChatItemType::channel; }

QString GroupEditPage::title() const { return _bar ? _bar->title() : QString(); }

QLineEdit *GroupEditPage::nameField() const { return _name ? _name->field() : nullptr; }

void GroupEditPage::buildFrame() {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!_isDesktop) {
        _bar = new PageTopBar(LineIcon::close, this);
        _bar->onLeading = [this] {
            if (router::AppRouter *r = router::AppRouter::of(this)) r->pop();
        };
        _done = new QPushButton(chat_texts::text(u"done"), _bar);
        _done->setObjectName(QStringLiteral("groupEditDone"));
        _done->setFlat(true);
        _done->setCursor(Qt::PointingHandCursor);
        _done->setFont(theme::appFont(16, QFont::DemiBold));
        _done->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #1E9AFE; }"));
        _done->hide();
        QObject::connect(_done, &QPushButton::clicked, this, [this] { (void)saveChanges(); });
        column->addWidget(_bar);
    }
    _message = new QLabel(this);
    _message->setAlignment(Qt::AlignCenter);
    _message->setFont(theme::appFont(15));
    _message->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    _loadingRing = new ProgressRing(28, QColor::fromRgba(theme::kAccent), 3, this);
    column->addWidget(_loadingRing, 1, Qt::AlignCenter);
    column->addWidget(_message, 1);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->hide();
    column->addWidget(_scroll, 1);
    showView(View::loading);
}

void GroupEditPage::showView(View view) {
    _view = view;
    _loadingRing->setVisible(view == View::loading);
    _message->setVisible(view == View::notFound);
    _scroll->setVisible(view == View::form);
    if (view == View::loading && _bar) _bar->setTitle(chat_texts::text(u"loading"));
    if (view == View::notFound) {
        if (_bar) _bar->setTitle(chat_texts::text(u"edit"));
        _message->setText(chat_texts::text(u"chat_not_found"));
    }
    if (view == View::form && _bar) _bar->setTitle(isChannel() ? chat_texts::text(u"chat_edit_channel") : chat_texts::text(u"chat_edit_group"));
    if (_done) _done->setVisible(view == View::form);
}

void GroupEditPage::onDetail() {
    if (_loaded) return;
    const std::optional<std::optional<Chat>> &value = _detail->value();
    if (value) loadChatData(*value);
    else if (!_detail->isLoading()) loadChatData(std::nullopt);
    if (!_loaded && !_detail->isLoading()) showView(View::notFound);
}

void GroupEditPage::loadChatData(const std::optional<Chat> &chat) {
    if (_loaded) return;
    const ChatItem *row = findRow();
    if (!row) {
        showView(_detail->isLoading() ? View::loading : View::notFound);
        return;
    }
    _chatItem = *row;
    buildForm();
    if (chat) {
        _name->field()->setText(chat->name.value_or(row->name));
        _description->setPlainText(chat->description.value_or(QString()));
        _username->setText(chat->username.value_or(QString()));
        _canSendMessage = chat->canSendMessage;
        _canSendMedia = chat->canSendMedia;
        _canSendLinks = chat->canSendLinks;
        _canAddMembers = chat->canAddMembers;
        _canPinMessages = chat->canPinMessages;
        _isPublic = chat->isPublic;
        _joinApprovalValue = chat->joinApproval;
    } else {
        _name->field()->setText(row->name);
        _description->setPlainText(row->description.value_or(QString()));
    }
    _public->setSelected(_isPublic);
    _private->setSelected(!_isPublic);
    _joinApproval->setChecked(_joinApprovalValue);
    const bool flags[] = {_canSendMessage, _canSendMedia, _canSendLinks, _canAddMembers, _canPinMessages};
    for (int i = 0; i < _permissions.size(); ++i) _permissions[i]->setChecked(flags[i]);
    _loaded = true;
    showView(View::form);
}

void GroupEditPage::buildForm() {
    const bool channel = isChannel();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(0);
    if (_isDesktop) {
        _save = new QPushButton(body);
        // Empty while saving, when the ring stands in its place.
        i18n::LiveTexts::of(body)->bind(_save, i18n::LiveText::key(u"chat_save_changes"), [this](const QString &t) {
            if (!_saving) _save->setText(t);
        });
        _save->setObjectName(QStringLiteral("groupEditSave"));
        _save->setCursor(Qt::PointingHandCursor);
        _save->setFont(theme::appFont(15, QFont::DemiBold));
        _save->setStyleSheet(QStringLiteral("QPushButton { background: #1E9AFE; color: white; border: none; "
                                            "border-radius: 8px; padding: 8px 16px; } "
                                            "QPushButton:disabled { background: #9CCFFB; }"));
        _saveRing = new ProgressRing(16, Qt::white, 2, _save);
        _saveRing->hide();
        QObject::connect(_save, &QPushButton::clicked, this, [this] { (void)saveChanges(); });
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 8, 16, 0);
        row->addStretch(1);
        row->addWidget(_save);
        column->addLayout(row);
    } else {
        _save = _done;
    }

    // Header: the avatar with its camera badge, and the name.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 0);
    header->setSpacing(16);
    _avatar = new AvatarWidget({}, body);
    _avatar->setObjectName(QStringLiteral("groupEditAvatar"));
    _avatar->setFixedSize(70, 70);
    _avatar->setCursor(Qt::PointingHandCursor);
    auto *badge = new AvatarPickTile(
        24, -1,
        [](QPainter &p, const QRectF &box, const QColor &blue) {
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(blue);
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
            LineIcons::paint(p, LineIcon::camera, box.adjusted(6, 6, -6, -6), Qt::white);
        },
        24, _avatar);
    badge->setObjectName(QStringLiteral("groupEditAvatarBadge"));
    badge->move(70 - 24, 70 - 24);
    QObject::connect(badge, &QAbstractButton::clicked, this, [this] { (void)changeAvatar(); });
    _avatar->installEventFilter(this);
    header->addWidget(_avatar, 0, Qt::AlignTop);
    _name = new CountedNameField(i18n::LiveText::key(channel ? u"channel_name" : u"group_name"), body);
    header->addWidget(_name, 1);
    column->addLayout(header);
    refreshAvatar();

    // Description, at most 255 characters.
    auto *descSection = new EditSection(i18n::LiveText::key(u"chat_description"), body);
    _description = new QPlainTextEdit(descSection);
    i18n::LiveTexts::of(body)->bindTo(_description, i18n::LiveText::key(u"chat_add_description"), &QPlainTextEdit::setPlaceholderText);
    _description->setFont(theme::appFont(15));
    _description->setFrameShape(QFrame::NoFrame);
    _description->setFixedHeight(4 * _description->fontMetrics().lineSpacing() + 16);
    _descriptionCounter = groupEditNote(QString(), descSection, 12);
    _descriptionCounter->setAlignment(Qt::AlignRight);
    TextLengthLimit::attach(_description, kDescriptionLimit);
    QObject::connect(_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = _description->toPlainText();
        _descriptionCounter->setText(QString::number(text.size()) + QStringLiteral("/") +
                                     QString::number(kDescriptionLimit));
    });
    descSection->body()->setContentsMargins(12, 4, 12, 4);
    descSection->body()->addWidget(_description);
    descSection->body()->addWidget(_descriptionCounter);
    column->addWidget(descSection);

    // Public or private.
    auto *typeSection = new EditSection(i18n::LiveText::key(channel ? u"chat_channel_type" : u"chat_group_type"), body);
    _public = new GroupTypeOption(LineIcon::globe, i18n::LiveText::key(channel ? u"public_channel" : u"public_group"),
                                  i18n::LiveText::key(channel ? u"chat_public_channel_hint" : u"chat_public_group_hint"),
                                  typeSection);
    _private = new GroupTypeOption(LineIcon::lock, i18n::LiveText::key(channel ? u"private_channel" : u"private_group"),
                                   i18n::LiveText::key(channel ? u"chat_private_channel_hint" : u"chat_private_group_hint"),
                                   typeSection);
    auto choose = [this](bool isPublic) {
        _isPublic = isPublic;
        _public->setSelected(isPublic);
        _private->setSelected(!isPublic);
    };
    QObject::connect(_public, &QAbstractButton::clicked, this, [choose] { choose(true); });
    QObject::connect(_private, &QAbstractButton::clicked, this, [choose] { choose(false); });
    typeSection->body()->addWidget(_public);
    typeSection->body()->addWidget(_private);
    column->addWidget(typeSection);

    // The public username.
    auto *linkSection = new EditSection(i18n::LiveText::key(channel ? u"chat_channel_username" : u"chat_group_username"), body);
    linkSection->body()->setContentsMargins(12, 10, 12, 10);
    linkSection->body()->setSpacing(8);
    linkSection->body()->addWidget(groupEditNote(i18n::LiveText::key(channel ? u"chat_channel_username_hint" : u"chat_group_username_hint"),
                                                 linkSection));
    _usernameBox = new QWidget(linkSection);
    _usernameBox->setObjectName(QStringLiteral("usernameBox"));
    _usernameBox->setAttribute(Qt::WA_StyledBackground);
    auto *boxRow = new QHBoxLayout(_usernameBox);
    boxRow->setContentsMargins(10, 6, 10, 6);
    auto *at = new QLabel(QStringLiteral("@"), _usernameBox);
    at->setFont(theme::appFont(16));
    _username = new QLineEdit(_usernameBox);
    _username->setObjectName(QStringLiteral("groupUsername"));
    _username->setFrame(false);
    _username->setFont(theme::appFont(16));
    i18n::LiveTexts::of(body)->bindTo(_username, i18n::LiveText::key(channel ? u"chat_channel_username" : u"chat_group_username"), &QLineEdit::setPlaceholderText);
    _username->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    _usernameRing = new ProgressRing(16, QColor::fromRgba(theme::kAccent), 2, _usernameBox);
    _usernameMark = new QLabel(_usernameBox);
    _usernameMark->setFixedSize(20, 20);
    boxRow->addWidget(at);
    boxRow->addWidget(_username, 1);
    boxRow->addWidget(_usernameRing);
    boxRow->addWidget(_usernameMark);
    linkSection->body()->addWidget(_usernameBox);
    _usernameErrorLabel = groupEditNote(QString(), linkSection);
    _usernameErrorLabel->setStyleSheet(QStringLiteral("color: #F44336;"));
    linkSection->body()->addWidget(_usernameErrorLabel);
    linkSection->body()->addWidget(groupEditNote(i18n::LiveText::key(u"chat_username_rules"), linkSection, 12));
    QObject::connect(_username, &QLineEdit::textChanged, this, [this](const QString &typed) {
        const QString kept = GroupUsernameRules::filter(typed);
        if (kept != typed) {
            const int cursor = _username->cursorPosition() - int(typed.size() - kept.size());
            _username->setText(kept); // runs this handler again with the kept text
            _username->setCursorPosition(std::clamp(cursor, 0, int(kept.size())));
            return;
        }
        checkUsername(kept);
    });
    column->addWidget(linkSection);
    refreshUsernameMark();

    // Join or subscription approval.
    auto *joinSection = new EditSection(i18n::LiveText::key(channel ? u"chat_subscribe_settings" : u"chat_join_settings"), body);
    _joinApproval = new SwitchRow(std::nullopt, i18n::LiveText::key(channel ? u"chat_subscribe_approval" : u"chat_join_approval"),
                                  i18n::LiveText::key(channel ? u"chat_subscribe_approval_hint" : u"chat_join_approval_hint"),
                                  joinSection);
    QObject::connect(_joinApproval, &QAbstractButton::toggled, this, [this](bool on) { _joinApprovalValue = on; });
    joinSection->body()->addWidget(_joinApproval);
    column->addWidget(joinSection);

    // Member permissions (groups only).
    if (!channel) {
        _permissionSection = new EditSection(i18n::LiveText::key(u"chat_permissions"), body);
        struct Tile {
            LineIcon icon;
            const char16_t *title;
            const char16_t *subtitle;
            bool *flag;
        };
        const Tile tiles[] = {
            {LineIcon::chatBubble, u"chat_perm_send_messages", u"chat_perm_send_messages_hint", &_canSendMessage},
            {LineIcon::image, u"chat_perm_send_media", u"chat_perm_send_media_hint", &_canSendMedia},
            {LineIcon::share, u"chat_perm_send_links", u"chat_perm_send_links_hint", &_canSendLinks},
            {LineIcon::people, u"add_members", u"chat_perm_add_members_hint", &_canAddMembers},
            {LineIcon::bell, u"chat_pinned_message", u"chat_perm_pin_hint", &_canPinMessages},
        };
        for (const Tile &t : tiles) {
            auto *row = new SwitchRow(t.icon, i18n::LiveText::key(t.title), i18n::LiveText::key(t.subtitle),
                                      _permissionSection);
            bool *flag = t.flag;
            QObject::connect(row, &QAbstractButton::toggled, this, [flag](bool on) { *flag = on; });
            _permissionSection->body()->addWidget(row);
            _permissions << row;
        }
        column->addWidget(_permissionSection);
    }
    column->addStretch(1);
    _scroll->setWidget(body);
}

bool GroupEditPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _avatar && event->type() == QEvent::MouseButtonRelease) (void)changeAvatar();
    return QWidget::eventFilter(watched, event);
}

void GroupEditPage::resizeEvent(QResizeEvent *) {
    if (_done && _bar) _done->setGeometry(_bar->width() - 72, (_bar->height() - 36) / 2, 64, 36);
}

void GroupEditPage::refreshAvatar() {
    if (!_avatar || !_chatItem) return;
    AvatarSpec spec;
    spec.name = _chatItem->name;
    spec.imageUrl = _newAvatarUrl ? (_newAvatarUrl->isEmpty() ? QString() : ApiConfig::getMediaUrl(*_newAvatarUrl))
                                  : _chatItem->avatar.value_or(QString());
    spec.colorId = _chatItem->id;
    spec.nicknameColor = _chatItem->nicknameColor.value_or(QString());
    spec.size = 70;
    _avatar->setSpec(spec);
}

// ---------------------------------------------------------------- username

void GroupEditPage::checkUsername(const QString &text) {
    _usernameCheck = {}; // an earlier check is dropped: only this text's verdict may show
    const GroupUsernameRules::Verdict now = GroupUsernameRules::immediate(text);
    _usernameError = now.error;
    _usernameAvailable = now.available;
    _checkingUsername = now.needsCheck;
    if (now.needsCheck) {
        QPointer<GroupEditPage> self(this);
        _usernameCheck = scheduler().singleShot(GroupUsernameRules::kCheckDelayMs, [self, text] {
            if (!self || !self->_username || self->_username->text() != text) return;
            const GroupUsernameRules::Verdict later = GroupUsernameRules::delayed(text);
            self->_usernameError = later.error;
            self->_usernameAvailable = later.available;
            self->_checkingUsername = false;
            self->refreshUsernameMark();
        });
    }
    refreshUsernameMark();
}

void GroupEditPage::refreshUsernameMark() {
    if (!_username) return;
    _usernameRing->setVisible(_checkingUsername);
    const bool empty = _username->text().isEmpty();
    _usernameMark->setVisible(!_checkingUsername && !empty);
    const LineIcon icon = _usernameAvailable ? LineIcon::checkCircle : LineIcon::error;
    const QColor color = _usernameAvailable ? QColor(0x4C, 0xAF, 0x50) : QColor::fromRgba(kGroupEditError);
    _usernameMark->setPixmap(LineIcons::pixmap(icon, 20, color, devicePixelRatioF()));
    _usernameErrorLabel->setVisible(_usernameError.has_value());
    _usernameErrorLabel->setText(_usernameError.value_or(QString()));
    const QString border = _usernameError ? QStringLiteral("border: 1px solid #F44336;") : QStringLiteral("border: none;");
    _usernameBox->setStyleSheet(QStringLiteral("#usernameBox { background: %1; border-radius: 10px; %2 }")
                                    .arg(theme::AppTheme::isDark() ? QStringLiteral("#2C2C2E") : QStringLiteral("#F2F2F7"),
                                         border));
}

// ---------------------------------------------------------------- picture

QCoro::Task<void> GroupEditPage::changeAvatar() {
    if (!_chatItem) co_return;
    HapticFeedback::selection();
    QPointer<GroupEditPage> self(this);
    const bool canDelete = _chatItem->avatar.has_value() || _newAvatarUrl.has_value();
    const SharedFuture<QVariant> chosen =
        ui::showBottomSheet(this, new GroupAvatarActions(canDelete, CameraPhotoPage::cameraAvailable()), ui::ModalOptions{});
    const QVariant choice = co_await chosen;
    if (!self || !choice.isValid()) co_return;
    switch (GroupAvatarActions::Choice(choice.toInt())) {
    case GroupAvatarActions::Choice::camera: co_await takeAvatarPhoto(); break;
    case GroupAvatarActions::Choice::gallery: co_await pickAvatarFromGallery(); break;
    case GroupAvatarActions::Choice::remove: deletePhoto(); break;
    case GroupAvatarActions::Choice::cancel: break;
    }
}

QCoro::Task<void> GroupEditPage::takeAvatarPhoto() {
    QPointer<GroupEditPage> self(this);
    const SharedFuture<std::optional<QString>> taken = CameraPhotoPage::takePhoto(this, kGroupAvatarPickSide);
    const std::optional<QString> path = co_await taken;
    if (!path) co_return;
    const AppTemporaryFile photo(*path); // deleted once cropped and uploaded, or not
    if (!self) co_return;
    co_await cropAndUploadAvatar(photo.path());
}

QCoro::Task<void> GroupEditPage::pickAvatarFromGallery() {
    QPointer<GroupEditPage> self(this);
    const SharedFuture<std::optional<QString>> picked = ImageFilePicker::pickImage(this);
    const std::optional<QString> path = co_await picked;
    if (!self || !path) co_return;
    // The crop works on a copy of at most 1200 px at quality 85, as the camera
    // gives; a file that cannot be read as a picture goes to the crop dialog
    // as it is, which tells the user.
    const AppTemporaryFile copy(co_await reencodePickedImageToFile(*path, kGroupAvatarPickSide, CameraPhotoPage::kQuality,
                                                                   QStringLiteral("picked_group_avatar_")));
    if (self) co_await cropAndUploadAvatar(copy.isNull() ? *path : copy.path());
}

QCoro::Task<void> GroupEditPage::cropAndUploadAvatar(QString path) {
    QPointer<GroupEditPage> self(this);
    const QString title = isChannel() ? chat_texts::text(u"crop_channel_avatar") : chat_texts::text(u"crop_group_avatar");
    const SharedFuture<std::optional<QString>> cropped = showAvatarCropDialog(this, path, title);
    const std::optional<QString> result = co_await cropped;
    if (!result) co_return;
    const AppTemporaryFile file(*result); // the crop is deleted once uploaded, or not
    if (!self) co_return;
    co_await uploadGroupAvatar(file.path());
}

QCoro::Task<void> GroupEditPage::uploadGroupAvatar(QString file) {
    QPointer<GroupEditPage> self(this);
    setSaving(true);
    auto uploads = _container.read(uploadServiceProvider);
    try {
        const std::optional<QString> url = co_await uploads->uploadAvatar(file);
        if (!self) co_return;
        if (!url) {
            showMessage(chat_texts::text(u"chat_avatar_upload_failed"), 4000, true);
        } else {
            _newAvatarUrl = *url;
            refreshAvatar();
            showMessage(chat_texts::text(u"chat_avatar_uploaded"), 2000, false);
        }
    } catch (const std::exception &e) {
        if (self) showMessage(chat_texts::text(u"upload_failed_prefix") + QString::fromUtf8(e.what()), 4000, true);
    }
    if (self) setSaving(false);
}

void GroupEditPage::deletePhoto() {
    _newAvatarUrl = QString();
    refreshAvatar();
}

// ---------------------------------------------------------------- saving

void GroupEditPage::setSaving(bool saving) {
    _saving = saving;
    if (_isDesktop && _save) {
        _save->setEnabled(!saving);
        _save->setText(saving ? QString() : chat_texts::text(u"chat_save_changes"));
        _saveRing->setGeometry((_save->width() - 16) / 2, (_save->height() - 16) / 2, 16, 16);
        _saveRing->setVisible(saving);
    }
}

void GroupEditPage::showMessage(const QString &text, int ms, bool error) {
    ui::MessageBarOptions options;
    options.durationMs = ms;
    if (error) options.background = QColor::fromRgba(kGroupEditError);
    ui::MessageBar::show(this, text, options);
}

QCoro::Task<void> GroupEditPage::saveChanges() {
    if (!_chatItem || !_name) co_return;
    const QString name = _name->field()->text().trimmed();
    if (name.isEmpty()) {
        showMessage(chat_texts::text(u"chat_name_required"), 4000, false);
        co_return;
    }
    if (_saving) co_return;
    setSaving(true);
    QPointer<GroupEditPage> self(this);
    ChatUpdate update;
    update.name = name;
    update.description = _description->toPlainText().trimmed();
    update.avatar = _newAvatarUrl;
    const QString username = _username->text().trimmed();
    if (!username.isEmpty()) update.username = username;
    update.isPublic = _isPublic;
    update.joinApproval = _joinApprovalValue;
    update.canSendMessage = _canSendMessage;
    update.canSendMedia = _canSendMedia;
    update.canSendLinks = _canSendLinks;
    update.canAddMembers = _canAddMembers;
    update.canPinMessages = _canPinMessages;
    const QString description = update.description;
    const std::optional<QString> newAvatar = _newAvatarUrl;
    auto service = _container.read(chatServiceProvider);
    try {
        const ApiResponse<Chat> r = co_await service->updateChat(_chatId, update);
        if (!self) co_return;
        if (r.code != 0) {
            showMessage(r.message, 4000, false);
        } else {
            ChatItem row = *_chatItem;
            row.name = name;
            if (newAvatar) row.avatar = newAvatar->isEmpty() ? QString() : ApiConfig::getMediaUrl(*newAvatar);
            if (!description.isEmpty()) row.description = description;
            _list->updateChat(row);
            _container.invalidate(chatDetailProvider, _chatId);
            HapticFeedback::medium();
            QWidget *messageContext = window();
            if (_isDesktop) desktop::closePanel(_container);
            else if (router::AppRouter *router = router::AppRouter::of(this)) router->pop();
            ui::MessageBarOptions options;
            options.durationMs = 1000;
            ui::MessageBar::show(messageContext, chat_texts::text(u"chat_saved"), options);
        }
    } catch (const std::exception &e) {
        if (self) showMessage(chat_texts::text(u"chat_save_failed_reason").arg(QString::fromUtf8(e.what())), 4000, false);
    }
    if (self) setSaving(false);
}

} // namespace lirune
