#include "voice_encoder_loader.h"

#include "core/utils/app_module.h"

#include <mutex>

namespace lirune::linux_platform {
namespace {

LiruneVoiceEncoderCreateFn voiceEncoderFactory(QString *error) {
    static LiruneVoiceEncoderCreateFn fn = nullptr;
    static QString loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        QString why;
        fn = reinterpret_cast<LiruneVoiceEncoderCreateFn>(
            loadAppModuleSymbol(QStringLiteral("libLiruneVoice.so"), LIRUNE_VOICE_ENCODER_CREATE_SYMBOL, &why));
        if (!fn) loadError = QStringLiteral("voice encoder unavailable: ") + why;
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
