// 1,000 "new_message" pushes spread over 200 chats applied to a 1,000-row
// chat list shown by the painted chat list page (desktop layout, 320 × 800,
// offscreen): each push goes through the WebSocket service's receiving path
// into the chat list, and the page repaints what changed (one row, or the
// rows in view when the chat moved to the top).
//
// Figures: mean, median, 99th percentile and worst frame of one push
// (handler, posted work and the repaint, all in the same turn of the event
// loop), and how many pushes repainted one row against how many laid the
// list out again.
#include "chat_list_bench_rig.h"
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_page.h"
#include "features/chat/widgets/chat_list/chat_list_rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

using namespace lirune;
using namespace lirune::bench::chatlist;

namespace {

struct PageRig {
    QWidget window;
    ui::OverlayHost *overlay = new ui::OverlayHost(&window);
    ChatPage *page = nullptr;
};

PageRig *g_page = nullptr;
Rig *g_rig = nullptr;

// Steady state: one push and its repaint per iteration.
void BM_PagePush(benchmark::State &state) {
    qsizetype i = 0;
    for (auto _ : state) {
        g_rig->listener.text(g_rig->frames[i++ % g_rig->frames.size()]);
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

    Rig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "chat_list_page_bench: %s\n", qPrintable(rig.error));
        return 1;
    }
    g_rig = &rig;
    PageRig view;
    g_page = &view;
    view.window.resize(320, 800);
    view.page = new ChatPage(*rig.c, true, &view.window);
    view.page->setGeometry(view.window.rect());
    view.window.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (view.page->rowCount() != kRows) {
        std::fprintf(stderr, "chat_list_page_bench: page shows %d rows\n", view.page->rowCount());
        return 1;
    }
    int rowRepaints = 0, relayouts = 0;
    auto changed = view.page->rows()->onRowChanged([&](int) { ++rowRepaints; });
    auto rebuilt = view.page->rows()->onRebuilt([&] { ++relayouts; });

    // The measured sweep: each push with everything it causes, painting included.
    std::vector<double> frameUs;
    frameUs.reserve(kPushes);
    QElapsedTimer t;
    for (int i = 0; i < kPushes; ++i) {
        t.start();
        rig.listener.text(rig.frames[i]);
        QCoreApplication::processEvents();
        frameUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    rig.settle();
    const Stats f = stats(frameUs);

    lirune::bench::Collector collector;
    benchmark::RegisterBenchmark("BM_PagePush", BM_PagePush);
    benchmark::RunSpecifiedBenchmarks(&collector);

    using lirune::bench::printFigure;
    printFigure("chat_page_push_frame_mean", f.meanUs, "us");
    printFigure("chat_page_push_frame_median", f.medianUs, "us");
    printFigure("chat_page_push_frame_p99", f.p99Us, "us");
    printFigure("chat_page_push_frame_worst", f.maxUs, "us");
    printFigure("chat_page_1000_pushes_total", f.meanUs * kPushes / 1000.0, "ms");
    printFigure("chat_page_one_row_repaints", double(rowRepaints), "count");
    printFigure("chat_page_relayouts", double(relayouts), "count");
    printFigure("chat_page_rows", double(view.page->rowCount()), "rows");
    const double steadyNs = collector.ns("BM_PagePush");
    if (steadyNs > 0) printFigure("chat_page_push_steady_state", steadyNs / 1000.0, "us");

    changed.reset();
    rebuilt.reset();
    delete view.page;
    view.page = nullptr;
    rig.watchers.clear();
    rig.list.reset();
    rig.c.reset();
    rig.settle();
    benchmark::Shutdown();
    return 0;
}
