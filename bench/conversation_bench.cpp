// The conversation screen on a chat whose local store holds 100,000 mixed
// messages (texts short and long, replies, reactions, pictures, voice notes,
// files, system and recall notices), offscreen:
// - first frame: from creating the page (the click) to the first painted
//   frame of its message list;
// - scrolling back through 5,000 messages at 60 steps per second: the time
//   the UI thread is busy in each 16.7 ms frame slot (scroll, the older pages
//   that arrive and are merged, laid out and painted), as p50, p99 and worst;
// - widgets and resident memory before and after that scroll;
// - the ten frames that took the UI thread's CPU longest, each with its
//   sections (wheel step, posted events, paint, rest of the slot), the rows
//   the list gained and laid out, and its CLOCK_MONOTONIC window, which
//   bench/slow_frames_perf.py matches with a profile's samples;
// - the frames ranked around p99 (97th to 99.5th percentile of CPU time),
//   with the same sections and windows.
// The pictures of the picture messages come from the loopback test backend,
// run on a thread of its own so that serving them costs the UI thread
// nothing; the file cache starts empty in a folder of the run.
#include "bench_pictures.h"
#include "bench_support.h"
#include "memory_breakdown.h"
#include "core/services/api/api_config.h"
#include "core/di/app_container.h"
#include "core/services/api/api_client.h"
#include "core/services/memory_image_cache.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/widgets/chat_background_widget.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_provider.h"
#include "features/chat/providers/message_record_mapping.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "server/test_server.h"

#include <QApplication>
#include <QLabel>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace lirune;
using bench::residentMiB;
using bench::threadCpuMs;
using bench::PictureServer;

namespace {

constexpr int kMessages = 100000;
constexpr int kScrollMessages = 5000;
constexpr double kSlotMs = 1000.0 / 60.0;
constexpr int kStepPx = 120; // one wheel notch
const QString kChat = QStringLiteral("bench-conversation");
constexpr qint64 kBaseUs = 1767225600000000; // 2026-01-01

// An upload's name as the backend gives it: 32 hex digits and the extension.
QString pictureName(int seq) { return QStringLiteral("%1.jpg").arg(seq, 32, 16, QLatin1Char('0')); }

MessageItem benchMessage(int seq) {
    MessageItem m;
    m.id = QStringLiteral("msg-%1").arg(seq, 8, 10, QLatin1Char('0'));
    m.chatId = kChat;
    const int sender = (seq / 3) % 4;
    m.senderId = QStringLiteral("user-%1").arg(sender);
    m.senderName = QStringLiteral("成员 %1").arg(sender);
    m.isMine = sender == 0;
    m.createdAt = Timestamp::fromMicros(kBaseUs + qint64(seq) * 97 * 1000000);
    m.seq = seq;
    m.status = MessageStatus::read;
    switch (seq % 20) {
    case 3: m.type = MessageItemType::image; m.mediaUrl = QStringLiteral("/uploads/") + pictureName(seq); m.width = 800; m.height = 600; break;
    case 7: m.type = MessageItemType::voice; m.duration = 4200; break;
    case 11: m.type = MessageItemType::file; m.fileName = QStringLiteral("报告-%1.pdf").arg(seq); break;
    case 13: m.type = MessageItemType::system; m.content = QStringLiteral("成员 3 修改了群名称"); break;
    case 17: m.isDeleted = true; m.content = QStringLiteral("recalled"); break;
    default:
        m.content = seq % 5 == 0 ? QStringLiteral("这是一条比较长的消息，用来看看换行之后的气泡高度和时间的位置，第 %1 条。"
                                                  "It goes on for a while so that it wraps over several lines.")
                                       .arg(seq)
                                 : QStringLiteral("消息 %1").arg(seq);
        break;
    }
    if (seq % 9 == 0) m.replyTo = makeQuotedReply(QStringLiteral("msg-%1").arg(seq - 2, 8, 10, QLatin1Char('0')),
                                                  QStringLiteral("成员 1"), QStringLiteral("被回复的消息"));
    if (seq % 8 == 0) {
        auto r = std::make_shared<QList<MessageReaction>>();
        r->append({QStringLiteral("👍"), QStringLiteral("user-1"), QStringLiteral("成员 1"), m.createdAt});
        r->append({QStringLiteral("👍"), QStringLiteral("user-2"), QStringLiteral("成员 2"), m.createdAt});
        r->append({QStringLiteral("❤"), QStringLiteral("user-3"), QStringLiteral("成员 3"), m.createdAt});
        m.reactions = r;
    }
    return m;
}

// The picture messages of benchMessage (case 3).
bool isPictureMessage(int seq) { return seq % 20 == 3; }

// An 800 × 600 JPEG for each picture message that the first frames and the
// scroll back through 5,000 messages can show (with a page to spare).
int writePictures(const QString &uploadDir) {
    int written = 0;
    for (int seq = std::max(1, kMessages - kScrollMessages - 500); seq <= kMessages; ++seq) {
        if (!isPictureMessage(seq)) continue;
        if (!bench::writeBenchPicture(QDir(uploadDir).filePath(pictureName(seq)), QSize(800, 600), seq, QPoint(500, 260), 160))
            return -1;
        ++written;
    }
    return written;
}

void fillStore() {
    auto run = []() -> QCoro::Task<void> {
        constexpr int kChunk = 10000;
        for (int from = 1; from <= kMessages; from += kChunk) {
            QList<MessageModel> records;
            records.reserve(kChunk);
            for (int seq = from; seq < from + kChunk; ++seq) records.append(buildMessageModel(benchMessage(seq)));
            auto r = co_await localDatabase().messageModels().putAll(records);
            if (!r.ok()) qFatal("fill failed: %s", qPrintable(r.error()));
        }
    };
    QCoro::waitFor(run());
}

// What one frame slot of the scroll did, as seen from outside the list: the
// parts of its wheel step (scroll and layout, posted events, the paint and
// other events of that turn), the rest of the slot (replies that arrived,
// older pages merged), and what changed meanwhile.
struct FrameSections {
    int step = 0;
    double busyMs = 0, cpuMs = 0;
    double scrollMs = 0, postedMs = 0, eventsMs = 0, stepMs = 0;
    double restMs = 0, restLongestMs = 0;
    // The same sections in CPU time of the UI thread (a loaded machine or a
    // profiler attached stretch the wall times).
    double scrollCpu = 0, postedCpu = 0, eventsCpu = 0, restCpu = 0;
    int olderRows = 0;      // rows the list gained
    int measured = 0;       // rows laid out (measured) by the view
    double picturesKiB = 0; // growth of the decoded chat pictures
    double startMono = 0, endMono = 0; // CLOCK_MONOTONIC, to match perf samples (perf record -k mono)
};

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The frames that took the UI thread's CPU longest, with their sections,
// slowest first.
void printSlowestFrames(std::vector<FrameSections> all, size_t count) {
    std::sort(all.begin(), all.end(), [](const FrameSections &a, const FrameSections &b) { return a.cpuMs > b.cpuMs; });
    all.resize(std::min(count, all.size()));
    for (const FrameSections &f : all)
        std::printf("slow-frame step %d cpu %.2f ms (scroll %.2f posted %.2f events %.2f rest %.2f) | wall busy %.2f "
                    "(scroll %.2f posted %.2f events %.2f rest %.2f, longest %.2f) | +%d rows, %d measured, "
                    "pictures %+.0f KiB | mono %.6f %.6f\n",
                    f.step, f.cpuMs, f.scrollCpu, f.postedCpu, f.eventsCpu, f.restCpu, f.busyMs, f.scrollMs,
                    f.postedMs, f.eventsMs, f.restMs, f.restLongestMs, f.olderRows, f.measured, f.picturesKiB,
                    f.startMono, f.endMono);
}

// The frames ranked around the 99th percentile of CPU time (from the 97th to
// the 99.5th), slowest first, with their sections: what the frames that set
// p99 do, apart from the few slowest (an older page merged).
void printFramesAroundP99(std::vector<FrameSections> all) {
    std::sort(all.begin(), all.end(), [](const FrameSections &a, const FrameSections &b) { return a.cpuMs > b.cpuMs; });
    const size_t from = size_t(double(all.size()) * 0.005);
    const size_t to = std::min(all.size(), size_t(std::ceil(double(all.size()) * 0.03)));
    for (size_t i = from; i < to; ++i) {
        const FrameSections &f = all[i];
        std::printf("p99-frame rank %zu step %d cpu %.2f ms (scroll %.2f posted %.2f events %.2f rest %.2f) | +%d rows, "
                    "%d measured, pictures %+.0f KiB | mono %.6f %.6f\n",
                    i + 1, f.step, f.cpuMs, f.scrollCpu, f.postedCpu, f.eventsCpu, f.restCpu, f.olderRows, f.measured,
                    f.picturesKiB, f.startMono, f.endMono);
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size())) - 1));
    return v[i];
}

struct Window {
    QWidget window;
    ChatDetailPage *page = nullptr;
    Window() { window.resize(1000, 800); }
    void open() {
        page = new ChatDetailPage(kChat, QStringLiteral("基准会话"), std::nullopt, ChatType::group, std::nullopt, true,
                                  &window);
        page->setGeometry(window.rect());
        window.show();
    }
};

// Creating the page to its first painted list frame.
double firstFrameMs() {
    QElapsedTimer t;
    t.start();
    Window w;
    w.open();
    while (w.page->messageList()->messages().isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (t.elapsed() > 10000) qFatal("the first page never came");
    }
    w.window.repaint();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return ms;
}

// Where the growth of the scroll lies, measured by letting each part go and
// reading how much memory comes back: the decoded pictures cached (chat
// pictures and avatars; resident pages given back), and, as heap given back,
// the layouts of rows out of view (the list lays out
// the rows around the view again), the glyph runs shaped for texts out of
// view (the shaped-text caches start again from the rows in view), and what
// the open chat holds besides (its messages and rows, the page).
void printWhereGrowthLies(Window &w) {
    const auto heap = [] { return bench::MemoryBreakdown::now().heapInUseMiB; };
    const auto settle = [&w] {
        w.window.repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto anonymous = [] { return bench::MemoryBreakdown::now().anonymousMiB; };
    settle();
    // Decoded pictures live outside the heap: the pages they give back.
    const double picturesBefore = anonymous();
    bench::printFigure("conversation_mem_decoded_pictures_cached",
                       double(MemoryImageCache::chatPictures().bytes() + MemoryImageCache::instance().bytes()) /
                           (1024.0 * 1024.0),
                       "MiB");
    MemoryImageCache::chatPictures().clear();
    MemoryImageCache::instance().clear();
    settle();
    bench::printFigure("conversation_mem_decoded_pictures", picturesBefore - anonymous(), "MiB");
    double before = heap();
    double after = before;
    QEvent fontChange(QEvent::FontChange);
    QCoreApplication::sendEvent(w.page->messageList(), &fontChange);
    settle();
    after = heap();
    bench::printFigure("conversation_mem_layouts_out_of_view", before - after, "MiB");
    before = after;
    QEvent appFontChange(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &appFontChange);
    settle();
    after = heap();
    bench::printFigure("conversation_mem_glyph_runs_out_of_view", before - after, "MiB");
    before = after;
    delete w.page;
    w.page = nullptr;
    settle();
    after = heap();
    bench::printFigure("conversation_mem_open_chat", before - after, "MiB");
}

// The messages the chat's list keeps in memory after its page closed.
void printMessageListHeld(AppContainer &container) {
    const auto heap = [] { return bench::MemoryBreakdown::now().heapInUseMiB; };
    const double before = heap();
    container.invalidate(messageListProvider);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bench::printFigure("conversation_mem_message_list", before - heap(), "MiB");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whole figure lines, also when the log merges them with stderr.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    // The downloaded pictures go to a cache of this run, empty at the start.
    qputenv("XDG_CACHE_HOME", QDir(dir.path()).filePath(QStringLiteral("cache")).toLocal8Bit());
    QApplication app(argc, argv);
    theme::installApplicationFont();
    PictureServer pictures;
    if (!pictures.start(QDir(dir.path()).filePath(QStringLiteral("server"))))
        qFatal("backend: %s", qPrintable(pictures.error()));
    ApiConfig::configure(pictures.host(), pictures.caFile());
    if (writePictures(pictures.uploadDir()) <= 0) qFatal("cannot write the pictures");
    Preferences::resetInstanceForTests(dir.filePath(QStringLiteral("preferences.json")));
    if (!QCoro::waitFor(localDatabase().open(dir.path())).ok()) qFatal("cannot open database");
    QElapsedTimer fill;
    fill.start();
    fillStore();
    bench::printFigure("conversation_fill_100k_messages", double(fill.elapsed()), "ms");

    AppContainer container;
    auto client = std::make_shared<ApiClient>();
    client->dispose(); // the server is not asked: every request answers at once
    container.override(apiClientProvider, client);
    AppContainer::setCurrent(&container);

    // The application around the screen has drawn text already (fonts are
    // loaded) when a chat is clicked.
    {
        QLabel warm(QStringLiteral("消息 Lirune 👍"));
        warm.setFont(theme::appFont(17));
        warm.grab();
    }
    // First frame: each open is a new page on a new message list (the chat's
    // newest page read from the store of 100,000), as a chat opened for the
    // first time; then once more with the list still in memory (kept 30 s).
    std::vector<double> firsts;
    for (int i = 0; i < 7; ++i) {
        container.invalidate(messageListProvider);
        firsts.push_back(firstFrameMs());
    }
    bench::printFigure("conversation_first_frame_median", percentile(firsts, 0.5), "ms");
    bench::printFigure("conversation_first_frame_worst", percentile(firsts, 1.0), "ms");
    bench::printFigure("conversation_first_frame_list_in_memory", firstFrameMs(), "ms");

    // Scroll back through 5,000 messages, 60 steps a second.
    Window w;
    w.open();
    // The page settled: first load done, the background's pattern drawn.
    while (w.page->messageList()->messages().isEmpty() || !w.page->initialLoadDone() ||
           !w.page->backgroundView()->patternReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    w.window.repaint();
    const int widgetsBefore = int(QApplication::allWidgets().size());
    const double rssBefore = residentMiB();
    const bench::MemoryBreakdown memoryBefore = bench::MemoryBreakdown::now();
    const double chatPicturesBefore = double(MemoryImageCache::chatPictures().bytes()) / (1024.0 * 1024.0);
    ui::VirtualListView *view = w.page->messageList()->view();
    std::vector<double> frames;    // wall time the UI thread was busy per slot
    std::vector<double> cpuFrames; // its CPU time per slot
    std::vector<FrameSections> sections;
    QElapsedTimer clock;
    clock.start();
    double slotEnd = kSlotMs;
    int stalls = 0;
    for (int step = 0; step < 20000; ++step) {
        FrameSections f;
        f.startMono = monotonicSeconds();
        const qsizetype loadedBefore = w.page->messageList()->messages().size();
        const int measuredBefore = view->measureCalls();
        const qint64 picturesBefore = MemoryImageCache::chatPictures().bytes();
        QElapsedTimer busy;
        busy.start();
        const double cpuStart = threadCpuMs();
        // One wheel step; Qt paints what it uncovered in the same turn.
        view->setScrollValue(view->scrollValue() - kStepPx);
        f.scrollMs = double(busy.nsecsElapsed()) / 1e6;
        f.scrollCpu = threadCpuMs() - cpuStart;
        QCoreApplication::sendPostedEvents();
        f.postedMs = double(busy.nsecsElapsed()) / 1e6 - f.scrollMs;
        f.postedCpu = threadCpuMs() - cpuStart - f.scrollCpu;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        f.eventsMs = double(busy.nsecsElapsed()) / 1e6 - f.scrollMs - f.postedMs;
        f.eventsCpu = threadCpuMs() - cpuStart - f.scrollCpu - f.postedCpu;
        const double stepCpuEnd = threadCpuMs();
        // This loop stands for the application's event loop, which deletes
        // what was handed to deleteLater (timers replaced on every scroll);
        // processEvents() called from main() never does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        double busyMs = double(busy.nsecsElapsed()) / 1e6;
        f.stepMs = busyMs;
        // The rest of the slot: whatever else the UI thread has to do (older
        // pages arriving from the database, merged and laid out) counts too.
        while (double(clock.nsecsElapsed()) / 1e6 < slotEnd) {
            QElapsedTimer work;
            work.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double ms = double(work.nsecsElapsed()) / 1e6;
            if (ms > 0.05) {
                busyMs += ms;
                f.restMs += ms;
                f.restLongestMs = std::max(f.restLongestMs, ms);
            } else {
                QThread::usleep(200);
            }
        }
        frames.push_back(busyMs);
        cpuFrames.push_back(threadCpuMs() - cpuStart);
        f.busyMs = busyMs;
        f.cpuMs = cpuFrames.back();
        f.restCpu = threadCpuMs() - stepCpuEnd;
        f.endMono = monotonicSeconds();
        f.olderRows = int(w.page->messageList()->messages().size() - loadedBefore);
        f.measured = view->measureCalls() - measuredBefore;
        f.picturesKiB = double(MemoryImageCache::chatPictures().bytes() - picturesBefore) / 1024.0;
        f.step = step;
        sections.push_back(f);

        slotEnd += kSlotMs;
        const qsizetype loaded = w.page->messageList()->messages().size();
        if (loaded >= kScrollMessages) break; // pages come only near the top: 5,000 have scrolled by
        if (view->scrollValue() <= 0) ++stalls; // waiting at the top for the next page
    }
    const int widgetsAfter = int(QApplication::allWidgets().size());
    const double rssAfter = residentMiB();
    const bench::MemoryBreakdown memoryAfter = bench::MemoryBreakdown::now();
    const double chatPicturesAfter = double(MemoryImageCache::chatPictures().bytes()) / (1024.0 * 1024.0);
    bench::printFigure("conversation_scroll_messages", double(w.page->messageList()->messages().size()), "messages");
    bench::printFigure("conversation_scroll_frames", double(frames.size()), "frames");
    bench::printFigure("conversation_scroll_frames_waiting_at_top", double(stalls), "frames");
    bench::printFigure("conversation_scroll_frame_p50", percentile(frames, 0.50), "ms");
    bench::printFigure("conversation_scroll_frame_p99", percentile(frames, 0.99), "ms");
    bench::printFigure("conversation_scroll_frame_worst", percentile(frames, 1.0), "ms");
    bench::printFigure("conversation_scroll_frame_cpu_p50", percentile(cpuFrames, 0.50), "ms");
    bench::printFigure("conversation_scroll_frame_cpu_p99", percentile(cpuFrames, 0.99), "ms");
    bench::printFigure("conversation_scroll_frame_cpu_worst", percentile(cpuFrames, 1.0), "ms");
    printSlowestFrames(sections, 10);
    printFramesAroundP99(sections);
    bench::printFigure("conversation_widgets_before", widgetsBefore, "widgets");
    bench::printFigure("conversation_widgets_after", widgetsAfter, "widgets");
    bench::printFigure("conversation_rss_before", rssBefore, "MiB");
    bench::printFigure("conversation_rss_after", rssAfter, "MiB");
    bench::printFigure("conversation_rss_growth", rssAfter - rssBefore, "MiB");
    // Where the growth lies.
    bench::printMemoryBreakdown("conversation_mem_before", memoryBefore, bench::printFigure);
    bench::printMemoryBreakdown("conversation_mem_after", memoryAfter, bench::printFigure);
    bench::printFigure("conversation_chat_pictures_cached_before", chatPicturesBefore, "MiB");
    bench::printFigure("conversation_chat_pictures_cached_after", chatPicturesAfter, "MiB");
    bench::printFigure("conversation_rows_with_bubble_state", w.page->messageList()->bubbleStateCount(), "rows");
    bench::printMemoryGrowth("conversation_mem_growth", memoryBefore, memoryAfter, bench::printFigure);
    printWhereGrowthLies(w);
    printMessageListHeld(container);
    bench::printFigure("conversation_mem_sqlite_heap", double(sqlite3_memory_used()) / (1024.0 * 1024.0), "MiB");

    AppContainer::setCurrent(nullptr);
    container.dispose();
    localDatabase().close();
    return 0;
}
