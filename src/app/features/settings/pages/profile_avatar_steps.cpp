// The avatar steps of the profile page: the sheet, picking, cropping,
// uploading and deleting. A new avatar is stored at once (no save needed).
#include "features/settings/pages/profile_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/services/api/auth_service.h"
#include "core/services/upload_service.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/utils/app_temp_dir.h"
#include "features/settings/widgets/profile_avatar_sheet.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "shared/widgets/camera_photo_page.h"
#include "shared/widgets/image_file_picker.h"
#include "shared/widgets/picked_image.h"

#include <QPointer>

#include <exception>

namespace lirune {
namespace {
constexpr int kPickedAvatarMaxSide = 1200;
} // namespace

QCoro::Task<void> ProfilePage::_changeAvatar() {
    QPointer<ProfilePage> self(this);
    const SharedFuture<QVariant> chosen = ui::showBottomSheet(this, new ProfileAvatarSheet, ui::ModalOptions{});
    const QVariant choice = co_await chosen;
    if (!self || !choice.isValid()) co_return;
    switch (ProfileAvatarSheet::Choice(choice.toInt())) {
    case ProfileAvatarSheet::Choice::camera: co_await _pickAvatarFromCamera(); break;
    case ProfileAvatarSheet::Choice::gallery: co_await _pickAvatarFromGallery(); break;
    case ProfileAvatarSheet::Choice::remove: co_await _deleteAvatar(); break;
    case ProfileAvatarSheet::Choice::cancel: break;
    }
}

QCoro::Task<void> ProfilePage::_pickAvatarFromCamera() {
    // Without a camera the photo page answers nothing at once and the step ends quietly.
    QPointer<ProfilePage> self(this);
    const SharedFuture<std::optional<QString>> taken = CameraPhotoPage::takePhoto(this, kPickedAvatarMaxSide);
    const std::optional<QString> path = co_await taken;
    if (!self || !path) {
        if (path) removeAppTemporaryFile(*path);
        co_return;
    }
    co_await _cropAndUploadAvatar(*path);
    removeAppTemporaryFile(*path);
}

QCoro::Task<void> ProfilePage::_pickAvatarFromGallery() {
    QPointer<ProfilePage> self(this);
    const SharedFuture<std::optional<QString>> picked = ImageFilePicker::pickImage(this);
    const std::optional<QString> path = co_await picked;
    if (!self || !path) co_return;
    // The crop works on a copy of at most 1200 px at quality 85, as the camera
    // gives; a file that cannot be read as a picture goes to the crop dialog
    // as it is, which tells the user.
    const QString copy = co_await reencodePickedImageToFile(*path, kPickedAvatarMaxSide, CameraPhotoPage::kQuality,
                                                            QStringLiteral("picked_avatar_"));
    if (!self) {
        if (!copy.isEmpty()) removeAppTemporaryFile(copy);
        co_return;
    }
    co_await _cropAndUploadAvatar(copy.isEmpty() ? *path : copy);
    if (!copy.isEmpty()) removeAppTemporaryFile(copy);
}

QCoro::Task<void> ProfilePage::_cropAndUploadAvatar(QString path) {
    QPointer<ProfilePage> self(this);
    const SharedFuture<std::optional<QString>> cropped = showAvatarCropDialog(this, path, i18n::currentTexts().get(u"crop_avatar"));
    const std::optional<QString> file = co_await cropped;
    if (!self || !file) co_return;
    co_await _uploadAvatar(*file);
}

QCoro::Task<void> ProfilePage::_uploadAvatar(QString file) {
    // The upload and the profile update finish also when the page closes
    // meanwhile: everything they need is held here, not in the page.
    QPointer<ProfilePage> self(this);
    setBusy(true);
    std::shared_ptr<AuthService> auth = _auth;
    auto uploads = _container.read(uploadServiceProvider);
    try {
        const std::optional<QString> url = co_await uploads->uploadAvatar(file);
        removeAppTemporaryFile(file);
        if (!url) {
            if (self) showError(i18n::currentTexts().get(u"upload_avatar_failed"), 4000);
        } else {
            // On success the service evicts the old picture from the avatar
            // cache and fetches the new one.
            const ApiResponse<Json> r = co_await auth->updateProfile(std::nullopt, std::nullopt, *url, std::nullopt);
            if (r.code != 0 && self) showError(r.message, 4000);
        }
    } catch (const std::exception &e) {
        if (self) showError(i18n::currentTexts().get(u"upload_failed_prefix") + QString::fromUtf8(e.what()), 4000);
    }
    if (self) setBusy(false);
}

QCoro::Task<void> ProfilePage::_deleteAvatar() {
    QPointer<ProfilePage> self(this);
    setBusy(true);
    std::shared_ptr<AuthService> auth = _auth;
    const ApiResponse<Json> r = co_await auth->updateProfile(std::nullopt, std::nullopt, QString(), std::nullopt);
    if (!self) co_return;
    if (r.code == 0) {
        ui::MessageBarOptions options;
        options.durationMs = 1000;
        ui::MessageBar::show(this, i18n::currentTexts().get(u"avatar_deleted"), options);
    }
    setBusy(false);
}

} // namespace lirune
