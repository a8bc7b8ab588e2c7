#pragma once

#include "features/call/widgets/desktop_call_window.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace lirune {

class CallService;


// The topmost layer of the window: while a call is placed, connecting or
// connected it shows the floating call window above every page and dialog;
// elsewhere the pointer passes through to what lies below.
class CallOverlayWrapper final : public QWidget {
public:
    explicit CallOverlayWrapper(std::shared_ptr<CallService> service, QWidget *parent = nullptr);
    DesktopCallWindow *window() const { return _window; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void onStateChanged();
    std::shared_ptr<CallService> _service;
    QPointer<DesktopCallWindow> _window;
};

} // namespace lirune
