// The call engine on loopback through a media server of its own: two engines
// in one process (a 640×480 call with a tone and a moving pattern per side).
// Prints: engine initialisation (first, with the one-time DTLS certificate,
// and second), from the second side's join to the first remote audio and
// video on each side, the delay from unmuting to the tone at the peer, and
// CPU and memory of the two clients and of the media server during 10 s.
#include "bench_support.h"
#include "gst_rtc_engine.h"
#include "media_server.h"
#include "rtc_media_rig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <unistd.h>

using namespace lirune;
using namespace lirune::test;

namespace {

double processCpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() < 15) return 0;
    return (parts[13].toDouble() + parts[14].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double residentMiBOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

platform::RtcChannelOptions videoCall() {
    platform::RtcChannelOptions o;
    o.publishCameraTrack = true;
    o.autoSubscribeVideo = true;
    return o;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MediaRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "media server did not start: %s\n", qPrintable(rig.media.errorString()));
        return 1;
    }
    const QString room = rig.newRoom({QStringLiteral("tok-a"), QStringLiteral("tok-b")});
    ProbeSide a(440, 0xff2050c0), b(880, 0xff20c050);
    for (ProbeSide *side : {&a, &b}) {
        // 640×480 at 30 fps, as a camera gives.
        rtc::EngineSettings s;
        s.testSources = true;
        s.toneHz = side == &a ? 440 : 880;
        s.patternColour = side == &a ? 0xff2050c0 : 0xff20c050;
        s.remoteAudioTap = [side](int, const QByteArray &pcm) {
            side->heard.append(pcm);
            if (side->heard.size() > 9600) side->heard = side->heard.right(9600);
            side->lastAudio.start();
        };
        side->engine = std::make_unique<rtc::GstRtcEngine>(s);
    }
    QElapsedTimer t;
    t.start();
    if (!a.init(rig.wsUrl())) return 1;
    const double firstInit = t.nsecsElapsed() / 1e6;
    t.restart();
    if (!b.init(rig.wsUrl())) return 1;
    const double secondInit = t.nsecsElapsed() / 1e6;
    bench::printFigure("rtc_initialize_first", firstInit, "ms");
    bench::printFigure("rtc_initialize_second", secondInit, "ms");

    if (!wait(a.engine->joinChannel(QStringLiteral("tok-a"), room, 0, videoCall())).ok()) return 1;
    waitFor([&] { return a.joinSuccess; });
    std::unique_ptr<QWidget> aView, bView;
    t.restart();
    if (!wait(b.engine->joinChannel(QStringLiteral("tok-b"), room, 0, videoCall())).ok()) return 1;
    double aAudio = -1, bAudio = -1, aVideo = -1, bVideo = -1;
    waitFor([&] {
        const double now = t.nsecsElapsed() / 1e6;
        if (aAudio < 0 && a.lastAudio.isValid()) aAudio = now;
        if (bAudio < 0 && b.lastAudio.isValid()) bAudio = now;
        if (aVideo < 0 && a.videoState() == platform::RtcRemoteVideoState::decoding) aVideo = now;
        if (bVideo < 0 && b.videoState() == platform::RtcRemoteVideoState::decoding) bVideo = now;
        return aAudio >= 0 && bAudio >= 0 && aVideo >= 0 && bVideo >= 0;
    }, 10000);
    bench::printFigure("rtc_join_to_first_remote_audio_joiner", bAudio, "ms");
    bench::printFigure("rtc_join_to_first_remote_audio_first_side", aAudio, "ms");
    bench::printFigure("rtc_join_to_first_remote_frame_joiner", bVideo, "ms");
    bench::printFigure("rtc_join_to_first_remote_frame_first_side", aVideo, "ms");

    // Unmute to the tone at the peer, five times.
    double delaySum = 0;
    int delays = 0;
    for (int i = 0; i < 5; ++i) {
        (void)wait(a.engine->muteLocalAudioStream(true));
        waitFor([&] { return b.silent(); }, 2000);
        QTest::qWait(300);
        b.heard.clear();
        QElapsedTimer d;
        d.start();
        (void)wait(a.engine->muteLocalAudioStream(false));
        if (waitFor([&] { return b.hears(440); }, 2000)) {
            delaySum += d.nsecsElapsed() / 1e6;
            ++delays;
        }
    }
    if (delays) bench::printFigure("rtc_unmute_to_tone_at_peer", delaySum / delays, "ms");

    // CPU and memory during 10 s of the call.
    const qint64 self = QCoreApplication::applicationPid();
    const double cpu0 = processCpuMs(self), media0 = processCpuMs(rig.media.pid());
    t.restart();
    waitFor([] { return false; }, 10000);
    const double wall = t.nsecsElapsed() / 1e6;
    const double clientsCpu = (processCpuMs(self) - cpu0) / wall * 100.0;
    bench::printFigure("rtc_call_cpu_per_client", clientsCpu / 2, "%core");
    bench::printFigure("rtc_call_cpu_media_server", (processCpuMs(rig.media.pid()) - media0) / wall * 100.0, "%core");
    bench::printFigure("rtc_call_rss_two_clients", residentMiBOf(self), "MiB");
    bench::printFigure("rtc_call_rss_media_server", residentMiBOf(rig.media.pid()), "MiB");
    (void)wait(a.engine->leaveChannel());
    (void)wait(b.engine->leaveChannel());
    return 0;
}
