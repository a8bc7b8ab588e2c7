#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace lirune::rtc {

// Where an engine takes its media from and where received audio goes. The
// application uses the defaults (the desktop's devices); tests choose
// synthetic sources and listen to what arrives.
struct EngineSettings {
    // A sine tone and a moving ball instead of the microphone and the camera.
    bool testSources = false;
    double toneHz = 440;
    quint32 patternColour = 0xff2050c0; // the ball pattern's background, 0xAARRGGBB

    int width = 640;
    int height = 480;
    int fps = 30;

    // When set, decoded remote audio (S16LE, mono, 48 kHz) comes here on the
    // event loop instead of going to the speaker.
    std::function<void(int uid, const QByteArray &pcm)> remoteAudioTap;
    // Each ICE candidate the engine sees, local (gathered) or remote
    // (announced by the media server), before it is used or dropped.
    std::function<void(bool local, const QString &candidate)> candidateTap;
};

} // namespace lirune::rtc
