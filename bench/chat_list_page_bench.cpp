// 1,000 "new_message" pushes spread over 200 chats applied to a 1,000-row
// chat list shown by the painted chat list page (desktop layout, 320 × 800,
// offscreen): each push goes through the WebSocket service's receiving path
// into the chat list, and the page repaints what changed (one row, or the
// rows in view when the chat moved to the top).
//
// Figures: mean, median, 99th percentile and worst frame of one push
// (handler, posted work and the repaint, all in the same turn of the event
// loop), and how many pushes repainted one row against how many laid the
// list out again. Each of the 1,000 pushes moves its chat to the top of its
// section; 100 more messages for the chat already on top then change its row
// in place, with figures of their own.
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

constexpr int kInPlacePushes = 100;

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
    // The page's own start-up is over before the pushes: its first load, the
    // contacts 1.2 s and the official accounts' sync with its list refresh
    // 2.5 s after the first frame.
    const QString listPath = QStringLiteral("/chat/list");
    const int loadsBefore = rig.server.requestCount(listPath);
    testserver::TestServer::waitUntil(
        [&] { return rig.server.requestCount(listPath) > loadsBefore && !rig.list->state().isSilentLoading; },
        ChatPage::kOfficialSyncDelayMs + 10000);
    rig.settle();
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
    const int movedRowRepaints = rowRepaints, movedRelayouts = relayouts;

    // Every push above moves its chat to the top of its section. Here the
    // chat on the first row gets 100 more messages: each changes its row in
    // place.
    const QString me = rig.c->read(authServiceProvider)->state().user->uuid;
    const std::string top = view.page->rows()->rows().first().id.toStdString();
    int firstOfTop = kPushes;
    while (firstOfTop < kPushes + kChatsPushed && pushedChatId(firstOfTop) != top) ++firstOfTop;
    if (firstOfTop == kPushes + kChatsPushed) {
        std::fprintf(stderr, "chat_list_page_bench: the first row is no pushed chat\n");
        return 1;
    }
    std::vector<double> inPlaceUs;
    inPlaceUs.reserve(kInPlacePushes);
    for (int k = 0; k < kInPlacePushes; ++k) {
        const QString frame = pushFrame(firstOfTop + k * kChatsPushed, me);
        t.start();
        rig.listener.text(frame);
        QCoreApplication::processEvents();
        inPlaceUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    rig.settle();
    const Stats inPlace = stats(inPlaceUs);
    const int inPlaceRowRepaints = rowRepaints - movedRowRepaints, inPlaceRelayouts = relayouts - movedRelayouts;

    lirune::bench::Collector collector;
    benchmark::RegisterBenchmark("BM_PagePush", BM_PagePush);
    benchmark::RunSpecifiedBenchmarks(&collector);

    using lirune::bench::printFigure;
    printFigure("chat_page_push_frame_mean", f.meanUs, "us");
    printFigure("chat_page_push_frame_median", f.medianUs, "us");
    printFigure("chat_page_push_frame_p99", f.p99Us, "us");
    printFigure("chat_page_push_frame_worst", f.maxUs, "us");
    printFigure("chat_page_1000_pushes_total", f.meanUs * kPushes / 1000.0, "ms");
    printFigure("chat_page_one_row_repaints", double(movedRowRepaints), "count");
    printFigure("chat_page_relayouts", double(movedRelayouts), "count");
    printFigure("chat_page_in_place_push_frame_median", inPlace.medianUs, "us");
    printFigure("chat_page_in_place_push_frame_worst", inPlace.maxUs, "us");
    printFigure("chat_page_in_place_one_row_repaints", double(inPlaceRowRepaints), "count");
    printFigure("chat_page_in_place_relayouts", double(inPlaceRelayouts), "count");
    printFigure("chat_page_rows", double(view.page->rowCount()), "rows");
    const double steadyNs = collector.ns("BM_PagePush");
    if (steadyNs > 0) printFigure("chat_page_push_steady_state", steadyNs / 1000.0, "us");

    changed.reset();
    rebuilt.reset();
    delete view.page;
    view.page = nullptr;
    benchmark::Shutdown();
    return 0;
}
