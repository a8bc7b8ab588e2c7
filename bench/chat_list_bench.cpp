// 1,000 "new_message" pushes spread over 200 chats applied to a 1,000-row
// chat list, through the WebSocket service's receiving path (decode,
// dispatch) into the chat list's handler (row update, move to top, unread
// count, sound and system notification requests, ten one-row watchers), then
// the work it posts (the stored-record write handed to the database).
//
// Figures: mean, median, 99th percentile and worst time of one push in the
// handler, and of the posted work that follows it; each runs in one turn of
// the event loop, so the worst of each is the longest frame a push causes.
#include "chat_list_bench_rig.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>

using namespace lirune;
using namespace lirune::bench::chatlist;

namespace {

Rig *g_rig = nullptr;

// Steady state: one push, handler and posted work, per iteration.
void BM_NewMessagePush(benchmark::State &state) {
    Rig &rig = *g_rig;
    qsizetype i = 0;
    for (auto _ : state) {
        rig.listener.text(rig.frames[i++ % rig.frames.size()]);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); // the per-push log lines stay out of the output
    benchmark::Initialize(&argc, argv);

    Rig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "chat_list_bench: %s\n", qPrintable(rig.error));
        return 1;
    }
    g_rig = &rig;

    // The measured sweep: 1,000 pushes, each timed in its two event-loop turns.
    std::vector<double> handlerUs, postedUs;
    handlerUs.reserve(kPushes);
    postedUs.reserve(kPushes);
    QElapsedTimer t;
    for (int i = 0; i < kPushes; ++i) {
        t.start();
        rig.listener.text(rig.frames[i]);
        handlerUs.push_back(double(t.nsecsElapsed()) / 1000.0);
        t.start();
        QCoreApplication::processEvents();
        postedUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    rig.settle();
    const Stats h = stats(handlerUs);
    const Stats p = stats(postedUs);

    lirune::bench::Collector collector;
    benchmark::RegisterBenchmark("BM_NewMessagePush", BM_NewMessagePush);
    benchmark::RunSpecifiedBenchmarks(&collector);

    using lirune::bench::printFigure;
    printFigure("chat_list_push_handler_mean", h.meanUs, "us");
    printFigure("chat_list_push_handler_median", h.medianUs, "us");
    printFigure("chat_list_push_handler_p99", h.p99Us, "us");
    printFigure("chat_list_push_handler_worst", h.maxUs, "us");
    printFigure("chat_list_push_posted_work_mean", p.meanUs, "us");
    printFigure("chat_list_push_posted_work_worst", p.maxUs, "us");
    printFigure("chat_list_1000_pushes_total", (h.meanUs + p.meanUs) * kPushes / 1000.0, "ms");
    printFigure("chat_list_rows_after_pushes", double(rig.list->state().allChats().size()), "rows");
    printFigure("chat_list_notifications_shown", double(rig.notifier->shown), "count");
    const double steadyNs = collector.ns("BM_NewMessagePush");
    if (steadyNs > 0) printFigure("chat_list_push_steady_state", steadyNs / 1000.0, "us");

    benchmark::Shutdown();
    return 0;
}
