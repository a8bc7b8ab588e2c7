#include "features/settings/providers/message_settings_notifier.h"

#include "core/services/session/session_scoped.h"
#include "core/services/storage/preferences.h"

namespace lirune {

MessageSettings MessageSettings::copyWith(const Change &c) const {
    MessageSettings next = *this;
    if (c.showPreview) next.showPreview = *c.showPreview;
    if (c.showLinkPreview) next.showLinkPreview = *c.showLinkPreview;
    if (c.autoDownloadImages) next.autoDownloadImages = *c.autoDownloadImages;
    if (c.autoDownloadVideos) next.autoDownloadVideos = *c.autoDownloadVideos;
    if (c.autoPlayGif) next.autoPlayGif = *c.autoPlayGif;
    if (c.fontSize) next.fontSize = *c.fontSize;
    return next;
}

void MessageSettingsNotifier::_loadSettings() {
    const Preferences &prefs = Preferences::instance();
    const MessageSettings d;
    const auto flag = [&](const char *key, bool fallback) {
        return prefs.getBool(QString::fromLatin1(key)).value_or(fallback);
    };
    MessageSettings next;
    next.showPreview = flag("msg_show_preview", d.showPreview);
    next.showLinkPreview = flag("msg_show_link_preview", d.showLinkPreview);
    next.autoDownloadImages = flag("msg_auto_download_images", d.autoDownloadImages);
    next.autoDownloadVideos = flag("msg_auto_download_videos", d.autoDownloadVideos);
    next.autoPlayGif = flag("msg_auto_play_gif", d.autoPlayGif);
    next.fontSize = prefs.getDouble(QStringLiteral("msg_font_size")).value_or(d.fontSize);
    setState(next);
}

void MessageSettingsNotifier::setState(const MessageSettings &next) {
    if (next == _state) return;
    _state = next;
    Q_EMIT stateChanged();
}

void MessageSettingsNotifier::setFlag(const MessageSettings::Change &change, const char *key, bool value) {
    setState(_state.copyWith(change));
    Preferences::instance().setBool(QString::fromLatin1(key), value);
}

void MessageSettingsNotifier::setShowPreview(bool v) { setFlag({.showPreview = v}, "msg_show_preview", v); }
void MessageSettingsNotifier::setShowLinkPreview(bool v) {
    setFlag({.showLinkPreview = v}, "msg_show_link_preview", v);
}
void MessageSettingsNotifier::setAutoDownloadImages(bool v) {
    setFlag({.autoDownloadImages = v}, "msg_auto_download_images", v);
}
void MessageSettingsNotifier::setAutoDownloadVideos(bool v) {
    setFlag({.autoDownloadVideos = v}, "msg_auto_download_videos", v);
}
void MessageSettingsNotifier::setAutoPlayGif(bool v) { setFlag({.autoPlayGif = v}, "msg_auto_play_gif", v); }
void MessageSettingsNotifier::setFontSize(double v) {
    setState(_state.copyWith({.fontSize = v}));
    Preferences::instance().setDouble(QStringLiteral("msg_font_size"), v);
}

const Provider<MessageSettingsNotifier> messageSettingsProvider{"messageSettingsProvider", [](AppContainer &) {
                                                                    auto n = makeQObject<MessageSettingsNotifier>();
                                                                    n->_loadSettings();
                                                                    return n;
                                                                }};
const session::AccountChange messageSettingsOfAccount{session::invalidating(messageSettingsProvider)};


} // namespace lirune
