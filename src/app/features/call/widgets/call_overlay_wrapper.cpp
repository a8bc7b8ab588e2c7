#include "features/call/widgets/call_overlay_wrapper.h"

#include "core/services/call/call_service.h"
#include "features/call/widgets/desktop_call_window.h"

namespace lirune {

CallOverlayWrapper::CallOverlayWrapper(std::shared_ptr<CallService> service, QWidget *parent)
    : QWidget(parent), _service(std::move(service)) {
    setObjectName(QStringLiteral("callOverlay"));
    QObject::connect(_service.get(), &CallService::stateChanged, this, [this] { onStateChanged(); });
    onStateChanged();
}

void CallOverlayWrapper::onStateChanged() {
    const auto &s = _service->state();
    const bool shown = s.callInfo && (s.state == CallState::outgoing || s.state == CallState::connecting ||
                                      s.state == CallState::connected);
    if (shown && !_window) {
        _window = new DesktopCallWindow(_service, this);
        _window->refresh();
    } else if (!shown && _window) {
        delete _window.data();
    }
    // The overlay host shows and raises its topmost layer whenever another
    // layer comes in: without a call window it must not take the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents, !_window);
    if (_window) {
        setMask(QRegion(_window->geometry()));
        show();
        raise();
    } else {
        hide();
    }
}

void CallOverlayWrapper::resizeEvent(QResizeEvent *) {
    if (_window) _window->refresh();
}

} // namespace lirune
