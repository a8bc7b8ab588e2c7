#pragma once

// Interfaces through which App reaches the system. The executable registers
// one implementation per kind, in a fixed order, before App starts; tests
// register fakes. Interfaces here are header-only and carry no Q_OBJECT, so
// the executable implements them without linking App.
#include <QString>
#include <memory>

namespace lirune::platform {

// The plug-ins of the native shell, in registration order (1..30). Lifecycle
// (0) is the UI engine's own channel and is registered before them.
enum class PluginKind : int {
    AppLifecycle = 0,
    RtcBridge = 1,
    AudioPlayback,
    Connectivity,
    DropTarget,
    DeviceInfo,
    EmojiPicker,
    FileDialogs,
    OpenSavePanels,
    ImageCompress,
    Notifications,
    Keychain,
    PhotoSave,
    HotKeys,
    RtcWrapper,
    ObjectDatabase,
    Biometrics,
    QrScanner,
    AppVersion,
    PhotoLibrary,
    AudioRecording,
    ScreenGeometry,
    ShareSheet,
    Preferences,
    Sqlite,
    Tray,
    UrlLauncher,
    VideoPlayback,
    KeepAwake,
    WebView,
    WindowControl,
};

inline const char *pluginKindName(PluginKind k) {
    static const char *const names[] = {
        "app_lifecycle", "rtc_bridge", "audio_playback", "connectivity", "drop_target", "device_info",
        "emoji_picker", "file_dialogs", "open_save_panels", "image_compress", "notifications", "keychain",
        "photo_save", "hot_keys", "rtc_wrapper", "object_database", "biometrics", "qr_scanner", "app_version",
        "photo_library", "audio_recording", "screen_geometry", "share_sheet", "preferences", "sqlite", "tray",
        "url_launcher", "video_playback", "keep_awake", "web_view", "window_control",
    };
    const int i = int(k);
    return i >= 0 && i <= int(PluginKind::WindowControl) ? names[i] : "unknown";
}

class PlatformPlugin {
public:
    virtual ~PlatformPlugin() = default;
    virtual PluginKind kind() const = 0;
    // Which interface the object implements ("secure_store", ...). get<T>()
    // compares it with T::kInterface, so no RTTI crosses the library border.
    virtual const char *interfaceName() const = 0;
    // False for the stand-ins of facilities this system has no native side for.
    virtual bool isAvailable() const { return true; }
};

// A registered kind whose native side is missing: every lookup of an
// interface on it fails, and callers report that as a failure.
class UnavailablePlugin final : public PlatformPlugin {
public:
    explicit UnavailablePlugin(PluginKind k) : _kind(k) {}
    PluginKind kind() const override { return _kind; }
    const char *interfaceName() const override { return "unavailable"; }
    bool isAvailable() const override { return false; }

private:
    PluginKind _kind;
};

// A kind that App serves itself (its preferences file, its SQLite database):
// registered to keep the table complete.
class BuiltInPlugin final : public PlatformPlugin {
public:
    explicit BuiltInPlugin(PluginKind k) : _kind(k) {}
    PluginKind kind() const override { return _kind; }
    const char *interfaceName() const override { return "built_in"; }

private:
    PluginKind _kind;
};

} // namespace lirune::platform
