#include "features/chat/pages/chat_voice_recording.h"

#include "core/di/app_container.h"
#include "core/log/log.h"
#include "core/services/notification_sound_service.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/services/voice_record_service.h"
#include "features/chat/widgets/voice_record_overlay.h"

namespace lirune {

ChatVoiceRecording::ChatVoiceRecording(Page page) : _page(std::move(page)), _widget(_page.widget) {
    if (auto service = _service()) {
        // The time limit ends a recording without the page: its data waits
        // in the service and goes out here.
        _stateConnection = QObject::connect(service.get(), &VoiceRecordService::stateChanged, _page.widget, [this] {
            auto s = _service();
            if (_isRecordingVoice && !_stopping && s && s->state().state == RecordingState::idle && s->hasLimitResult())
                (void)_stopVoiceRecord();
        });
    }
}

ChatVoiceRecording::~ChatVoiceRecording() {
    QObject::disconnect(_stateConnection);
    // Leaving the chat while recording throws the recording away.
    if (_isRecordingVoice)
        if (auto service = _service()) (void)service->cancelRecording();
    delete _overlay.data();
}

std::shared_ptr<VoiceRecordService> ChatVoiceRecording::_service() {
    return _page.container ? _page.container->read(voiceRecordProvider) : nullptr;
}

void ChatVoiceRecording::_setRecording(bool recording) {
    _isRecordingVoice = recording;
    if (recording && !_overlay) {
        QPointer<QWidget> widget = _widget;
        const Lifetime::Guard alive = _lifetime.guard();
        _overlay = new VoiceRecordOverlay(
            _service(),
            [this, alive] {
                if (alive) (void)_stopVoiceRecord();
            },
            [this, alive] {
                if (alive) (void)_cancelVoiceRecord();
            });
        if (_page.showOverlay) _page.showOverlay(_overlay);
    } else if (!recording && _overlay) {
        if (_page.showOverlay) _page.showOverlay(nullptr);
        _overlay->deleteLater();
        _overlay = nullptr;
    }
}

QCoro::Task<void> ChatVoiceRecording::_startVoiceRecord() {
    LOG_LINE("ChatDetail", QStringLiteral("_startVoiceRecord called"));
    auto service = _service();
    if (!service || _isRecordingVoice) co_return;
    GlobalHaptics::medium();
    LOG_LINE("ChatDetail", QStringLiteral("Starting recording..."));
    const Lifetime::Guard alive = _lifetime.guard();
    auto starting = service->startRecording();
    const bool started = co_await std::move(starting);
    LOG_LINE("ChatDetail", QStringLiteral("Recording started: ") + (started ? QStringLiteral("true") : QStringLiteral("false")));
    if (!alive) co_return;
    if (started) {
        _setRecording(true);
        LOG_LINE("ChatDetail", QStringLiteral("_isRecordingVoice set to true"));
        co_return;
    }
    const std::optional<QString> error = service->state().error;
    LOG_LINE("ChatDetail", QStringLiteral("Recording failed, error: ") + error.value_or(QStringLiteral("null")));
    if (error && _widget && _page.showSnack) _page.showSnack(*error);
}

QCoro::Task<void> ChatVoiceRecording::_stopVoiceRecord() {
    auto service = _service();
    if (!service || _stopping) co_return;
    _stopping = true;
    const Lifetime::Guard alive = _lifetime.guard();
    auto stopping = service->stopRecording();
    const std::optional<VoiceRecordData> data = co_await std::move(stopping);
    if (!alive) co_return;
    _stopping = false;
    _setRecording(false);
    if (!data) co_return;
    if (auto messages = _page.messages ? _page.messages() : nullptr) {
        [](std::shared_ptr<MessageListNotifier> n, QString path, qint64 ms) -> QCoro::Task<void> {
            co_await n->sendVoiceMessage(std::move(path), ms);
        }(messages, data->path, data->durationMs);
    }
    if (auto list = _page.chatList ? _page.chatList() : nullptr)
        list->updateLastMessage(_page.chatId, QStringLiteral("[语音]"), MessageContentType::voice);
    if (_page.scrollToBottom) _page.scrollToBottom();
}

QCoro::Task<void> ChatVoiceRecording::_cancelVoiceRecord() {
    auto service = _service();
    if (!service) co_return;
    GlobalHaptics::medium();
    const Lifetime::Guard alive = _lifetime.guard();
    auto cancelling = service->cancelRecording();
    co_await std::move(cancelling);
    if (!alive) co_return;
    _setRecording(false);
}

} // namespace lirune
