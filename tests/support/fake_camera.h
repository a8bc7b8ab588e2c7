#pragma once

// A camera for tests: no device, the test hands frames and pictures to the
// page's listeners itself and reads whether the camera is meant to run.
#include "core/platform/qr_camera.h"

#include <QImage>

namespace lirune::test {

struct FakeCamera final : platform::QrCamera {
    struct Session final : platform::CameraSession {
        FakeCamera *owner;
        explicit Session(FakeCamera *o) : owner(o) {}
        ~Session() override {
            if (owner->session == this) owner->session = nullptr;
        }
        void start() override { owner->running = true; }
        void stop() override { owner->running = false; }
        void setTorch(bool on) override { owner->torch = on; }
        void capture() override { owner->captureAsked = true; }
    };

    bool present = true;
    bool running = false;
    bool torch = false;
    bool captureAsked = false;
    Session *session = nullptr; // the latest open session, while it lives

    bool hasCamera() const override { return present; }
    std::unique_ptr<platform::CameraSession> open() override {
        if (!present) return nullptr;
        auto s = std::make_unique<Session>(this);
        session = s.get();
        return s;
    }
    void openAppSettings() override {}
};

} // namespace lirune::test
