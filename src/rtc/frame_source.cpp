#include "frame_source.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace lirune::rtc {
namespace {

struct MappedFrame {
    GstVideoFrame frame;
    GstSample *sample;
};

void releaseFrame(void *info) {
    auto *m = static_cast<MappedFrame *>(info);
    gst_video_frame_unmap(&m->frame);
    gst_sample_unref(m->sample);
    delete m;
}

} // namespace

void FrameSource::clear() {
    {
        QMutexLocker locker(&_lock);
        _waiting = QImage();
    }
    _frame = QImage();
    Q_EMIT frameChanged();
}

void FrameSource::setEnabled(bool on) {
    QMutexLocker locker(&_lock);
    _enabled = on;
}

void FrameSource::attach(GstElement *appsink) {
    g_object_set(appsink, "emit-signals", TRUE, "max-buffers", 1, "drop", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(appsink, "new-sample", G_CALLBACK(&FrameSource::onSample), this);
}

GstFlowReturn FrameSource::onSample(GstElement *sink, gpointer self) {
    GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample) return GST_FLOW_OK;
    GstVideoInfo info;
    auto *m = new MappedFrame{{}, sample};
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
        !gst_video_frame_map(&m->frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete m;
        return GST_FLOW_OK;
    }
    QImage image(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&m->frame, 0)), GST_VIDEO_FRAME_WIDTH(&m->frame),
                 GST_VIDEO_FRAME_HEIGHT(&m->frame), GST_VIDEO_FRAME_PLANE_STRIDE(&m->frame, 0), QImage::Format_RGB32,
                 &releaseFrame, m);
    static_cast<FrameSource *>(self)->offer(std::move(image));
    return GST_FLOW_OK;
}

void FrameSource::offer(QImage frame) {
    QMutexLocker locker(&_lock);
    if (!_enabled) return;
    _waiting = std::move(frame);
    if (_posted) return;
    _posted = true;
    QMetaObject::invokeMethod(this, &FrameSource::take, Qt::QueuedConnection);
}

void FrameSource::take() {
    QImage next;
    {
        QMutexLocker locker(&_lock);
        next = std::exchange(_waiting, QImage());
        _posted = false;
    }
    if (next.isNull()) return;
    _frame = std::move(next);
    Q_EMIT frameChanged();
}

} // namespace lirune::rtc
