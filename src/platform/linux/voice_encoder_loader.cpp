#include "voice_encoder_loader.h"

#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <link.h>
#include <mutex>

namespace lirune::linux_platform {
namespace {

// The directory of libApp.so, which the process has loaded by the time
// anything records (the shell loads it by its absolute path; the dynamic
// loader finds it again by its soname without loading anything).
QString voiceModuleDirectory() {
    void *app = dlopen("libApp.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!app) return {};
    QString dir;
    link_map *map = nullptr;
    if (dlinfo(app, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        dir = QFileInfo(QString::fromLocal8Bit(map->l_name)).absolutePath();
    dlclose(app);
    return dir;
}

LiruneVoiceEncoderCreateFn voiceEncoderFactory(QString *error) {
    static LiruneVoiceEncoderCreateFn fn = nullptr;
    static QString loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString dir = voiceModuleDirectory();
        if (dir.isEmpty()) {
            loadError = QStringLiteral("cannot locate the application library");
            return;
        }
        // An absolute file name: the dynamic loader does not search any path.
        auto *lib = new QLibrary(dir + QStringLiteral("/libLiruneVoice.so"));
        if (!lib->load()) {
            loadError = QStringLiteral("voice encoder unavailable: ") + lib->errorString();
            return;
        }
        fn = reinterpret_cast<LiruneVoiceEncoderCreateFn>(lib->resolve(LIRUNE_VOICE_ENCODER_CREATE_SYMBOL));
        if (!fn) loadError = QStringLiteral("voice encoder unavailable: entry point missing");
    });
    if (!fn && error) *error = loadError;
    return fn;
}

} // namespace

std::unique_ptr<voice::VoiceEncoder> loadVoiceEncoder(QString *error) {
    const LiruneVoiceEncoderCreateFn create = voiceEncoderFactory(error);
    if (!create) return nullptr;
    return std::unique_ptr<voice::VoiceEncoder>(create());
}

} // namespace lirune::linux_platform
