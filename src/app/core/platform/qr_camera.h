#pragma once

#include "core/platform/platform_plugin.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace lirune::platform {

// Why a camera could not run; the scanner shows the enumerator's name as the
// error code.
enum class CameraError { none, permissionDenied, unsupported, genericError };

// One opened camera. While started it hands every new frame to onFrame;
// capture() takes a still picture, which arrives through onCaptured; a
// failure after start (or of a capture) reaches onError.
class CameraSession {
public:
    virtual ~CameraSession() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setTorch(bool on) = 0;
    virtual void capture() = 0;
    std::function<void(const QImage &)> onFrame;
    std::function<void(const QImage &)> onCaptured;
    std::function<void(CameraError, const QString &)> onError;
};

// The camera the QR scanner reads codes with and pictures are taken with.
class QrCamera : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "qr_camera";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::QrScanner; }

    // Whether the system has a camera at all (asked again on every call).
    virtual bool hasCamera() const = 0;
    // A session on the default camera, or nullptr when there is none.
    virtual std::unique_ptr<CameraSession> open() = 0;
    // Shows the system's page for this application's camera access, where
    // the system has one.
    virtual void openAppSettings() = 0;
};

} // namespace lirune::platform
