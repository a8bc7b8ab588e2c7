#include "register_plugins.h"

#include "core/constants/app_identity.h"
#include "core/platform/platform_registry.h"
#include "core/utils/app_module.h"
#include "dbus_notifier.h"
#include "module_web_view_factory.h"
#include "dbus_screen_saver.h"
#include "desktop_file_opener.h"
#include "fprintd_auth.h"
#include "keychain_store.h"
#include "media_sound_player.h"
#include "network_connectivity.h"
#include "pictures_folder_saver.h"
#include "qt_audio_recorder.h"
#include "qt_camera_preview.h"
#include "qt_file_dialogs.h"
#include "qt_lifecycle.h"
#include "qt_media_playback.h"
#include "qt_qr_camera.h"
#include "qt_tray.h"
#include "qt_window_control.h"
#include "rtc_engine_loader.h"
#include "window_hot_keys.h"
#include "xdg_photo_library.h"
#include "video_frame_decoder.h"

#include <QImage>
#include <stdexcept>

namespace lirune::linux_platform {

using platform::BuiltInPlugin;
using platform::PluginKind;
using platform::UnavailablePlugin;

namespace {

// One entry point of the video decoder module installed next to App.
QFunctionPointer videoModuleSymbol(const char *symbol) {
    return loadAppModuleSymbol(QStringLiteral("libLiruneVideo.so"), symbol, nullptr);
}

// The first frame of a video through the decoder module.
QImage registeredVideoFirstFrame(const QString &path) {
    static const auto fn = reinterpret_cast<LiruneVideoFirstFrameFn>(videoModuleSymbol(LIRUNE_VIDEO_FIRST_FRAME_SYMBOL));
    if (!fn) throw std::runtime_error("video decoder unavailable");
    QImage frame;
    QString error;
    if (!fn(&path, &frame, &error)) throw std::runtime_error(error.toStdString());
    return frame;
}

// The length of a video through the decoder module; 0 when unknown.
int registeredVideoDuration(const QString &path) {
    static const auto fn = reinterpret_cast<LiruneVideoDurationFn>(videoModuleSymbol(LIRUNE_VIDEO_DURATION_SYMBOL));
    int seconds = 0;
    QString error;
    return fn && fn(&path, &seconds, &error) ? seconds : 0;
}

} // namespace

void registerGeneratedPlugins(platform::PlatformRegistry &r, QWidget *window) {
    const QString appName = QString::fromLatin1(identity::kApplicationName);
    // The UI engine's own lifecycle channel comes first.
    r.registerPlugin(std::make_shared<QtLifecycle>());
    // The plug-in table, in order. Kinds whose Linux side is not built yet
    // register as unavailable: every use of them reports a failure.
    // The call engine, from its module on first use.
    r.registerPlugin(std::make_shared<ModuleRtcEngineFactory>());
    r.registerPlugin(std::make_shared<MediaSoundPlayers>());
    r.registerPlugin(std::make_shared<NetworkConnectivity>());
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::DropTarget));
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::DeviceInfo));
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::EmojiPicker));
    r.registerPlugin(std::make_shared<QtFileDialogs>());
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::OpenSavePanels));
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::ImageCompress));
    r.registerPlugin(std::make_shared<DbusNotifier>(appName));
    r.registerPlugin(std::make_shared<KeychainStore>(QString::fromLatin1(identity::kKeychainService)));
    r.registerPlugin(std::make_shared<PicturesFolderSaver>());
    r.registerPlugin(std::make_shared<WindowHotKeys>());
    // One camera for the QR scanner and the call previews.
    const auto camera = std::make_shared<QtQrCamera>();
    r.registerPlugin(std::make_shared<QtCameraPreview>(camera));
    r.registerPlugin(std::make_shared<BuiltInPlugin>(PluginKind::ObjectDatabase));
    // fprintd on the system bus; LIRUNE_FPRINTD_BUS_ADDRESS points it at another bus.
    r.registerPlugin(std::make_shared<platform::FprintdAuth>(qEnvironmentVariable("LIRUNE_FPRINTD_BUS_ADDRESS")));
    r.registerPlugin(camera);
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::AppVersion));
    r.registerPlugin(std::make_shared<XdgPhotoLibrary>(QString(), QString(), &registeredVideoFirstFrame,
                                                       &registeredVideoDuration));
    r.registerPlugin(std::make_shared<QtAudioRecorder>());
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::ScreenGeometry));
    r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::ShareSheet));
    r.registerPlugin(std::make_shared<BuiltInPlugin>(PluginKind::Preferences));
    r.registerPlugin(std::make_shared<BuiltInPlugin>(PluginKind::Sqlite));
    r.registerPlugin(std::make_shared<QtTray>());
    r.registerPlugin(std::make_shared<DesktopFileOpener>());
    r.registerPlugin(std::make_shared<QtMediaPlayback>());
    r.registerPlugin(std::make_shared<DbusScreenSaver>(appName));
    r.registerPlugin(std::make_shared<ModuleWebViewFactory>());
    if (window) r.registerPlugin(std::make_shared<QtWindowControl>(window));
    else r.registerPlugin(std::make_shared<UnavailablePlugin>(PluginKind::WindowControl));
}

} // namespace lirune::linux_platform
