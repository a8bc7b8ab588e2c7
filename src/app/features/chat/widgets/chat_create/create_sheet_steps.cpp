/*
 * Supplies the stages that sheets for creating a chat go through: how they are shown, how a
 * picture is picked and cropped, and how a creation ends in a message or an opened chat. It keeps
 * no state; the calling sheet passes itself in, along with a test of whether it is still open. The
 * picture path runs from the picker through a reduced copy to the crop dialog.
 */
#include "features/chat/widgets/chat_create/create_sheet_steps.h"

#include "core/async/shared_future.h"
#include "core/router/app_router.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "shared/widgets/image_file_picker.h"
#include "shared/widgets/picked_image.h"

#include <QColor>
#include <QWidget>

namespace lirune {

namespace {
constexpr int kSheetAvatarPickSide = 800;
constexpr int kSheetAvatarPickQuality = 85;
constexpr double kSheetMinFraction = 0.5;
constexpr double kSheetMaxFraction = 0.95;
} // namespace

ui::ModalOptions createSheetModalOptions() {
    ui::ModalOptions options;
    options.transparentSheet = true;
    options.sheetMinFraction = kSheetMinFraction;
    options.sheetMaxFraction = kSheetMaxFraction;
    return options;
}

QCoro::Task<std::optional<QString>> pickCroppedSheetAvatar(QWidget *sheet, QString title,
                                                           std::function<bool()> stillOpen) {
    const SharedFuture<std::optional<QString>> picked = ImageFilePicker::pickImage(sheet);
    const std::optional<QString> path = co_await picked;
    // The sheet is a plain pointer that may dangle after a wait, so it is used again only after
    // stillOpen() has said yes. The test itself must therefore not depend on the sheet being
    // alive.
    if (!stillOpen() || !path) co_return std::nullopt;
    // The crop works on a copy of at most 800 px at quality 85; a file that
    // cannot be read as a picture goes to the crop dialog as it is, which
    // tells the user. The copy is deleted whichever way the crop ends.
    const QString copy = co_await reencodePickedImageToFile(*path, kSheetAvatarPickSide, kSheetAvatarPickQuality,
                                                            QStringLiteral("picked_sheet_avatar_"));
    std::optional<QString> croppedPath;
    // There is no early return here: even when the sheet has gone, control must reach the removal
    // of the copy below.
    if (stillOpen()) {
        const SharedFuture<std::optional<QString>> cropped = showAvatarCropDialog(sheet, copy.isEmpty() ? *path : copy, title);
        croppedPath = co_await cropped;
    }
    // Only the copy is deleted. When it is empty the dialog worked on the user's own file, which
    // must stay.
    if (!copy.isEmpty()) removeAppTemporaryFile(copy);
    if (!stillOpen() || !croppedPath) co_return std::nullopt;
    co_return croppedPath;
}

void showCreateSheetFailure(QWidget *sheet, const QString &text) {
    ui::MessageBarOptions options;
    options.background = QColor(0xF4, 0x43, 0x36);
    ui::MessageBar::show(sheet, text, options);
}

bool finishCreateSheet(QWidget *sheet, QWidget *context, const std::optional<ChatItem> &chat, const QString &refusal,
                       const QString &failedText, const QString &type, AppContainer *desktop) {
    if (!chat) {
        // The server's reason wins, and the caller's general text stands in when that reason is
        // empty.
        showCreateSheetFailure(sheet, refusal.isEmpty() ? failedText : refusal);
        return false;
    }
    ui::ModalRoute::closeFrom(sheet);
    if (desktop) {
        // Any type other than "channel" opens as a group.
        const ChatType kind = type == QLatin1String("channel") ? ChatType::channel : ChatType::group;
        desktop::openChat(*desktop, SelectedChatInfo{chat->id, chat->name, chat->avatar, kind});
        return true;
    }
    const QString route = createdChatRoute(chat->id, chat->name, type);
    // The caller's context may have gone during the request. Without a context, a router or a
    // route nothing is opened, yet the result is still true, because the chat was created.
    if (router::AppRouter *router = context ? router::AppRouter::of(context) : nullptr; router && !route.isEmpty())
        (void)router->push(route);
    return true;
}

} // namespace lirune
