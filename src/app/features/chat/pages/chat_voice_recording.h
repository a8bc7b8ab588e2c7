#pragma once

#include "core/async/lifetime.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace lirune {

class AppContainer;
class ChatListNotifier;
class MessageListNotifier;
class VoiceRecordOverlay;
class VoiceRecordService;

// Voice notes of the conversation screen: starts a recording from the
// microphone button, shows the recording bar in place of the composer, and
// sends or throws away what was recorded. A recording the time limit ended
// is sent as soon as the service reports it.
class ChatVoiceRecording {
public:
    struct Page {
        QWidget *widget = nullptr;
        QString chatId;
        // Puts the recording bar in place of the composer (nullptr: back).
        std::function<void(VoiceRecordOverlay *overlay)> showOverlay;
        std::function<std::shared_ptr<MessageListNotifier>()> messages;
        std::function<std::shared_ptr<ChatListNotifier>()> chatList;
        std::function<void()> scrollToBottom;
        std::function<void(const QString &)> showSnack;
        AppContainer *container = nullptr;
    };

    explicit ChatVoiceRecording(Page page);
    ~ChatVoiceRecording();

    bool isRecordingVoice() const { return _isRecordingVoice; }
    VoiceRecordOverlay *overlay() const { return _overlay; }

    QCoro::Task<void> _startVoiceRecord();
    QCoro::Task<void> _stopVoiceRecord();
    QCoro::Task<void> _cancelVoiceRecord();

private:
    void _setRecording(bool recording);
    std::shared_ptr<VoiceRecordService> _service();

    Page _page;
    QPointer<QWidget> _widget;
    bool _isRecordingVoice = false;
    bool _stopping = false;
    QPointer<VoiceRecordOverlay> _overlay;
    QMetaObject::Connection _stateConnection;
    Lifetime _lifetime;
};

} // namespace lirune
