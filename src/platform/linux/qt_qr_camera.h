#pragma once

#include "core/platform/qr_camera.h"

namespace lirune::linux_platform {

// The default video input through QtMultimedia: QCamera into a QVideoSink,
// each frame converted to an image, and still pictures through QImageCapture.
class QtQrCamera final : public platform::QrCamera {
public:
    bool hasCamera() const override;
    std::unique_ptr<platform::CameraSession> open() override;
    // Linux keeps no per-application camera permission: nothing to open.
    void openAppSettings() override {}
};

} // namespace lirune::linux_platform
