#include "qt_qr_camera.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace lirune::linux_platform {

namespace {

platform::CameraError qtQrCameraErrorOf(QCamera::Error error) {
    return error == QCamera::NoError ? platform::CameraError::none : platform::CameraError::genericError;
}

class QtQrCameraSession final : public platform::CameraSession {
public:
    explicit QtQrCameraSession(const QCameraDevice &device) : _camera(device) {
        _session.setCamera(&_camera);
        _session.setVideoSink(&_sink);
        _session.setImageCapture(&_capture);
        // Each frame as an image; the sink may be fed from a media thread, and
        // the connection's context brings the frame to the UI thread.
        QObject::connect(&_sink, &QVideoSink::videoFrameChanged, &_sink, [this](const QVideoFrame &frame) {
            if (!onFrame || !frame.isValid()) return;
            const QImage image = frame.toImage();
            if (!image.isNull()) onFrame(image);
        });
        QObject::connect(&_camera, &QCamera::errorOccurred, &_sink, [this](QCamera::Error error, const QString &text) {
            if (onError) onError(qtQrCameraErrorOf(error), text);
        });
        QObject::connect(&_capture, &QImageCapture::imageCaptured, &_sink, [this](int, const QImage &image) {
            if (onCaptured) onCaptured(image);
        });
        QObject::connect(&_capture, &QImageCapture::errorOccurred, &_sink,
                         [this](int, QImageCapture::Error, const QString &text) {
                             if (onError) onError(platform::CameraError::genericError, text);
                         });
    }
    void start() override { _camera.start(); }
    void stop() override { _camera.stop(); }
    // Not ready (camera still starting) is reported through errorOccurred.
    void capture() override { _capture.capture(); }
    void setTorch(bool on) override {
        if (_camera.isTorchModeSupported(QCamera::TorchOn)) _camera.setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

private:
    // The capture session goes first when the session ends, before the
    // camera, the sink and the image capture it refers to.
    QCamera _camera;
    QVideoSink _sink;
    QImageCapture _capture;
    QMediaCaptureSession _session;
};

} // namespace

bool QtQrCamera::hasCamera() const { return !QMediaDevices::videoInputs().isEmpty(); }

std::unique_ptr<platform::CameraSession> QtQrCamera::open() {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) return nullptr;
    return std::make_unique<QtQrCameraSession>(device);
}

} // namespace lirune::linux_platform
