#pragma once

#include <QPointer>
#include <QWidget>

namespace lirune::rtc {

class FrameSource;

// Shows the frames of one source, covering the widget with the aspect kept
// (the middle of a frame of another shape is shown). Black until a frame
// comes and after the source is gone.
class VideoView final : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(FrameSource *source, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<FrameSource> _source;
};

} // namespace lirune::rtc
