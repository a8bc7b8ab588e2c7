// 1,000 "new_message" pushes spread over 200 chats applied to the chat list
// shown by the painted chat list page (desktop layout, 320 × 800, offscreen),
// once with 1,000 rows and once with 10,000: each push goes through the
// WebSocket service's receiving path into the chat list, and the page
// repaints what changed (one row; a chat moved to the top paints its own row
// and moves the pixels of the rows in view it passed).
//
// Figures for each list: mean, median, 99th percentile and worst frame of one
// push (handler, posted work and the repaint, all in the same turn of the
// event loop), and how many pushes repainted one row, moved one row, or laid
// the list out again. Each of the 1,000 pushes moves its chat to the top of
// its section; 100 more messages for the chat already on top then change its
// row in place, with figures of their own. The ratios compare the 10,000-row
// list with the 1,000-row one: a push costs the same whatever the list's
// length.
#include "chat_list_bench_rig.h"
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_page.h"
#include "features/chat/widgets/chat_list/chat_list_rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <string>

using namespace lirune;
using namespace lirune::bench::chatlist;

namespace {

constexpr int kInPlacePushes = 100;
constexpr int kLongList = 10000;

struct PageRig {
    QWidget window;
    ui::OverlayHost *overlay = new ui::OverlayHost(&window);
    ChatPage *page = nullptr;
};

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

struct Sweep {
    Stats moved, inPlace;
    int rowRepaints = 0, rowMoves = 0, relayouts = 0;
    int inPlaceRowRepaints = 0, inPlaceRowMoves = 0, inPlaceRelayouts = 0;
    int rows = 0;
    double steadyUs = 0;
};

// Signs in, shows the page with `rows` chats and runs the pushes; the
// steady-state benchmark runs on this list too when asked.
bool sweep(int rows, bool steadyState, Sweep &out) {
    Rig rig(rows);
    if (!rig.start()) {
        std::fprintf(stderr, "chat_list_page_bench: %s\n", qPrintable(rig.error));
        return false;
    }
    g_rig = &rig;
    PageRig view;
    view.window.resize(320, 800);
    view.page = new ChatPage(*rig.c, true, &view.window);
    view.page->setGeometry(view.window.rect());
    view.window.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The page's own start-up is over before the pushes: its first load, the
    // contacts 1.2 s and the official accounts' sync with its list refresh
    // 2.5 s after the first frame.
    const QString listPath = QStringLiteral("/chat/list");
    const int loadsBefore = rig.server.requestCount(listPath);
    testserver::TestServer::waitUntil(
        [&] { return rig.server.requestCount(listPath) > loadsBefore && !rig.list->state().isSilentLoading; },
        ChatPage::kOfficialSyncDelayMs + 10000);
    rig.settle();
    if (view.page->rowCount() != rows) {
        std::fprintf(stderr, "chat_list_page_bench: page shows %d rows\n", view.page->rowCount());
        return false;
    }
    int rowRepaints = 0, rowMoves = 0, relayouts = 0;
    auto changed = view.page->rows()->onRowChanged([&](int) { ++rowRepaints; });
    auto moved = view.page->rows()->onRowMoved([&](int, int) { ++rowMoves; });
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
    out.moved = stats(frameUs);
    out.rowRepaints = rowRepaints;
    out.rowMoves = rowMoves;
    out.relayouts = relayouts;

    // Every push above moves its chat to the top of its section. Here the
    // chat on the first row gets 100 more messages: each changes its row in
    // place.
    const QString me = rig.c->read(authServiceProvider)->state().user->uuid;
    const std::string top = view.page->rows()->rows().first().id.toStdString();
    int firstOfTop = kPushes;
    while (firstOfTop < kPushes + kChatsPushed && pushedChatId(firstOfTop, rows) != top) ++firstOfTop;
    if (firstOfTop == kPushes + kChatsPushed) {
        std::fprintf(stderr, "chat_list_page_bench: the first row is no pushed chat\n");
        return false;
    }
    std::vector<double> inPlaceUs;
    inPlaceUs.reserve(kInPlacePushes);
    for (int k = 0; k < kInPlacePushes; ++k) {
        const QString frame = pushFrame(firstOfTop + k * kChatsPushed, me, rows);
        t.start();
        rig.listener.text(frame);
        QCoreApplication::processEvents();
        inPlaceUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    rig.settle();
    out.inPlace = stats(inPlaceUs);
    out.inPlaceRowRepaints = rowRepaints - out.rowRepaints;
    out.inPlaceRowMoves = rowMoves - out.rowMoves;
    out.inPlaceRelayouts = relayouts - out.relayouts;
    out.rows = view.page->rowCount();

    if (steadyState) {
        lirune::bench::Collector collector;
        benchmark::RegisterBenchmark("BM_PagePush", BM_PagePush);
        benchmark::RunSpecifiedBenchmarks(&collector);
        out.steadyUs = collector.ns("BM_PagePush") / 1000.0;
    }

    changed.reset();
    moved.reset();
    rebuilt.reset();
    delete view.page;
    view.page = nullptr;
    g_rig = nullptr;
    return true;
}

void printSweep(const std::string &prefix, const Sweep &s) {
    using lirune::bench::printFigure;
    printFigure(prefix + "push_frame_mean", s.moved.meanUs, "us");
    printFigure(prefix + "push_frame_median", s.moved.medianUs, "us");
    printFigure(prefix + "push_frame_p99", s.moved.p99Us, "us");
    printFigure(prefix + "push_frame_worst", s.moved.maxUs, "us");
    printFigure(prefix + "1000_pushes_total", s.moved.meanUs * kPushes / 1000.0, "ms");
    printFigure(prefix + "one_row_repaints", double(s.rowRepaints), "count");
    printFigure(prefix + "row_moves", double(s.rowMoves), "count");
    printFigure(prefix + "relayouts", double(s.relayouts), "count");
    printFigure(prefix + "in_place_push_frame_median", s.inPlace.medianUs, "us");
    printFigure(prefix + "in_place_push_frame_worst", s.inPlace.maxUs, "us");
    printFigure(prefix + "in_place_one_row_repaints", double(s.inPlaceRowRepaints), "count");
    printFigure(prefix + "in_place_row_moves", double(s.inPlaceRowMoves), "count");
    printFigure(prefix + "in_place_relayouts", double(s.inPlaceRelayouts), "count");
    printFigure(prefix + "rows", double(s.rows), "rows");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);

    Sweep shortList, longList;
    if (!sweep(kRows, true, shortList) || !sweep(kLongList, false, longList)) return 1;

    using lirune::bench::printFigure;
    using lirune::bench::printRatio;
    printSweep("chat_page_", shortList);
    if (shortList.steadyUs > 0) printFigure("chat_page_push_steady_state", shortList.steadyUs, "us");
    printSweep("chat_page_10000_", longList);
    printRatio("chat_page_push_frame_median_10000_vs_1000", longList.moved.medianUs, shortList.moved.medianUs);
    printRatio("chat_page_push_frame_p99_10000_vs_1000", longList.moved.p99Us, shortList.moved.p99Us);
    printRatio("chat_page_in_place_push_frame_median_10000_vs_1000", longList.inPlace.medianUs,
               shortList.inPlace.medianUs);
    benchmark::Shutdown();
    return 0;
}
