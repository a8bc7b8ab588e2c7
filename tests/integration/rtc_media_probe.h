#pragma once

// Helpers of the call engine tests: a media server with rooms, and one side
// of a call (an engine with a test tone and pattern, and what it heard).

#include "core/platform/rtc_engine.h"
#include "engine_settings.h"
#include "gst_rtc_engine.h"
#include "test_artifacts.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonObject>
#include <QUuid>
#include <QWidget>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>

namespace lirune::test {

template <typename T>
inline T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

inline bool waitFor(const std::function<bool()> &condition, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

// Energy of one frequency in S16 mono 48 kHz samples relative to all of it
// (Goertzel), 0..1.
inline double toneShare(const QByteArray &pcm, double hz) {
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = int(pcm.size() / 2);
    if (n < 480) return 0;
    const double k = 2 * std::cos(2 * M_PI * hz / 48000.0);
    double s1 = 0, s2 = 0, total = 0;
    for (int i = 0; i < n; ++i) {
        const double x = s[i] / 32768.0;
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += x * x;
    }
    if (total < 1e-6) return 0;
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return power / (total * n / 2.0);
}

inline QColor averageColour(QWidget *view) {
    const QImage image = view->grab().toImage().scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    return QColor(int(r / 64), int(g / 64), int(b / 64));
}

// Roughly the same colour (the ball covers a little of the background).
inline bool closeTo(const QColor &seen, const QColor &want) {
    return std::abs(seen.red() - want.red()) < 40 && std::abs(seen.green() - want.green()) < 40 &&
           std::abs(seen.blue() - want.blue()) < 40;
}

inline void saveViewShot(QWidget *view, const QString &name) { saveGrab(view, name); }

// One side of a call: an engine with a tone and a pattern of its own, and
// every event and received sample it had.
struct ProbeSide {
    std::unique_ptr<rtc::GstRtcEngine> engine;
    std::shared_ptr<platform::RtcEventHandler> handler = std::make_shared<platform::RtcEventHandler>();
    bool joinSuccess = false;
    QList<int> joined, offline, errors;
    QList<platform::RtcRemoteVideoState> video;
    QList<platform::RtcConnectionState> connection;
    int willExpire = 0, requestToken = 0;
    int warningsBeforeRequest = -1; // warnings seen when the first request came
    QStringList candidates;
    QByteArray heard;           // the last 100 ms of received audio
    QElapsedTimer lastAudio;    // since the last received samples

    ProbeSide(double toneHz, quint32 colour) {
        rtc::EngineSettings s;
        s.testSources = true;
        s.toneHz = toneHz;
        s.patternColour = colour;
        s.width = 320;
        s.height = 240;
        s.remoteAudioTap = [this](int, const QByteArray &pcm) {
            heard.append(pcm);
            if (heard.size() > 9600) heard = heard.right(9600);
            lastAudio.start();
        };
        s.candidateTap = [this](bool, const QString &c) { candidates << c; };
        engine = std::make_unique<rtc::GstRtcEngine>(s);
        handler->onJoinChannelSuccess = [this](const QString &) { joinSuccess = true; };
        handler->onUserJoined = [this](int uid) { joined << uid; };
        handler->onUserOffline = [this](int uid, int) { offline << uid; };
        handler->onRemoteVideoStateChanged = [this](int, platform::RtcRemoteVideoState st, int) { video << st; };
        handler->onError = [this](int code, const QString &) { errors << code; };
        handler->onConnectionStateChanged = [this](platform::RtcConnectionState st, int) { connection << st; };
        handler->onTokenPrivilegeWillExpire = [this] { ++willExpire; };
        handler->onRequestToken = [this] {
            if (requestToken++ == 0) warningsBeforeRequest = willExpire;
        };
    }
    bool init(const QString &url) {
        platform::RtcEngineContext c;
        c.appId = QStringLiteral("lirune");
        c.mediaServerUrl = url;
        if (!wait(engine->initialize(c)).ok()) return false;
        engine->registerEventHandler(handler);
        return wait(engine->enableAudio()).ok() && wait(engine->enableVideo()).ok();
    }
    bool hears(double hz) const {
        return lastAudio.isValid() && lastAudio.elapsed() < 200 && toneShare(heard, hz) > 0.5;
    }
    // No tone: no audio at all for a while, or samples without energy.
    bool silent() const {
        if (!lastAudio.isValid() || lastAudio.elapsed() > 300) return true;
        const auto *s = reinterpret_cast<const qint16 *>(heard.constData());
        double e = 0;
        for (qsizetype i = 0; i < heard.size() / 2; ++i) e += double(s[i]) * s[i];
        return heard.size() > 0 && std::sqrt(e / (heard.size() / 2)) < 100;
    }
    platform::RtcRemoteVideoState videoState() const {
        return video.isEmpty() ? platform::RtcRemoteVideoState::stopped : video.last();
    }
};

} // namespace lirune::test
