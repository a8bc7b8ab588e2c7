/*
 * Collects the details of a new channel and creates it on the server, uploading the picked picture
 * first if there is one. The form's state lives in the name field, the public flag and the
 * creating flag, and the create button is recomputed from the name and the creating flag whenever
 * either changes. Picking a picture and creating the channel are coroutines that can outlive the
 * sheet, so after each wait that is followed by use of the sheet they check that it still exists.
 * Dismissal is tracked apart from destruction, because a closed sheet may still be alive for a
 * while.
 */
#include "features/chat/widgets/chat_create/create_channel_sheet.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/services/upload_service.h"
#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "core/utils/app_temporary_file.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"
#include "features/chat/widgets/chat_create/create_sheet_steps.h"
#include "shared/widgets/chat_list_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace lirune {

namespace {

// Reads the language at the moment of the call, so each caller gets texts for the language in
// force then.
i18n::AppLocalizations createChannelTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

} // namespace

// The container is kept by reference and must outlive the sheet. The context widget is held
// through a QPointer, since it may be destroyed while the sheet is open.
CreateChannelSheet::CreateChannelSheet(AppContainer &container, QWidget *context, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _context(context), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("createChannelSheet"));
    const i18n::AppLocalizations t = createChannelTexts(container);
    _header = new CreateSheetHeader(t.createChannel(), t.create(), this);
    // The radius of -1 selects the circular shape of the tile.
    _avatar = new AvatarPickTile(
        70, -1,
        [](QPainter &p, const QRectF &box, const QColor &c) { ChatListIcons::paint(p, ChatListIcon::megaphone, box, c); },
        32, this);
    _name = new CountedNameField(t.channelName(), this);
    _description = new QPlainTextEdit(this);
    _description->setObjectName(QStringLiteral("channelDescription"));
    _description->setPlaceholderText(t.channelDescriptionOptional());
    _description->setFont(theme::appFont(15));
    _description->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid #D0D0D0; border-radius: 12px; padding: 6px 8px; }"));
    // Makes room for three lines of text plus a fixed 28 px; a line spacing of 20 gives a height
    // of 88.
    _description->setFixedHeight(3 * _description->fontMetrics().lineSpacing() + 28);
    _public = new GroupTypeOption(LineIcon::globe, t.publicChannel(), t.anyoneCanSubscribe(), this);
    _private = new GroupTypeOption(LineIcon::lock, t.privateChannel(), t.inviteOnlySubscribe(), this);
    _public->setObjectName(QStringLiteral("publicOption"));
    _private->setObjectName(QStringLiteral("privateOption"));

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
    auto *desc = new QHBoxLayout;
    desc->setContentsMargins(16, 4, 16, 12);
    desc->addWidget(_description);
    column->addLayout(desc);
    column->addWidget(_public);
    column->addWidget(_private);
    column->addSpacing(100);
    // Takes up surplus height below the options, so the form stays together at the top.
    column->addStretch(1);

    // Cancel stays usable during a creation. It only closes the sheet: a request under way is not
    // aborted, and its channel may still come into being.
    QObject::connect(_header->cancelButton(), &QAbstractButton::clicked, this,
                     [this] { ui::ModalRoute::closeFrom(this); });
    // A QCoro task starts running when it is called and goes on after its handle is dropped, so
    // discarding the result does not stop the work.
    QObject::connect(_header->createButton(), &QAbstractButton::clicked, this, [this] { (void)createChannel(); });
    QObject::connect(_avatar, &QAbstractButton::clicked, this, [this] { (void)pickAvatar(); });
    QObject::connect(_name->field(), &QLineEdit::textChanged, this, [this] { rebuild(); });
    QObject::connect(_public, &QAbstractButton::clicked, this, [this] { setType(true); });
    QObject::connect(_private, &QAbstractButton::clicked, this, [this] { setType(false); });
    setType(true); // a new channel starts public
    // The name is still empty here, so this leaves the create button disabled until something is
    // typed.
    rebuild();
}

// Asks for 80% of the height of the window the sheet sits in, so 700 px gives 560. While the sheet
// is a window of its own there is nothing to measure against, and the fixed 560 applies.
QSize CreateChannelSheet::sizeHint() const {
    const QWidget *w = window();
    return {400, w && w != this ? int(w->height() * 0.8) : 560};
}

// Trims in the same way as createChannel() does, so a name of spaces alone does not count and the
// name sent is not empty.
bool CreateChannelSheet::canCreate() const { return !_name->field()->text().trimmed().isEmpty(); }

// The flag and both rows change only together here, which keeps exactly one option selected.
// Clicking the option that is already selected changes nothing.
void CreateChannelSheet::setType(bool isPublic) {
    _isPublic = isPublic;
    _public->setSelected(isPublic);
    _private->setSelected(!isPublic);
}

void CreateChannelSheet::setCreating(bool creating) {
    _isCreating = creating;
    rebuild();
}

// Derives the button's whole state from the name and the creating flag. Text typed during a
// creation therefore cannot enable the button again.
void CreateChannelSheet::rebuild() {
    _header->createButton()->setEnabled(canCreate() && !_isCreating);
    _header->createButton()->setBusy(_isCreating);
}

void CreateChannelSheet::paintEvent(QPaintEvent *) { paintCreateSheetBackground(this); }

QCoro::Task<void> CreateChannelSheet::pickAvatar() {
    QPointer<CreateChannelSheet> self(this);
    // Made before the co_await: GCC 12 destroys the captures of a lambda
    // written inside a co_await expression twice, and this one holds a
    // QPointer whose second release frees the sheet's guard under it.
    std::function<bool()> stillOpen = [self] { return self && self->isShown(); };
    // Read before the wait, while the sheet and its container reference are certain to be there.
    const QString title = createChannelTexts(_container).cropChannelAvatar();
    const std::optional<QString> croppedPath = co_await pickCroppedSheetAvatar(this, title, std::move(stillOpen));
    // The pointer check comes first because the sheet may have been destroyed during the wait. No
    // path means no new picture, and an earlier choice is kept.
    if (!self || !croppedPath) co_return;
    // Replaces the sheet's hold on an earlier file. A creation already running keeps its own
    // shared pointer, so the file it uploads stays available.
    _avatarFile = std::make_shared<AppTemporaryFile>(*croppedPath);
    _avatar->setPicture(*croppedPath);
}

QCoro::Task<void> CreateChannelSheet::createChannel() {
    // The method is public and can be reached without the button, so it repeats the button's
    // conditions. The flag is set before the first wait, which makes a second call during a
    // creation return here.
    if (!canCreate() || _isCreating) co_return;
    setCreating(true);
    QPointer<CreateChannelSheet> self(this);
    // Everything the request needs is copied out before the first co_await. The sheet may be gone
    // afterwards, and edits made in the meantime must not change what is being created.
    const i18n::AppLocalizations t = createChannelTexts(_container);
    const QString name = _name->field()->text().trimmed();
    const QString descriptionText = _description->toPlainText().trimmed();
    // A blank description is passed as no value instead of as an empty string.
    const std::optional<QString> description =
        descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(descriptionText);
    const bool isPublic = _isPublic;
    const std::shared_ptr<AppTemporaryFile> avatarFile = _avatarFile;
    auto uploads = _container.read(uploadServiceProvider);
    auto list = _container.read(chatListProvider);
    const QPointer<QWidget> context = _context;
    try {
        std::optional<QString> avatar;
        // The upload has to finish first because its result is an argument of the creation. If it
        // throws, no channel is requested.
        if (avatarFile) avatar = co_await uploads->uploadAvatar(avatarFile->path());
        // Starts as an empty string and is read only after the call has returned, when it goes to
        // finishCreateSheet() along with the chat.
        auto refusal = std::make_shared<QString>();
        const std::optional<ChatItem> chat =
            co_await list->createChannelFromServer(name, description, avatar, isPublic, refusal);
        // If the sheet was closed in the meantime the result is not acted on here, so the new
        // channel does not open by surprise. When finishing succeeds the creating flag stays set,
        // which keeps the button blocked while the sheet goes away.
        if (!self || !self->isShown()) co_return;
        // Refused: the sheet stays, with the server's reason.
        if (!finishCreateSheet(this, context, chat, *refusal, t.createChannelFailed(), QStringLiteral("channel"),
                               _isDesktop ? &_container : nullptr)) setCreating(false);
        co_return;
    } catch (const std::exception &e) {
        if (self && self->isShown())
            showCreateSheetFailure(this, t.createChannelFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Reached only after an exception, since each path through the try block returns. It makes the
    // button usable again so that the user can retry with the form intact.
    if (self && self->isShown()) setCreating(false);
}

CreateChannelSheet *showCreateChannelSheet(QWidget *context, AppContainer &container, bool isDesktop) {
    auto *sheet = new CreateChannelSheet(container, context, isDesktop);
    const ui::ModalOptions options = createSheetModalOptions();
    // The sheet may already be destroyed when the modal reports its end, hence the guarded
    // pointer. If it is still alive, marking it dismissed tells running coroutines to leave it
    // alone.
    QPointer<CreateChannelSheet> watch(sheet);
    ui::showBottomSheet(context, sheet, options).then([watch](const QVariant &) {
        if (watch) watch->markDismissed();
    });
    return sheet;
}

} // namespace lirune
