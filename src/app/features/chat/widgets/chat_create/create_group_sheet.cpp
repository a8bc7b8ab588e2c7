/*
 * Runs the form that founds a group chat. Name edits, member clicks and changes of the shared chat
 * list all end in rebuild(), which derives the options afresh and pushes them with the selection
 * into the strip, the count, the rows and the create button. Creating copies the form into locals,
 * uploads a cropped picture or a composed grid, asks the chat list notifier for the chat and hands
 * the answer to finishCreateSheet(). Both coroutines on the sheet can outlive it, so after a wait
 * they go back to it only when a QPointer and the dismissed flag, set by showCreateGroupSheet(),
 * still allow it.
 */
#include "features/chat/widgets/chat_create/create_group_sheet.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/auth_state.h"
#include "core/services/upload_service.h"
#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "core/utils/app_temporary_file.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/utils/group_grid_avatar.h"
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"
#include "features/chat/widgets/chat_create/create_sheet_steps.h"
#include "shared/widgets/avatar_color_id.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace lirune {

namespace {

// Reads the language at the moment of the call. Labels set in the constructor keep that language,
// while the count follows a change at the next rebuild().
i18n::AppLocalizations createGroupTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

} // namespace

CreateGroupSheet::CreateGroupSheet(AppContainer &container, QWidget *context, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _context(context), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("createGroupSheet"));
    const i18n::AppLocalizations t = createGroupTexts(container);
    _header = new CreateSheetHeader(t.createGroup(), t.create(), this);
    _avatar = new AvatarPickTile(
        60, 12, [](QPainter &p, const QRectF &box, const QColor &c) { LineIcons::paint(p, LineIcon::camera, box, c); },
        28, this);
    _name = new CountedNameField(t.groupName(), this);
    _public = new GroupTypeOption(LineIcon::globe, t.publicGroup(), t.anyoneCanJoin(), this);
    _private = new GroupTypeOption(LineIcon::lock, t.privateGroup(), t.inviteOnly(), this);
    _public->setObjectName(QStringLiteral("publicOption"));
    _private->setObjectName(QStringLiteral("privateOption"));
    _strip = new SelectedMembersStrip(this);
    _count = new QLabel(this);
    _count->setTextFormat(Qt::PlainText);
    _count->setFont(theme::appFont(14, QFont::Medium));
    _count->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    _list = new ui::VirtualListView(this);
    _list->setFrameShape(QFrame::NoFrame);
    _list->viewport()->setAutoFillBackground(false); // the sheet's own background shows through
    _list->setStyleSheet(QStringLiteral("background: transparent;"));
    _rows = std::make_unique<GroupMemberRows>(_list);
    _list->setAdapter(_rows.get());
    _empty = new QLabel(t.noContacts(), this);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    _empty->setFont(theme::appFont(15));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(16, 12, 16, 12);
    top->setSpacing(16);
    top->addWidget(_avatar, 0, Qt::AlignTop);
    top->addWidget(_name, 1);
    column->addLayout(top);
    column->addWidget(_public);
    column->addWidget(_private);
    // The strip keeps its place while empty: the rows under the pointer stay
    // put when the first member is chosen or the last one removed.
    column->addWidget(_strip);
    auto *countRow = new QHBoxLayout;
    countRow->setContentsMargins(16, 8, 16, 8);
    countRow->addWidget(_count);
    column->addLayout(countRow);
    column->addWidget(_list, 1);
    // The list and this label have the same stretch, and rebuild() shows exactly one of them, so
    // whichever is visible fills the rest of the sheet.
    column->addWidget(_empty, 1);

    QObject::connect(_header->cancelButton(), &QAbstractButton::clicked, this,
                     [this] { ui::ModalRoute::closeFrom(this); });
    QObject::connect(_header->createButton(), &QAbstractButton::clicked, this, [this] { (void)createGroup(); });
    QObject::connect(_avatar, &QAbstractButton::clicked, this, [this] { (void)pickAvatar(); });
    QObject::connect(_name->field(), &QLineEdit::textChanged, this, [this] { rebuild(); });
    QObject::connect(_public, &QAbstractButton::clicked, this, [this] { setType(true); });
    QObject::connect(_private, &QAbstractButton::clicked, this, [this] { setType(false); });
    // A badge exists only for a chosen uuid, so toggling from here removes it.
    _strip->onRemove = [this](const QString &uuid) { toggle(uuid); };
    _rowClicked = _list->onRowClicked([this](int row, QPoint) {
        // The row number comes from the view, so it is checked against the current options before
        // it is used as an index.
        if (row >= 0 && row < _rows->options().size()) toggle(_rows->options()[row].uuid);
    });
    QObject::connect(container.read(chatListProvider).get(), &ChatListNotifier::stateChanged, this,
                     [this] { rebuild(); });
    setType(false); // a new group starts private
    rebuild();
}

// Members are destroyed before the QWidget base deletes its children, so _rows goes while the list
// view is still alive. Detaching the adapter first keeps the view from holding a pointer to a
// destroyed object.
CreateGroupSheet::~CreateGroupSheet() { _list->setAdapter(nullptr); }

// Inside another window the sheet asks for 90 % of that window's height, for example 720 in a
// window 800 high. While it is its own window there is nothing to measure against, and 640 is
// used.
QSize CreateGroupSheet::sizeHint() const {
    const QWidget *w = window();
    return {400, w && w != this ? int(w->height() * 0.9) : 640};
}

// A name of spaces alone does not count, and at least one member must be chosen. A creation under
// way is not considered here: rebuild() and createGroup() test _isCreating beside it.
bool CreateGroupSheet::canCreate() const {
    return !_name->field()->text().trimmed().isEmpty() && !_selected.isEmpty();
}

QString CreateGroupSheet::countText() const { return _count->text(); }

// The uuid may be a reference into the very options or strip list that rebuild() replaces, so it
// must not be read after that call.
void CreateGroupSheet::toggle(const QString &uuid) {
    // removeOne() tells whether the uuid was chosen. If not, it goes to the end, so a member
    // removed and chosen again becomes the last in the strip.
    if (!_selected.removeOne(uuid)) _selected << uuid;
    rebuild();
}

void CreateGroupSheet::setType(bool isPublic) {
    _isPublic = isPublic;
    _public->setSelected(isPublic);
    _private->setSelected(!isPublic);
}

// Goes through rebuild() because the create button depends on both this flag and the form. Setting
// the button here alone would be undone by the next name edit or chat list change.
void CreateGroupSheet::setCreating(bool creating) {
    _isCreating = creating;
    rebuild();
}

void CreateGroupSheet::rebuild() {
    const i18n::AppLocalizations t = createGroupTexts(_container);
    QList<GroupMemberOption> options = groupMemberOptions(_container.read(chatListProvider)->state());
    // The selection is passed whole, including a uuid whose chat has left the list. Such a member
    // still counts and is still sent, and the strip draws a placeholder for it.
    _strip->setMembers(_selected, options);
    QString count = t.selectMembers();
    if (!_selected.isEmpty())
        count += QStringLiteral("  ") + t.get(u"selected_count") + QLatin1Char(' ') + QString::number(_selected.size());
    _count->setText(count);
    _list->setVisible(!options.isEmpty());
    _empty->setVisible(options.isEmpty());
    // The options are moved away here, so the strip and both visibility checks have to come before
    // this line.
    _rows->setOptions(std::move(options), _selected);
    _header->createButton()->setEnabled(canCreate() && !_isCreating);
    _header->createButton()->setBusy(_isCreating);
}

void CreateGroupSheet::paintEvent(QPaintEvent *) { paintCreateSheetBackground(this); }

QCoro::Task<void> CreateGroupSheet::pickAvatar() {
    QPointer<CreateGroupSheet> self(this);
    // Made before the co_await: GCC 12 destroys the captures of a lambda
    // written inside a co_await expression twice, and this one holds a
    // QPointer whose second release frees the sheet's guard under it.
    std::function<bool()> stillOpen = [self] { return self && self->isShown(); };
    const QString title = createGroupTexts(_container).cropGroupAvatar();
    const std::optional<QString> croppedPath = co_await pickCroppedSheetAvatar(this, title, std::move(stillOpen));
    // An empty result means that a step was left or the sheet has gone. The picture chosen earlier
    // then stays.
    if (!self || !croppedPath) co_return;
    // A second pick replaces the sheet's reference to the earlier file. A creation already running
    // holds its own reference, so its upload still finds the file.
    _avatarFile = std::make_shared<AppTemporaryFile>(*croppedPath);
    _avatar->setPicture(*croppedPath);
}

// Puts the signed-in user first, when there is one, then the chosen people in the order of the
// options, not of choosing: with options A, B and choices B, A the grid is user, A, B. A chosen
// uuid without an option has no name or picture to give and is left out.
QList<GroupAvatarMember> CreateGroupSheet::gridMembers() const {
    QList<GroupAvatarMember> members;
    const AuthState &auth = _container.read(authServiceProvider)->state();
    if (auth.user)
        members << GroupAvatarMember{auth.user->avatar, auth.user->nickname, auth.user->nicknameColor, auth.user->uuid};
    for (const GroupMemberOption &o : _rows->options())
        if (_selected.contains(o.uuid)) members << GroupAvatarMember{o.avatar, o.name, o.nicknameColor, AvatarColorId::ofUser(o.uuid, o.userId)};
    return members;
}

// Both arguments are taken by value, so the coroutine owns them while it is suspended. References
// could dangle once the caller's frame has gone.
QCoro::Task<std::optional<QString>> composeAndUploadGridAvatar(QList<GroupAvatarMember> members,
                                                               std::shared_ptr<UploadService> uploads) {
    if (members.isEmpty()) co_return std::nullopt;
    try {
        const std::optional<QString> composed = co_await composeGroupGridAvatar(std::move(members));
        if (!composed) co_return std::nullopt;
        // Lives in the coroutine frame across the upload's co_await, so the file is still there
        // while it is being sent.
        const AppTemporaryFile file(*composed); // deleted once uploaded, or not
        co_return co_await uploads->uploadAvatar(file.path());
    } catch (const std::exception &) {
        // A grid that cannot be composed or uploaded gives no avatar instead of an error, and
        // createGroup() goes on without one.
        co_return std::nullopt;
    }
}

QCoro::Task<void> CreateGroupSheet::createGroup() {
    // The check is repeated here because the method is public and can be called without the
    // button, whose disabled state would otherwise be the only bar.
    if (!canCreate() || _isCreating) co_return;
    // Set before the first co_await, so a second call made during the upload returns at the guard
    // above.
    setCreating(true);
    QPointer<CreateGroupSheet> self(this);
    const i18n::AppLocalizations t = createGroupTexts(_container);
    // From here on the creation works on copies. The sheet may be destroyed during a wait, and
    // edits made meanwhile must not mix into a request already begun.
    const QString name = _name->field()->text().trimmed();
    const QStringList memberIds = _selected;
    const bool isPublic = _isPublic;
    const std::shared_ptr<AppTemporaryFile> avatarFile = _avatarFile;
    // The grid is gathered only when no picture was cropped, and before any wait, since it reads
    // the sheet's rows and selection.
    const QList<GroupAvatarMember> grid = avatarFile ? QList<GroupAvatarMember>() : gridMembers();
    auto uploads = _container.read(uploadServiceProvider);
    auto list = _container.read(chatListProvider);
    const QPointer<QWidget> context = _context;
    try {
        std::optional<QString> avatar;
        // An exception from the upload of the user's own picture reaches the catch below and stops
        // the creation, unlike a failed grid.
        if (avatarFile) avatar = co_await uploads->uploadAvatar(avatarFile->path());
        else avatar = co_await composeAndUploadGridAvatar(grid, uploads);
        // Handed to the call to carry back the server's reason. If it stays empty,
        // finishCreateSheet() shows the general failure text.
        auto refusal = std::make_shared<QString>();
        const std::optional<ChatItem> chat =
            co_await list->createGroupFromServer(name, memberIds, avatar, isPublic, refusal);
        // If the sheet went away during the wait, the answer is dropped: no chat opens and no
        // message appears.
        if (!self || !self->isShown()) co_return;
        // Refused: the sheet stays, with the server's reason.
        if (!finishCreateSheet(this, context, chat, *refusal, t.createGroupFailed(), QStringLiteral("group"),
                               _isDesktop ? &_container : nullptr)) setCreating(false);
        // After a success the button stays busy while the sheet closes, so no second group can be
        // started from it.
        co_return;
    } catch (const std::exception &e) {
        if (self && self->isShown())
            showCreateSheetFailure(this, t.createGroupFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Reached only after an exception, since the try block returns on each of its own paths. It
    // frees the button for another attempt.
    if (self && self->isShown()) setCreating(false);
}

CreateGroupSheet *showCreateGroupSheet(QWidget *context, AppContainer &container, bool isDesktop) {
    auto *sheet = new CreateGroupSheet(container, context, isDesktop);
    const ui::ModalOptions options = createSheetModalOptions();
    QPointer<CreateGroupSheet> watch(sheet);
    // The sheet object may still exist when its modal has ended. Marking it makes isShown() false,
    // which stops coroutines that would otherwise go on with a closed sheet.
    ui::showBottomSheet(context, sheet, options).then([watch](const QVariant &) {
        if (watch) watch->markDismissed();
    });
    watch->setFocus();
    return sheet;
}

} // namespace lirune
