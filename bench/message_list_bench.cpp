// Message list: merging 1,000 stored and 1,000 server messages (against a
// bare hash-map de-duplication and sort of plain structs doing the same
// merge, the floor); older pages of 30 merged into a list of 5,000 and more
// as the list keeps them (over the page) against merging the whole list
// again; and opening a chat whose store holds 100,000 messages:
// the time until its first page is in memory (against the bare newest-50
// query through our database, the floor).

#include "bench_support.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/services/storage/local_database.h"
#include "core/services/storage/models/message_model.h"
#include "core/services/storage/preferences.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_page_merger.h"
#include "features/chat/providers/message_reconcile.h"
#include "features/chat/providers/message_record_mapping.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace lirune;

namespace {

// Builds synthetic messages from a sequence number, times merging and chat opening over them, and
// prints each result next to its baseline. main prepares the shared inputs first: the merge lists,
// a filled database in a temporary directory, and a client and chat service. The benchmark
// functions then read those globals, so nothing may run before main has set them. Each one checks
// its final list or row count after the timed loop and reports an error on a mismatch. Afterwards
// main looks the times up by their full benchmark names.
constexpr int kStoredCount = 1000;
constexpr int kServerCount = 1000;
// Sequence numbers 501 to 1000 occur in both pages, so a correct merge leaves 1000 + 1000 - 500 =
// 1500 messages.
constexpr int kOverlap = 500; // server messages the store already holds
// Must stay a multiple of the fill's chunk size, because fillBigChat writes whole chunks.
constexpr int kBigChat = 100000;
constexpr qint64 kBaseUs = 1767225600000000;
const QString kChat = QStringLiteral("bench-chat");

// The same seq gives the same id whichever side it comes from, which is what lets a stored and a
// server copy meet in the merge. Seq 1000 becomes msg-00001000 in both.
MessageItem itemAt(int seq, bool fromServer) {
    MessageItem m;
    m.id = QStringLiteral("msg-%1").arg(seq, 8, 10, QLatin1Char('0'));
    m.chatId = kChat;
    m.senderId = QStringLiteral("user-%1").arg(seq % 7);
    m.senderName = QStringLiteral("Sender %1").arg(seq % 7);
    m.content = QStringLiteral("message number %1 with a handful of words in it").arg(seq);
    // One second per seq, so ordering by creation time and ordering by seq agree. The database
    // query sorts by time, the plain merge by seq.
    m.createdAt = Timestamp::fromMicros(kBaseUs + qint64(seq) * 1000000);
    m.seq = seq;
    // The status is the one field that differs between the stored and the server copy of a
    // message.
    m.status = fromServer ? MessageStatus::read : MessageStatus::sent;
    m.isMine = seq % 2;
    return m;
}

// What the list holds after the stored page (newest first) followed by the
// server's page (newest first): seq 1000..1 and then 1500..501.
QList<MessageItem> g_mergeInput;

// Holds both ids because the plain merge matches by id first and by client id second.
struct Plain {
    std::string id, clientId;
    qint64 seq = 0, created = 0;
};
std::vector<Plain> g_plainInput;

void BM_ReconcileOurs(benchmark::State &state) {
    qsizetype n = 0;
    for (auto _ : state) {
        const MessageItems out = reconcileMessages(g_mergeInput);
        n = out.size();
        benchmark::DoNotOptimize(&out);
    }
    // Checked after the loop, so the check costs no measured time; n is the size from the last
    // iteration.
    if (n != kStoredCount + kServerCount - kOverlap) state.SkipWithError("wrong merge");
}

// One pass keeps a map from id to position in out. The stored messages 1000..1 take positions
// 0..999; of the server's, 1500..1001 are appended and 1000..501 overwrite positions 0..499. The
// sort then puts the 1500 rows in descending seq.
void BM_ReconcileFloor(benchmark::State &state) {
    size_t n = 0;
    for (auto _ : state) {
        std::vector<Plain> out;
        out.reserve(g_plainInput.size());
        std::unordered_map<std::string, size_t> byId, byClient;
        byId.reserve(g_plainInput.size());
        for (const Plain &p : g_plainInput) {
            size_t pos = SIZE_MAX;
            // The client id is a fallback for when the id is unknown. An empty one never matches,
            // or messages without a client id would collapse into one row.
            if (auto it = byId.find(p.id); it != byId.end()) pos = it->second;
            else if (auto c = byClient.find(p.clientId); !p.clientId.empty() && c != byClient.end()) pos = c->second;
            // SIZE_MAX marks a message not seen yet. Otherwise the later copy wins, except that a
            // copy without a positive seq never replaces one that has it: held 700 stays when 0
            // arrives.
            if (pos == SIZE_MAX) {
                out.push_back(p);
                pos = out.size() - 1;
            } else if (!(out[pos].seq > 0 && p.seq <= 0)) {
                out[pos] = p;
            }
            // Recorded after replacements too, so a message matched by client id can be found
            // under its new id from then on.
            byId[p.id] = pos;
            if (!p.clientId.empty()) byClient[p.clientId] = pos;
        }
        // Sorting moves the rows, so the positions in both maps are stale from here on; it has to
        // come last.
        std::sort(out.begin(), out.end(), [](const Plain &a, const Plain &b) { return a.seq > b.seq; });
        n = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    if (n != size_t(kStoredCount + kServerCount - kOverlap)) state.SkipWithError("wrong merge");
}

// ---- Older pages while scrolling back: 5,000 held, then 30 older at a time

constexpr int kHeldCount = 5000;
constexpr int kOlderPage = 30;
// Also the fixed iteration count of both older-page benchmarks, so the list grows from 5,000 to
// 8,000. The lookups in main spell this number out as "iterations:100" and must change with it.
constexpr int kOlderPages = 100;

// Newest first, seq 100000 down to 95001.
QList<MessageItem> heldForOlderPages() {
    QList<MessageItem> held;
    for (int seq = kBigChat; seq > kBigChat - kHeldCount; --seq) held.append(itemAt(seq, true));
    return held;
}

// Continues right below the held messages without gap or overlap: index 0 gives 95000..94971,
// index 1 gives 94970..94941.
QList<MessageItem> olderPage(int index) {
    QList<MessageItem> page;
    const int newest = kBigChat - kHeldCount - index * kOlderPage;
    for (int seq = newest; seq > newest - kOlderPage; --seq) page.append(itemAt(seq, true));
    return page;
}

void BM_OlderPageWholeList(benchmark::State &state) {
    MessageItems list = MessageItems::fromList(heldForOlderPages());
    int index = 0;
    for (auto _ : state) {
        // The result replaces list below, so each iteration merges 30 more messages than the one
        // before. Building the page is timed here and in the merger variant alike.
        MessageItems all = list;
        all.append(olderPage(index++));
        list = reconcileMessages(all);
        benchmark::DoNotOptimize(&list);
    }
    if (list.size() != kHeldCount + kOlderPage * index) state.SkipWithError("wrong merge");
}

void BM_OlderPageMerger(benchmark::State &state) {
    MessageItems list = MessageItems::fromList(heldForOlderPages());
    // One merger serves the whole run and extends list in place, unlike the variant above, which
    // rebuilds it per page.
    MessagePageMerger merger;
    int index = 0;
    for (auto _ : state) {
        const QList<MessageItem> page = olderPage(index++);
        if (merger.merge(list, page).appended != kOlderPage) state.SkipWithError("not appended");
        benchmark::DoNotOptimize(&list);
    }
    if (list.size() != kHeldCount + kOlderPage * index) state.SkipWithError("wrong merge");
}

// ---- Open a chat of 100,000 stored messages

std::shared_ptr<ApiClient> g_client;
std::shared_ptr<ChatService> g_chats;

void fillBigChat() {
    QElapsedTimer t;
    t.start();
    auto run = []() -> QCoro::Task<void> {
        constexpr int kChunk = 10000;
        // Bounds are inclusive at the start: 1..10000, 10001..20000, up to 90001..100000.
        for (int from = 1; from <= kBigChat; from += kChunk) {
            QList<MessageModel> records;
            records.reserve(kChunk);
            for (int seq = from; seq < from + kChunk; ++seq) records.append(buildMessageModel(itemAt(seq, true)));
            // A failed write ends the process, so the benchmarks never run on a partly filled
            // chat.
            auto r = co_await localDatabase().messageModels().putAll(records);
            if (!r.ok()) qFatal("fill failed: %s", qPrintable(r.error()));
        }
    };
    QCoro::waitFor(run());
    lirune::bench::printFigure("message_list_fill_100k_messages", double(t.elapsed()), "ms");
}

// From a new list to its first page in memory (the stored page; the server
// is not reachable, so its answer adds nothing).
void BM_OpenChatFirstPage(benchmark::State &state) {
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Stays negative until the first state change; later changes leave the recorded time
        // alone.
        qint64 firstPageNs = -1;
        auto list = std::make_shared<MessageListNotifier>(kChat, g_chats, nullptr, g_client, QStringLiteral("user-1"));
        // Connected before loading starts, so the first change cannot be missed. The slot captures
        // t and firstPageNs by reference; both are declared before list and so outlive it.
        QObject::connect(list.get(), &MessageListNotifier::stateChanged, [&] {
            if (firstPageNs < 0) firstPageNs = t.nsecsElapsed();
        });
        // Waits for the whole load, though the reported time ends at the first state change.
        QCoro::waitFor(list->loadMessages());
        rows = list->state().size();
        list->dispose();
        // Manual time is given in seconds: 2,500,000 ns becomes 0.0025.
        state.SetIterationTime(double(firstPageNs) / 1e9);
    }
    if (rows != MessageListNotifier::kLocalFirstPage) state.SkipWithError("wrong first page");
}

// The floor: the same newest-50 query alone, through our database.
void BM_Newest50Floor(benchmark::State &state) {
    qsizetype rows = 0;
    // The timed loop sits inside the coroutine, so one waitFor covers the whole run and its cost
    // is not added to each query.
    auto run = [&]() -> QCoro::Task<void> {
        for (auto _ : state) {
            auto r = co_await localDatabase()
                         .messageModels()
                         .where()
                         .filter(MessageModelQueryFilter::chatIdEqualTo(kChat))
                         .sortBy(MessageModelQuerySortBy::sortByCreatedAtDesc())
                         .limit(MessageListNotifier::kLocalFirstPage)
                         .findAll();
            // A failed query counts as 0 rows, which the check after the loop reports.
            rows = r.ok() ? r->size() : 0;
        }
    };
    QCoro::waitFor(run());
    if (rows != MessageListNotifier::kLocalFirstPage) state.SkipWithError("wrong row count");
}

} // namespace

BENCHMARK(BM_ReconcileOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReconcileFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
// With a fixed count both variants pass through the same list lengths; otherwise the library would
// pick a different count for each.
BENCHMARK(BM_OlderPageWholeList)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kOlderPages);
BENCHMARK(BM_OlderPageMerger)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kOlderPages);
BENCHMARK(BM_OpenChatFirstPage)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(50);
BENCHMARK(BM_Newest50Floor)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    for (int seq = kStoredCount; seq >= 1; --seq) g_mergeInput.append(itemAt(seq, false));
    for (int seq = kStoredCount + kServerCount - kOverlap; seq > kStoredCount - kOverlap; --seq)
        g_mergeInput.append(itemAt(seq, true));
    // Converted up front, so the plain merge is not charged for turning Qt strings into
    // std::string.
    for (const MessageItem &m : g_mergeInput)
        g_plainInput.push_back({m.id.toStdString(), m.clientMsgId.value_or(QString()).toStdString(), m.seq,
                                m.createdAt.micros()});

    QTemporaryDir dir;
    Preferences::resetInstanceForTests(dir.filePath(QStringLiteral("preferences.json")));
    if (!QCoro::waitFor(localDatabase().open(dir.path())).ok()) qFatal("cannot open database");
    fillBigChat();
    g_client = std::make_shared<ApiClient>();
    g_client->dispose(); // answers at once without traffic
    g_chats = std::make_shared<ChatService>(g_client);

    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // UseRealTime adds "/real_time" to a benchmark's name, and the lookup needs the full name.
    const double ours = collector.ns("BM_ReconcileOurs/real_time"), floor = collector.ns("BM_ReconcileFloor/real_time");
    lirune::bench::printRatio("message_list_reconcile_1000_1000", ours, floor);
    lirune::bench::printFigure("message_list_reconcile_1000_1000", ours, "us"); // times are in µs (Unit)
    const double whole = collector.ns("BM_OlderPageWholeList/iterations:100/real_time");
    const double paged = collector.ns("BM_OlderPageMerger/iterations:100/real_time");
    lirune::bench::printFigure("message_list_older_page_whole_list", whole, "us"); // µs (Unit)
    lirune::bench::printFigure("message_list_older_page_merger", paged, "us");
    const double open = collector.ns("BM_OpenChatFirstPage/iterations:50/manual_time");
    const double query = collector.ns("BM_Newest50Floor/real_time");
    // Both times are in microseconds, so the units cancel in the ratio; the figure below divides
    // by 1000 for milliseconds.
    lirune::bench::printRatio("message_list_open_100k_first_page", open, query);
    lirune::bench::printFigure("message_list_open_100k_first_page", open / 1000.0, "ms");
    // Released here because globals would otherwise outlive the application object in main.
    g_chats.reset();
    g_client.reset();
    // Closed before dir goes out of scope and removes the directory holding the database.
    localDatabase().close();
    return 0;
}
