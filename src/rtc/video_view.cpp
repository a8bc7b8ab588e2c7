/*
 * Paints the newest frame of a FrameSource, repainting on each frameChanged and cropping the frame
 * to the widget's shape.
 */
#include "video_view.h"

#include "frame_source.h"

#include <QPainter>

namespace lirune::rtc {

VideoView::VideoView(FrameSource *source, QWidget *parent) : QWidget(parent), _source(source) {
    // Qt no longer clears the background, so paintEvent() must fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("rtcVideoView"));
    if (source) connect(source, &FrameSource::frameChanged, this, qOverload<>(&QWidget::update));
}

void VideoView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!_source || _source->frame().isNull()) return;
    const QImage &frame = _source->frame();
    // The largest part of the frame with the widget's shape, centred.
    const QSizeF target = QSizeF(size()).scaled(frame.size(), Qt::KeepAspectRatio);
    // A 400x400 widget and a 640x480 frame give a 480x480 target, so 80 pixels are cut on the left
    // and right.
    const QRectF source((frame.width() - target.width()) / 2, (frame.height() - target.height()) / 2, target.width(),
                        target.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), frame, source);
}

} // namespace lirune::rtc
