#include "rtc_engine_loader.h"

#include "core/utils/app_module.h"
#include "rtc_module.h"

#include <mutex>

namespace lirune::linux_platform {
namespace {

using platform::RtcResult;

// What stands in for the engine when its module cannot be loaded.
class MissingRtcEngine final : public platform::RtcEngine {
public:
    explicit MissingRtcEngine(QString why) : _why(std::move(why)) {}
    QCoro::Task<RtcResult> initialize(platform::RtcEngineContext) override { return fail(); }
    void registerEventHandler(std::shared_ptr<platform::RtcEventHandler>) override {}
    void unregisterEventHandler(const std::shared_ptr<platform::RtcEventHandler> &) override {}
    QCoro::Task<RtcResult> enableAudio() override { return fail(); }
    QCoro::Task<RtcResult> enableVideo() override { return fail(); }
    QCoro::Task<RtcResult> disableVideo() override { return fail(); }
    QCoro::Task<RtcResult> startPreview() override { return fail(); }
    QCoro::Task<RtcResult> stopPreview() override { return fail(); }
    QCoro::Task<RtcResult> joinChannel(QString, QString, int, platform::RtcChannelOptions) override { return fail(); }
    QCoro::Task<RtcResult> leaveChannel() override { return fail(); }
    QCoro::Task<RtcResult> muteLocalAudioStream(bool) override { return fail(); }
    QCoro::Task<RtcResult> muteLocalVideoStream(bool) override { return fail(); }
    QCoro::Task<RtcResult> renewToken(QString, qint64) override { return fail(); }
    QCoro::Task<RtcResult> release() override { co_return RtcResult::success(); }
    QWidget *createLocalView() override { return nullptr; }
    QWidget *createRemoteView(int, const QString &) override { return nullptr; }

private:
    QCoro::Task<RtcResult> fail() { co_return RtcResult::failure(-7, _why); }
    QString _why;
};

LiruneRtcCreateFn engineFactory(QString *error) {
    static LiruneRtcCreateFn fn = nullptr;
    static QString loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        QString why;
        fn = reinterpret_cast<LiruneRtcCreateFn>(
            loadAppModuleSymbol(QStringLiteral("libLiruneRtc.so"), LIRUNE_RTC_CREATE_SYMBOL, &why));
        if (!fn) loadError = QStringLiteral("call engine unavailable: ") + why;
    });
    if (!fn && error) *error = loadError;
    return fn;
}

} // namespace

std::shared_ptr<platform::RtcEngine> ModuleRtcEngineFactory::createEngine() {
    QString why;
    if (const LiruneRtcCreateFn create = engineFactory(&why)) return std::shared_ptr<platform::RtcEngine>(create());
    return std::make_shared<MissingRtcEngine>(why);
}

} // namespace lirune::linux_platform
