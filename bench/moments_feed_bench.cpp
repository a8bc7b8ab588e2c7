// The moments feed with 1,000 moments with pictures (one, three, a video's
// still picture, or text only), scrolled from top to bottom at 60 steps per
// second, through the real picture path: downloads from the loopback
// backend into the network image cache, decoding off the UI thread at the
// cards' display size, the bounded memory cache.
//
// Figures: the frame times (the event-loop work of a step: arrived pictures,
// the scroll and its paint), the widgets before and after (no widget per card), the
// resident memory before and after, the layout of 1,000 cards, and the
// largest decoded cover (the source pictures are 1080 × 1350).
#include "bench_pictures.h"
#include "bench_sounds.h"
#include "bench_support.h"
#include "bench_ws_channel.h"
#include "core/di/app_container.h"
#include "core/platform/desktop_notifier.h"
#include "core/platform/platform_registry.h"
#include "core/platform/sound_player.h"
#include "core/services/api/api_config.h"
#include "core/services/api/auth_service.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_channel.h"
#include "core/services/desktop_notification_service.h"
#include "core/services/storage/local_database.h"
#include "features/moments/pages/moment_feed_view.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/widgets/waterfall_moment_card.h"
#include "server/test_server.h"
#include "shared/widgets/network_images.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <vector>

using namespace lirune;
using bench::residentMiB;
using bench::threadCpuMs;

namespace {

constexpr int kMoments = 1000;
constexpr int kPictures = 60;
constexpr int kStepPx = 48;
constexpr double kFrameMs = 1000.0 / 60.0;

struct FrameStats {
    double p50 = 0, p99 = 0, worst = 0, mean = 0;
};
FrameStats frameStats(std::vector<double> ms) {
    FrameStats s;
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    s.p50 = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    s.worst = ms.back();
    double sum = 0;
    for (double v : ms) sum += v;
    s.mean = sum / double(ms.size());
    return s;
}

struct FeedRig {
    testserver::TestServer server;
    QTemporaryDir dir;
    WSChannel::Listener listener;
    std::unique_ptr<AppContainer> c;
    std::shared_ptr<MomentNotifier> feed;
    QString error;

    QString picture(int n) {
        const QString name = QStringLiteral("%1.jpg").arg(n + 1, 32, 16, QLatin1Char('0'));
        bench::writeBenchPicture(QDir(server.uploadDir()).filePath(name), QSize(1080, 1350), n, QPoint(700, 400), 220);
        return QStringLiteral("/uploads/") + name;
    }

    bool start() {
        platform::registry().registerPlugin(std::make_shared<bench::BenchSounds>());
        auto opened = localDatabase().open(dir.path());
        testserver::TestServer::waitUntil([&] { return opened.isReady(); }, 10000);
        if (!server.start()) return fail(QStringLiteral("backend: ") + server.errorString());
        ApiConfig::configure(server.host(), server.caFile());
        const auto alice = server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));
        const auto bob = server.createUser(QStringLiteral("bobby"), QStringLiteral("secret123"), QStringLiteral("Bob"));
        QStringList pictures;
        for (int i = 0; i < kPictures; ++i) pictures << picture(i);
        for (int i = 0; i < kMoments; ++i) {
            testserver::MomentSpec s;
            s.content = QStringLiteral("第 %1 条动态：周末去了山里，空气真好，走了三个小时").left(8 + i % 20).arg(i);
            switch (i % 4) {
            case 0: s.contentType = 1; break;
            case 1: s.contentType = 2, s.mediaUrls = {pictures[i % kPictures]}; break;
            case 2:
                s.contentType = 2;
                s.mediaUrls = {pictures[i % kPictures], pictures[(i + 1) % kPictures], pictures[(i + 2) % kPictures]};
                break;
            case 3:
                s.contentType = 3, s.mediaUrls = {QStringLiteral("/uploads/clip.mp4")};
                s.videoThumbnail = pictures[(i + 7) % kPictures];
                break;
            }
            server.createMoment(i % 2 ? bob.id : alice.id, s);
        }

        c = std::make_unique<AppContainer>();
        AppContainer::setCurrent(c.get());
        c->override(wsChannelFactoryProvider, std::make_shared<WSChannelFactory>(WSChannelFactory{
                                                  [this] { return std::make_unique<bench::BenchChannel>(&listener); }}));
        auto auth = c->read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        QCoro::waitFor(auth->login(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("bench-device"),
                                   QStringLiteral("Bench")));
        if (auth->state().status != AuthStatus::authenticated) return fail(QStringLiteral("sign-in failed"));
        feed = c->read(momentProvider);
        QCoro::waitFor(feed->initialize());
        while (feed->state().hasMore) QCoro::waitFor(feed->loadMoreMoments());
        if (feed->state().moments.size() != kMoments) return fail(QStringLiteral("feed not loaded"));
        return true;
    }
    bool fail(const QString &why) {
        error = why;
        return false;
    }
};

MomentFeedView *g_view = nullptr;

// Steady state: one 48 px scroll step and its paint, back and forth over a
// screen of cards whose pictures are in memory.
void BM_MomentsFeedScrollStep(benchmark::State &state) {
    QScrollBar *bar = g_view->verticalScrollBar();
    const int base = bar->maximum() / 2;
    int i = 0;
    for (auto _ : state) {
        bar->setValue(base + (i++ % 20) * kStepPx);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);

    FeedRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "moments_feed_bench: %s\n", qPrintable(rig.error));
        return 1;
    }

    const double rssBefore = residentMiB();
    const int widgetsBefore = int(QApplication::allWidgets().size());
    QElapsedTimer t;
    t.start();
    MomentFeedView view(rig.feed);
    view.resize(400, 800);
    view.show();
    const double layoutMs = double(t.nsecsElapsed()) / 1e6;
    // The first screen as a user sees it before scrolling: painted, its
    // pictures arrived (fonts and connections warm).
    QCoreApplication::processEvents();
    t.start();
    view.viewport()->repaint();
    const double firstPaintMs = double(t.nsecsElapsed()) / 1e6;
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    const int widgetsWithFeed = int(QApplication::allWidgets().size());

    // The sweep: one step every 1/60 s; a frame is everything the event loop
    // runs for the step (arrived pictures included) plus the step's paint.
    std::vector<double> frames;
    std::vector<double> cpuFrames; // the UI thread's own time: what the machine's other load cannot inflate
    QScrollBar *bar = view.verticalScrollBar();
    QElapsedTimer pace;
    pace.start();
    qint64 nextNs = 0;
    for (int value = 0;; value += kStepPx) {
        t.start();
        const double cpu0 = threadCpuMs();
        QCoreApplication::processEvents();
        bar->setValue(std::min(value, bar->maximum()));
        QCoreApplication::processEvents(); // the paint the scroll asked for
        frames.push_back(double(t.nsecsElapsed()) / 1e6);
        cpuFrames.push_back(threadCpuMs() - cpu0);
        if (value >= bar->maximum()) break;
        nextNs += qint64(kFrameMs * 1e6);
        const qint64 wait = nextNs - pace.nsecsElapsed();
        if (wait > 0) QThread::usleep(quint64(wait / 1000));
    }
    const double sweepSeconds = double(pace.nsecsElapsed()) / 1e9;
    const FrameStats s = frameStats(frames);
    const FrameStats cpu = frameStats(cpuFrames);
    // The decoded covers: the largest one, and how many the cache holds.
    int decodedMaxW = 0, decodedMaxH = 0, decodedCount = 0;
    const QList<Moment> &moments = rig.feed->state().moments;
    for (int i = 0; i < view.cardCount(); ++i) {
        const Moment &m = moments[i];
        const auto url = WaterfallMomentCard::coverUrl(m);
        if (!url) continue;
        const QImage img = NetworkImages::cached(
            *url, WaterfallMomentCard::coverPixelSize(m, view.cardGeometry(i), view.devicePixelRatioF()));
        if (img.isNull()) continue;
        ++decodedCount;
        decodedMaxW = std::max(decodedMaxW, img.width());
        decodedMaxH = std::max(decodedMaxH, img.height());
    }

    using lirune::bench::printFigure;
    printFigure("moments_feed_layout_1000_cards", layoutMs, "ms");
    printFigure("moments_feed_first_paint", firstPaintMs, "ms");
    printFigure("moments_feed_scroll_frames", double(frames.size()), "frames");
    printFigure("moments_feed_scroll_seconds", sweepSeconds, "s");
    printFigure("moments_feed_scroll_frame_p50", s.p50, "ms");
    printFigure("moments_feed_scroll_frame_p99", s.p99, "ms");
    printFigure("moments_feed_scroll_frame_worst", s.worst, "ms");
    printFigure("moments_feed_scroll_frame_mean", s.mean, "ms");
    printFigure("moments_feed_scroll_frame_cpu_p50", cpu.p50, "ms");
    printFigure("moments_feed_scroll_frame_cpu_p99", cpu.p99, "ms");
    printFigure("moments_feed_scroll_frame_cpu_worst", cpu.worst, "ms");
    printFigure("moments_feed_widgets_before", widgetsBefore, "widgets");
    printFigure("moments_feed_widgets_with_feed", widgetsWithFeed, "widgets");
    printFigure("moments_feed_widgets_after_scroll", double(QApplication::allWidgets().size()), "widgets");
    printFigure("moments_feed_card_buffers_after_scroll", view.bufferedCards(), "cards");
    printFigure("moments_feed_rss_before", rssBefore, "MiB");
    printFigure("moments_feed_rss_after_scroll", residentMiB(), "MiB");
    printFigure("moments_feed_card_width", view.cardGeometry(0).width, "px");
    printFigure("moments_feed_cover_decoded_max_width", decodedMaxW, "px");
    printFigure("moments_feed_cover_decoded_max_height", decodedMaxH, "px");
    printFigure("moments_feed_covers_in_memory_cache", decodedCount, "pictures");

    g_view = &view;
    benchmark::RegisterBenchmark("BM_MomentsFeedScrollStep", BM_MomentsFeedScrollStep);
    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    printFigure("moments_feed_steady_scroll_step", collector.ns("BM_MomentsFeedScrollStep") / 1e6, "ms");

    view.hide();
    AppContainer::setCurrent(nullptr);
    return 0;
}
