// Costs of the core reading primitives: strict JSON reading into plain
// structs against nlohmann's bare parse of the same text, fastHash, ISO-8601.
#include "bench_support.h"
#include "core/json/json_reader.h"
#include "core/utils/hash.h"

#include <QCoreApplication>
#include <QString>
#include <vector>

using namespace lirune;

namespace {

// Builds one JSON text of 1000 chat rows and times two readings of it: nlohmann's parse, which
// stops at the document, and a reading that goes on to fill a vector of Row. Both take the text
// from sample(), so they work on the same bytes. Hashing and timestamp parsing are timed on fixed
// strings of their own. The entry point runs everything through one collector and then looks the
// times up by function name, so a renamed benchmark needs its lookup string changed too.
struct Row {
    QString id, chatId, name, avatar, lastText, lastSender, lastSenderId, targetId;
    qint64 unread = 0, type = 1, lastType = 1, members = 0, status = 1;
    bool pinned = false, muted = false;
    std::optional<Timestamp> lastTime;
};

// Values vary with the index so that rows differ. Row 50, for example, gets unread 1 (50 % 7),
// pinned true, type 3 (1 + 50 % 3) and 53 members.
QByteArray chatListJson(int rows) {
    Json list = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json r = Json::object();
        r["id"] = std::to_string(100000 + i);
        // The number always has twelve digits here, which with the 24-character prefix gives the
        // 36 characters of a UUID.
        r["chat_id"] = "c0a8012e-7d4f-4a55-9b8e-" + std::to_string(100000000000LL + i);
        r["target_id"] = std::to_string(500 + i);
        // The struct reader never asks for this key, so the text also holds something to pass
        // over.
        r["target_uuid"] = "u-" + std::to_string(i);
        r["name"] = "群聊 " + std::to_string(i);
        r["avatar"] = "/uploads/avatars/" + std::to_string(i) + ".jpg";
        r["last_msg_text"] = "今天晚上一起吃饭吗？ see you at " + std::to_string(i);
        r["last_msg_time"] = "2026-12-01T10:20:30.123456+08:00";
        r["last_msg_type"] = 1;
        r["last_msg_sender"] = "Alice";
        r["last_msg_sender_id"] = std::to_string(42);
        r["unread_count"] = i % 7;
        r["is_pinned"] = i % 50 == 0;
        r["is_muted"] = false;
        r["type"] = 1 + i % 3;
        r["member_count"] = 3 + i % 200;
        r["status"] = 1;
        list.push_back(std::move(r));
    }
    Json doc = Json::object();
    doc["code"] = 0;
    doc["message"] = "success";
    doc["data"] = Json::object({{"list", list}});
    return toJsonBytes(doc);
}

// Built on the first call and kept until the program ends. The benchmarks call this before their
// loops, so building the text is not timed.
const QByteArray &sample() {
    static const QByteArray text = chatListJson(1000);
    return text;
}

void BM_NlohmannParse(benchmark::State &state) {
    const QByteArray &text = sample();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text.constData(), text.constData() + text.size());
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMicrosecond);

// Parsing, filling and freeing the rows all fall inside an iteration. The results are dereferenced
// directly, which relies on the text holding data and, within it, list, as chatListJson writes
// them.
void BM_StrictReadIntoStructs(benchmark::State &state) {
    const QByteArray &text = sample();
    for (auto _ : state) {
        const auto doc = parseJson(text);
        const JsonReader env(*doc);
        const JsonReader data(*env.object("data"));
        std::vector<Row> rows;
        const Json *list = data.array("list");
        // One allocation holds all rows, so push_back never has to move earlier ones.
        rows.reserve(list->size());
        for (const Json &item : *list) {
            const JsonReader r(item);
            Row row;
            row.id = r.idText("id");
            row.chatId = r.idText("chat_id");
            row.targetId = r.idText("target_id");
            row.name = r.text("name");
            row.avatar = r.text("avatar");
            row.lastText = r.text("last_msg_text");
            row.lastTime = r.time("last_msg_time");
            // The second argument repeats Row's own default for this field, as it does for type
            // and status below.
            row.lastType = r.integer("last_msg_type", 1);
            row.lastSender = r.text("last_msg_sender");
            row.lastSenderId = r.idText("last_msg_sender_id");
            row.unread = r.integer("unread_count");
            row.pinned = r.boolean("is_pinned");
            row.muted = r.boolean("is_muted");
            row.type = r.integer("type", 1);
            row.members = r.integer("member_count");
            row.status = r.integer("status", 1);
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_StrictReadIntoStructs)->Unit(benchmark::kMicrosecond);

void BM_FastHash(benchmark::State &state) {
    const QString id = QStringLiteral("c0a8012e-7d4f-4a55-9b8e-000000000042");
    qint64 sum = 0;
    for (auto _ : state) {
        sum += fastHash(id);
        benchmark::DoNotOptimize(sum);
    }
    // QString holds UTF-16, two bytes per unit, so the 36-character id counts as 72 bytes per
    // iteration.
    state.SetBytesProcessed(state.iterations() * id.size() * 2);
}
BENCHMARK(BM_FastHash);

void BM_Iso8601Parse(benchmark::State &state) {
    const QString text = QStringLiteral("2026-12-01T10:20:30.123456+08:00");
    for (auto _ : state) {
        auto t = Timestamp::parseIso8601(text);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_Iso8601Parse);

// Takes the other form of input: a space instead of T, no fraction and no offset.
void BM_Iso8601ParseLocal(benchmark::State &state) {
    const QString text = QStringLiteral("2026-12-01 10:20:30");
    for (auto _ : state) {
        auto t = Timestamp::parseIso8601(text);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_Iso8601ParseLocal);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags out of argc and argv, and has to come before the run for them to
    // have effect.
    benchmark::Initialize(&argc, argv);
    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    lirune::bench::printRatio("strict_read_1000_chat_rows_vs_nlohmann_parse", collector.ns("BM_StrictReadIntoStructs"),
                              collector.ns("BM_NlohmannParse"));
    const double hashNs = collector.ns("BM_FastHash");
    if (hashNs > 0) lirune::bench::printFigure("fasthash_36_char_id", hashNs, "ns");
    lirune::bench::printFigure("iso8601_parse_offset", collector.ns("BM_Iso8601Parse"), "ns");
    lirune::bench::printFigure("iso8601_parse_local", collector.ns("BM_Iso8601ParseLocal"), "ns");
    benchmark::Shutdown();
    return 0;
}
