#pragma once

#include "core/platform/camera_preview.h"
#include "core/platform/qr_camera.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace lirune::linux_platform {

// One running camera drawn into a widget: the session starts with the widget
// and stops when it goes. Each frame covers the widget (cut to its shape,
// centred); black until the first frame.
class CameraPreviewWidget final : public QWidget {
public:
    explicit CameraPreviewWidget(std::unique_ptr<platform::CameraSession> session, QWidget *parent = nullptr);
    ~CameraPreviewWidget() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<platform::CameraSession> _session;
    QImage _frame;
};

// Call previews on the camera the QR scanner opens (QtQrCamera in the
// executable). QtMultimedia is first asked about devices when a preview is
// made, never at registration, so start-up does not load its back end.
class QtCameraPreview final : public platform::CameraPreview {
public:
    explicit QtCameraPreview(std::shared_ptr<platform::QrCamera> camera) : _camera(std::move(camera)) {}
    QWidget *createPreview() override;

private:
    std::shared_ptr<platform::QrCamera> _camera;
};

} // namespace lirune::linux_platform
