/*
 * Turns picked or dropped files and wallet results into chat messages. Pictures and videos picked
 * from the menu join the composer's pending media, while picked files and drops start sending at
 * once and update the chat list's preview. Notifiers, composer and details are fetched through the
 * page's callbacks when needed, and a missing one drops its step. The picking and paying
 * coroutines take a lifetime guard before their first wait and test it before touching members
 * again, since the page may close while a dialog or wallet page is open.
 */
#include "features/chat/pages/chat_attachments.h"

#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/api/auth_service.h"
#include "core/ui/message_bar.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/system_settings_service.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/utils/attachment_kinds.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/attachments/desktop_attach_menu.h"
#include "features/chat/widgets/attachments/file_size_exceeded_dialog.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transfer_info.h"
#include "features/wallet/pages/send_red_packet_page.h"
#include "features/wallet/pages/transfer_page.h"

#include <QImageReader>

namespace lirune {
namespace {

// Width and height from the file's picture; none when it cannot be read.
std::pair<std::optional<qint64>, std::optional<qint64>> attachedImageSize(const QString &path) {
    QImageReader reader(path);
    // With this on, read() returns an upright picture, but size() still gives the stored size, so
    // the header path below has to swap the sides itself.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The header is normally enough; the whole picture is decoded only when its format cannot tell
    // the size up front.
    if (!size.isValid()) {
        const QImage image = reader.read();
        if (image.isNull()) return {std::nullopt, std::nullopt};
        size = image.size();
    } else if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        // The 270-degree and mirrored quarter turns contain this bit too, so one test covers them:
        // a photo stored as 4000x3000 with a quarter turn is reported as 3000x4000.
        size.transpose();
    }
    return {qint64(size.width()), qint64(size.height())};
}

// Starts a send without waiting for it; the list shows its outcome.
void startAttachmentSend(QCoro::Task<void> task) {
    // The task is a parameter, so it lives in the coroutine frame; a capture would die with the
    // lambda object at the end of this statement.
    [](QCoro::Task<void> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}

QCoro::Task<SystemSettings> attachmentSettings(AppContainer *container) {
    if (!container) co_return SystemSettings{};
    // Held in the coroutine frame, the shared service stays alive until the settings arrive.
    auto service = container->read(systemSettingsServiceProvider);
    auto reading = service->getSettings();
    co_return co_await std::move(reading);
}

} // namespace

// _widget is set from the member, which is declared first and so already filled. Being a QPointer
// it turns null when the page's widget dies, which the raw pointer in _page does not; _mounted
// relies on that.
ChatAttachments::ChatAttachments(Page page) : _page(std::move(page)), _widget(_page.widget) {}

ChatAttachments::~ChatAttachments() = default;

void ChatAttachments::_showAttachmentOptions() {
    ChatComposer *composer = _page.composer ? _page.composer() : nullptr;
    QWidget *button = composer ? composer->inputBar()->attachButton() : nullptr;
    // The menu entries outlive this call, so each carries the guard and does nothing once this
    // object is gone.
    const Lifetime::Guard alive = _lifetime.guard();
    auto media = [this, alive] {
        if (alive) (void)_pickAndSendMediaDesktop();
    };
    auto file = [this, alive] {
        if (alive) (void)_pickFile();
    };
    auto redPacket = [this, alive] {
        if (alive) (void)_sendRedPacket();
    };
    auto transfer = [this, alive] {
        if (alive) (void)_transfer();
    };
    auto entries = DesktopAttachMenu::entries(_page.type == ChatType::private_, media, file, redPacket, transfer);
    const bool dark = _page.isDark && _page.isDark();
    if (!DesktopAttachMenu::open(button, std::move(entries), dark)) (void)_pickAndSendMediaDesktop();
}

QCoro::Task<void> ChatAttachments::_pickAndSendMediaDesktop() {
    auto *dialogs = platform::registry().get<platform::FileDialogs>();
    if (!dialogs) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    auto opening = dialogs->openFiles(_widget, AttachmentKinds::mediaFilter());
    const QList<platform::ChosenFile> chosen = co_await std::move(opening);
    if (!alive || chosen.isEmpty()) co_return;
    auto reading = attachmentSettings(_page.container);
    const SystemSettings settings = co_await std::move(reading);
    if (!alive) co_return;
    // Looked up after both waits, so that no composer pointer is held across them.
    ChatComposer *composer = _page.composer ? _page.composer() : nullptr;
    if (!composer) co_return;

    const qint64 maxImage = AttachmentKinds::limitBytes(settings.maxImageSize);
    const qint64 maxVideo = AttachmentKinds::limitBytes(settings.maxVideoSize);
    // Media already pending count towards the limit of nine: with 7 waiting, the loop takes two
    // more and breaks at the next file. Files skipped for their size use up no place.
    const qsizetype already = composer->pendingMedia().size();
    QList<AlbumMediaRecord> picked;
    for (const platform::ChosenFile &f : chosen) {
        if (already + picked.size() >= kMaxPending) break; // the rest is dropped silently
        const bool video = AttachmentKinds::isPickedVideo(f.name);
        // A file of exactly the limit passes. A larger one gets its own dialog and is skipped, and
        // the loop goes on with the rest.
        if (video && f.size > maxVideo) {
            if (_mounted()) _showFileSizeExceededDialog(f.size, maxVideo, chat_texts::text(u"video"));
            continue;
        }
        if (!video && f.size > maxImage) {
            if (_mounted()) _showFileSizeExceededDialog(f.size, maxImage, chat_texts::text(u"photo"));
            continue;
        }
        AlbumMediaRecord m;
        m.path = f.path;
        m.isVideo = video;
        if (!video) std::tie(m.width, m.height) = attachedImageSize(f.path);
        picked.append(std::move(m));
    }
    // When nothing was accepted, the composer keeps its media and the focus stays where it was.
    if (picked.isEmpty()) co_return;
    // The setter takes the full list, so the earlier media are put in front and the new ones
    // follow in the order picked.
    composer->setPendingMedia(composer->pendingMedia() + picked);
    composer->field()->setFocus(Qt::OtherFocusReason);
}

// Unlike media, picked files bypass the composer: each one within the limit becomes its own
// message at once, in the order chosen.
QCoro::Task<void> ChatAttachments::_pickFile() {
    auto *dialogs = platform::registry().get<platform::FileDialogs>();
    if (!dialogs) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    auto opening = dialogs->openFiles(_widget, {});
    const QList<platform::ChosenFile> chosen = co_await std::move(opening);
    if (!alive || chosen.isEmpty()) co_return;
    auto reading = attachmentSettings(_page.container);
    const SystemSettings settings = co_await std::move(reading);
    if (!alive) co_return;
    const qint64 maxFile = AttachmentKinds::limitBytes(settings.maxFileSize);
    auto messages = _page.messages ? _page.messages() : nullptr;
    auto list = _page.chatList ? _page.chatList() : nullptr;
    for (const platform::ChosenFile &f : chosen) {
        if (f.size > maxFile) {
            if (_mounted()) _showFileSizeExceededDialog(f.size, maxFile, chat_texts::text(u"file"));
            continue;
        }
        // The send is only started here, so the preview below changes before its outcome is known.
        if (messages) startAttachmentSend(messages->sendFileMessage(f.path, f.name));
        if (list) list->updateLastMessage(_page.chatId, QStringLiteral("[文件]"), MessageContentType::file);
    }
    // Runs once after the loop, even when no file was small enough to send.
    if (_page.scrollToBottom) _page.scrollToBottom();
}

void ChatAttachments::_showFileSizeExceededDialog(qint64 sizeBytes, qint64 limitBytes, const QString &kind) {
    if (!_widget) return;
    FileSizeExceededDialog::show(_widget, sizeBytes, limitBytes, kind);
}

// Sorts each path by its drop kind and starts the matching send; the preview and type chosen in
// the branch then reach the chat list together.
QCoro::Task<void> ChatAttachments::_handleDroppedFiles(QList<QString> paths) {
    const Lifetime::Guard alive = _lifetime.guard();
    for (const QString &path : paths) {
        // Tested for each file, because a send or list update in the previous round may have led
        // to the page closing.
        if (!alive) co_return;
        auto messages = _page.messages ? _page.messages() : nullptr;
        auto list = _page.chatList ? _page.chatList() : nullptr;
        QString preview;
        // The file branch relies on this default and sets only the preview.
        MessageContentType type = MessageContentType::file;
        switch (AttachmentKinds::dropKind(path)) {
        case AttachmentKinds::DropKind::image: {
            // A picture that cannot be read yields no width or height and is still handed to the
            // send.
            const auto [width, height] = attachedImageSize(path);
            if (messages) startAttachmentSend(messages->sendImageMessage(path, width, height));
            preview = QStringLiteral("[图片]");
            type = MessageContentType::photo;
            break;
        }
        case AttachmentKinds::DropKind::video:
            if (messages) startAttachmentSend(messages->sendVideoMessage(path));
            preview = QStringLiteral("[视频]");
            type = MessageContentType::video;
            break;
        case AttachmentKinds::DropKind::file: {
            const QString name = AttachmentKinds::nameOfPath(path);
            if (messages) startAttachmentSend(messages->sendFileMessage(path, name));
            preview = QStringLiteral("[文件] ") + name;
            break;
        }
        }
        if (list) list->updateLastMessage(_page.chatId, preview, type);
    }
    if (alive && _page.scrollToBottom) _page.scrollToBottom();
    co_return;
}

std::pair<std::optional<QString>, QString> ChatAttachments::_me() const {
    std::optional<QString> avatar;
    QString nickname;
    if (_page.container) {
        const auto &auth = _page.container->read(authServiceProvider)->state();
        if (auth.user) {
            avatar = auth.user->avatar;
            nickname = auth.user->nickname;
        }
    }
    // An empty avatar string counts as none, and an empty nickname falls back just as a missing
    // user does.
    if (avatar && avatar->isEmpty()) avatar.reset();
    return {avatar, nickname.isEmpty() ? QStringLiteral("我") : nickname};
}

namespace {

// The name and avatar the wallet pages show for the open chat: the details'
// when they have them, else the screen's own.
std::pair<QString, std::optional<QString>> walletPayee(const ChatAttachments::Page &page,
                                                       const std::optional<Chat> &chat) {
    // An empty string in the details counts as missing: details named "" on a page named "Team"
    // give "Team".
    QString name = chat && chat->name && !chat->name->isEmpty() ? *chat->name : page.name;
    std::optional<QString> avatar = chat && chat->avatar && !chat->avatar->isEmpty() ? chat->avatar : page.avatar;
    if (name.isEmpty()) name = QStringLiteral("用户");
    if (avatar && avatar->isEmpty()) avatar.reset();
    return {name, avatar};
}

} // namespace

QCoro::Task<void> ChatAttachments::_sendRedPacket() {
    if (!_widget) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    const std::optional<Chat> chat = _page.details ? _page.details() : std::nullopt;
    const auto [name, avatar] = walletPayee(_page, chat);
    // The last argument is true for groups alone, so a channel is passed on like a private chat.
    const SharedFuture<QVariant> paying =
        SendRedPacketPage::open(_widget, _page.chatId, name, avatar, _page.type == ChatType::group);
    const QVariant result = co_await paying;
    // The exact type tells a completed packet from a page that was merely closed: any other value,
    // an empty QVariant included, ends here without a message.
    if (!alive || result.metaType() != QMetaType::fromType<RedPacketInfo>()) co_return;
    const RedPacketInfo info = result.value<RedPacketInfo>();
    const auto [myAvatar, myName] = _me();
    auto messages = _page.messages ? _page.messages() : nullptr;
    if (messages) messages->addRedPacketMessage(fromStd(info.toJson().dump()), myAvatar, myName);
    if (auto list = _page.chatList ? _page.chatList() : nullptr)
        list->updateLastMessage(_page.chatId, QStringLiteral("[红包]"), MessageContentType::redPacket);
    if (_page.scrollToBottom) _page.scrollToBottom();
    LOG_LINE("Chat", QStringLiteral("Red packet message added"));
}

// Money goes to the peer's user id only: a transfer is not opened before the
// chat's details name the other member.
QCoro::Task<void> ChatAttachments::_transfer() {
    if (!_widget) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    const std::optional<Chat> chat = _page.details ? _page.details() : std::nullopt;
    const std::optional<QString> receiver = chat ? chat->targetUserId : std::nullopt;
    // There is no fallback to the chat id here, unlike for calls and profiles, because a wrong
    // receiver would misdirect money.
    if (!receiver || receiver->isEmpty()) {
        ui::MessageBar::show(_widget, chat_texts::text(u"operation_failed"));
        co_return;
    }
    const auto [name, avatar] = walletPayee(_page, chat);
    const SharedFuture<QVariant> paying = TransferPage::open(_widget, *receiver, name, avatar);
    const QVariant result = co_await paying;
    // As with red packets, anything but the expected record means that nothing is added to the
    // chat.
    if (!alive || result.metaType() != QMetaType::fromType<TransferInfo>()) co_return;
    const TransferInfo info = result.value<TransferInfo>();
    const auto [myAvatar, myName] = _me();
    auto messages = _page.messages ? _page.messages() : nullptr;
    // The arguments differ in order from addRedPacketMessage: avatar and name come first, the JSON
    // text last.
    if (messages) messages->addTransferMessage(myAvatar, myName, fromStd(info.toJson().dump()));
    if (auto list = _page.chatList ? _page.chatList() : nullptr)
        list->updateLastMessage(_page.chatId, QStringLiteral("[转账]"), MessageContentType::transfer);
    if (_page.scrollToBottom) _page.scrollToBottom();
    LOG_LINE("Chat", QStringLiteral("Transfer message added"));
}

} // namespace lirune
