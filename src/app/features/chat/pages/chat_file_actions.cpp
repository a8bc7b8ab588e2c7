// The conversation screen's actions on the file behind a message: open it
// with the desktop's application, show it in the file manager, save a copy
// where the user chooses. Files for opening and showing are downloaded once
// into the media cache folder and used from there afterwards. The downloads
// are the file bubble's: one running download per target file.
#include "features/chat/pages/chat_detail_page.h"

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/file_opener.h"
#include "core/platform/platform_registry.h"
#include "core/services/media_file_cache.h"
#include "core/ui/message_bar.h"
#include "features/chat/pages/message_file_paths.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/file_bubble_download.h"

#include <QFileInfo>
#include <QPointer>

namespace lirune {

namespace message_file_actions_detail {

constexpr int kSnackBarMs = 2000;

void showSnackBar(const QPointer<ChatDetailPage> &page, const QString &text) {
    if (!page) return;
    ui::MessageBarOptions options;
    options.durationMs = kSnackBarMs;
    ui::MessageBar::show(page.data(), text, options);
}

bool hasMediaUrl(const MessageItem &m) { return m.mediaUrl && !m.mediaUrl->isEmpty(); }

// The kept file at `path`, downloaded first when it is not there; an error
// text when that failed.
QCoro::Task<std::optional<QString>> ensureKept(QPointer<ChatDetailPage> page, MessageItem m, QString path) {
    if (QFileInfo(path).isFile()) co_return std::nullopt;
    showSnackBar(page, chat_texts::text(u"chat_downloading_file"));
    auto fetching = FileBubbleDownload::fetchOnce(message_files::fullMediaUrl(*m.mediaUrl), path);
    const DownloadOutcome out = co_await std::move(fetching);
    if (!out.ok) co_return FileBubbleDownload::failureText(out);
    co_return std::nullopt;
}

} // namespace message_file_actions_detail

QCoro::Task<void> ChatDetailPage::_handleOpenFile(MessageItem message) {
    namespace d = message_file_actions_detail;
    QPointer<ChatDetailPage> self(this);
    if (!d::hasMediaUrl(message)) {
        d::showSnackBar(self, chat_texts::text(u"chat_file_missing"));
        co_return;
    }
    const QString path = message_files::openCachePath(MediaFileCache::instance()._cacheDir(), message);
    std::optional<QString> error = co_await d::ensureKept(self, message, path);
    if (!error) {
        auto *opener = platform::registry().get<platform::FileOpener>();
        if (!opener || !opener->openFile(path)) error = QStringLiteral("No application could be started for the file");
    }
    if (!error) co_return;
    LOG_LINE("ChatDetail", QStringLiteral("Open file error: ") + *error);
    d::showSnackBar(self, chat_texts::text(u"chat_open_failed").arg(*error));
}

QCoro::Task<void> ChatDetailPage::_handleShowInFolder(MessageItem message) {
    namespace d = message_file_actions_detail;
    QPointer<ChatDetailPage> self(this);
    if (!d::hasMediaUrl(message)) {
        d::showSnackBar(self, chat_texts::text(u"chat_file_missing"));
        co_return;
    }
    const QString path = message_files::revealCachePath(MediaFileCache::instance()._cacheDir(), message);
    std::optional<QString> error = co_await d::ensureKept(self, message, path);
    if (!error) {
        auto *opener = platform::registry().get<platform::FileOpener>();
        if (!opener || !opener->showInFolder(path)) error = QStringLiteral("The file manager could not be started");
    }
    if (!error) co_return;
    LOG_LINE("ChatDetail", QStringLiteral("Show in folder error: ") + *error);
    d::showSnackBar(self, chat_texts::text(u"chat_operation_failed_reason").arg(*error));
}

QCoro::Task<void> ChatDetailPage::_handleSaveAs(MessageItem message) {
    namespace d = message_file_actions_detail;
    QPointer<ChatDetailPage> self(this);
    if (!d::hasMediaUrl(message)) {
        d::showSnackBar(self, chat_texts::text(u"chat_cannot_save_missing"));
        co_return;
    }
    const QString proposed = message_files::proposedSaveName(message, scheduler().nowMs());
    auto *dialogs = platform::registry().get<platform::FileDialogs>();
    std::optional<QString> error;
    if (!dialogs) {
        error = QStringLiteral("No save dialog");
    } else {
        // The dialog asks before an existing file is replaced.
        const std::optional<QString> chosen = co_await dialogs->saveFile(this, chat_texts::text(u"chat_save_file"), proposed);
        if (!chosen) co_return;
        auto fetching = FileBubbleDownload::fetchOnce(message_files::fullMediaUrl(*message.mediaUrl), *chosen);
        const DownloadOutcome out = co_await std::move(fetching);
        if (out.ok) {
            d::showSnackBar(self, chat_texts::text(u"chat_file_saved"));
            co_return;
        }
        error = FileBubbleDownload::failureText(out);
    }
    LOG_LINE("ChatDetail", QStringLiteral("Save as error: ") + *error);
    d::showSnackBar(self, chat_texts::text(u"chat_save_failed_reason").arg(*error));
}

} // namespace lirune
