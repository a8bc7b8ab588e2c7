/*
 * Shows a camera session in a widget that owns it: each frame replaces _frame and asks for a
 * repaint, so only the latest one is drawn.
 */
#include "qt_camera_preview.h"

#include <QPainter>

namespace lirune::linux_platform {

CameraPreviewWidget::CameraPreviewWidget(std::unique_ptr<platform::CameraSession> session, QWidget *parent)
    : QWidget(parent), _session(std::move(session)) {
    setObjectName(QStringLiteral("cameraPreview"));
    // paintEvent() fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _session->onFrame = [this](const QImage &frame) {
        _frame = frame;
        update();
    };
    _session->start();
}

CameraPreviewWidget::~CameraPreviewWidget() {
    // The callback captures this, so it is removed before the session is stopped.
    _session->onFrame = nullptr;
    _session->stop();
}

void CameraPreviewWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (_frame.isNull() || width() <= 0 || height() <= 0) return;
    // A 640x480 frame in a 300x300 widget becomes 400x300 at x = -50, losing 50 pixels on each
    // side.
    const QSize covered = _frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, _frame);
}

QWidget *QtCameraPreview::createPreview() {
    std::unique_ptr<platform::CameraSession> session = _camera ? _camera->open() : nullptr;
    if (!session) return nullptr;
    return new CameraPreviewWidget(std::move(session));
}

} // namespace lirune::linux_platform
