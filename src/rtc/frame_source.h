#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <gst/gst.h>

namespace lirune::rtc {

// The latest decoded frame of one video (the local capture or one peer), for
// the views that show it. Frames come from an appsink on GStreamer's thread:
// each is wrapped, not copied (the image unrefs its sample when the last view
// lets go of it), and only the newest waiting frame reaches the event loop.
class FrameSource final : public QObject {
    Q_OBJECT
public:
    FrameSource() = default;

    const QImage &frame() const { return _frame; }
    void clear();
    // While off, frames that arrive are dropped (a preview that was stopped
    // while its capture goes on for the call).
    void setEnabled(bool on);
    // Connects an appsink (video/x-raw BGRx) to this source. The sink must be
    // stopped before the source goes.
    void attach(GstElement *appsink);

Q_SIGNALS:
    void frameChanged();

private:
    static GstFlowReturn onSample(GstElement *sink, gpointer self);
    void offer(QImage frame); // any thread
    void take();              // event loop

    QImage _frame;
    QMutex _lock;
    QImage _waiting;
    bool _posted = false;
    bool _enabled = true; // guarded by _lock
};

} // namespace lirune::rtc
