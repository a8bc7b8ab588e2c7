#pragma once

#include "core/di/app_container.h"

#include <QObject>
#include <optional>

namespace lirune {

// Message display preferences of the signed-in account. Only the chat settings
// page reads and writes them; nothing else changes with them.
struct MessageSettings {
    bool showPreview = true;         // "msg_show_preview"
    bool showLinkPreview = true;     // "msg_show_link_preview"
    bool autoDownloadImages = true;  // "msg_auto_download_images"
    bool autoDownloadVideos = false; // "msg_auto_download_videos"
    bool autoPlayGif = true;         // "msg_auto_play_gif"
    double fontSize = 16.0;          // "msg_font_size"

    struct Change {
        std::optional<bool> showPreview, showLinkPreview, autoDownloadImages, autoDownloadVideos, autoPlayGif;
        std::optional<double> fontSize;
    };
    MessageSettings copyWith(const Change &change) const;
    bool operator==(const MessageSettings &) const = default;
};

// Loads the settings from the preferences when created; each setter
// publishes at once, then writes its one key.
class MessageSettingsNotifier final : public QObject {
    Q_OBJECT
public:
    const MessageSettings &state() const { return _state; }
    void _loadSettings();
    void setShowPreview(bool value);
    void setShowLinkPreview(bool value);
    void setAutoDownloadImages(bool value);
    void setAutoDownloadVideos(bool value);
    void setAutoPlayGif(bool value);
    void setFontSize(double value);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(const MessageSettings &next);
    void setFlag(const MessageSettings::Change &change, const char *key, bool value);
    MessageSettings _state;
};

extern const Provider<MessageSettingsNotifier> messageSettingsProvider;

} // namespace lirune
