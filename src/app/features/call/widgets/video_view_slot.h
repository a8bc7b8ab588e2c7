#pragma once

#include <QPointer>
#include <QWidget>

namespace lirune {

// Shows a video view made by the call service (which owns it): the view
// fills the slot, and is handed back (unparented) when the slot goes, so the
// service's cached view survives the call views that show it.
class VideoViewSlot final : public QWidget {
public:
    explicit VideoViewSlot(QWidget *parent = nullptr);
    ~VideoViewSlot() override;
    void setView(QWidget *view);
    QWidget *view() const { return _view; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QPointer<QWidget> _view;
};

} // namespace lirune
