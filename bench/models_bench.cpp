// Reading server answers into the wire models against nlohmann's bare parse
// of the same text: a 1,000-row chat list and a 500-message page.
#include "bench_support.h"
#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/user_chat.h"

#include <QCoreApplication>
#include <QList>
#include <string>

using namespace lirune;

namespace {

// Generates two fixed JSON answers and times the stages of reading them: a bare parse, two
// key-ordered parses, parse plus models, and models alone. Both answers share this
// code/message/data envelope, but the chat list puts its array under data.list while the message
// page is the data array itself. The reading templates take a flag for that difference, and it has
// to match the text. Each text is built once on first use and shared by its benchmarks. main runs
// them, then derives ratios and per-element figures from the collected times.
QByteArray envelope(Json data) {
    Json doc = Json::object();
    doc["code"] = 0;
    doc["message"] = "success";
    doc["data"] = std::move(data);
    return toJsonBytes(doc);
}

// Each field depends on the row index alone, so the text is the same on each run; the remainders
// mix types, flags and nulls across rows.
QByteArray chatListJson(int rows) {
    Json list = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json r = Json::object();
        r["id"] = 100000 + i;
        // The large base keeps the last id group at 12 digits for each row, and needs the LL
        // suffix because it does not fit a 32-bit int.
        r["chat_id"] = "c0a8012e-7d4f-4a55-9b8e-" + std::to_string(100000000000LL + i);
        r["target_id"] = std::to_string(500 + i);
        r["target_uuid"] = "6f1c2a3b-0d4e-4f5a-8b6c-" + std::to_string(200000000000LL + i);
        r["last_msg_text"] = "今天晚上一起吃饭吗？ see you at " + std::to_string(i);
        r["last_msg_time"] = "2026-12-01T10:20:30.123456+08:00";
        r["last_msg_type"] = 1 + i % 5;
        r["last_msg_sender"] = "Alice";
        // Mixes two JSON types in one field: row 10 carries the number 0, row 13 the string "45".
        // The model reader has to cope with both.
        r["last_msg_sender_id"] = i % 10 == 0 ? Json(0) : Json(std::to_string(42 + i % 5));
        r["unread_count"] = i % 7;
        r["is_pinned"] = i % 50 == 0;
        r["is_muted"] = i % 9 == 0;
        r["is_archived"] = false;
        r["name"] = "群聊 " + std::to_string(i);
        r["avatar"] = "/uploads/avatars/" + std::to_string(i) + ".jpg";
        r["type"] = 1 + i % 3;
        r["member_count"] = 3 + i % 200;
        r["status"] = 1;
        // Every fourth row has a string and the rest an explicit null, so the key is present
        // either way.
        r["emoji_avatar"] = i % 4 == 0 ? Json("🐱") : Json(nullptr);
        r["nickname_color"] = i % 3 == 0 ? Json("#ff8800") : Json(nullptr);
        list.push_back(std::move(r));
    }
    // The array goes one level down, under data.list, so the chat list is read with nestedList set
    // to true.
    return envelope(Json::object({{"list", std::move(list)}}));
}

// The remainder of i by 5 picks the shape. Of 500 messages, 200 are plain text, 100 carry an
// image, 100 a voice clip, and 100 are text replies with a mention.
QByteArray messagePageJson(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json m = Json::object();
        m["id"] = 900000 + i;
        m["msg_id"] = "m-8a1d2c3e-" + std::to_string(1000000 + i);
        m["client_msg_id"] = "5b2f7c1e-3a4d-4e6f-9a8b-" + std::to_string(300000000000LL + i);
        m["chat_id"] = "c0a8012e-7d4f-4a55-9b8e-100000000001";
        m["seq"] = 10000 + i;
        // Eleven fixed digits plus one from 0 to 3 give a 12-digit group and four distinct
        // senders.
        m["sender_id"] = "6f1c2a3b-0d4e-4f5a-8b6c-20000000000" + std::to_string(i % 4);
        m["sender_name"] = "Alice";
        m["sender_avatar"] = "/uploads/avatars/" + std::to_string(i % 4) + ".jpg";
        m["sender_nickname_color"] = nullptr;
        m["sender_emoji_avatar"] = nullptr;
        Json content = Json::object();
        switch (i % 5) {
        case 0:
        case 1:
            m["type"] = 1;
            content["text"] = "好的，明天见！Let's meet at the usual place at " + std::to_string(i % 24) + ":00.";
            break;
        case 2:
            m["type"] = 2;
            content["media"] = Json::object({{"url", "/uploads/images/" + std::to_string(i) + ".jpg"},
                                             {"width", 1280},
                                             {"height", 960},
                                             {"size", 245760},
                                             {"mime_type", "image/jpeg"}});
            break;
        case 3:
            m["type"] = 4;
            content["voice"] = Json::object(
                {{"url", "/uploads/voice/" + std::to_string(i) + ".m4a"}, {"duration", 4200}, {"size", 33000}});
            break;
        default:
            m["type"] = 1;
            content["text"] = "收到 👍";
            // Points at the message just before: i = 4 refers to m-8a1d2c3e-1000003. This branch
            // needs i % 5 == 4, so i - 1 never falls before the page's first message.
            m["reply_to"] = Json::object({{"msg_id", "m-8a1d2c3e-" + std::to_string(1000000 + i - 1)},
                                          {"sender_id", ""},
                                          {"sender_name", "Bob"},
                                          {"content", "明天几点？"}});
            m["mentions"] = Json::array({"6f1c2a3b-0d4e-4f5a-8b6c-200000000001"});
            break;
        }
        m["content"] = std::move(content);
        // The key is written even without reactions, as an empty array; one message in three gets
        // a single entry.
        Json reactions = Json::array();
        if (i % 3 == 0) {
            reactions.push_back(Json::object({{"emoji", "👍"},
                                              {"user_id", "6f1c2a3b-0d4e-4f5a-8b6c-200000000002"},
                                              {"user_name", "Carol"},
                                              {"created_at", "2026-12-01T10:21:00Z"}}));
        }
        m["reactions"] = std::move(reactions);
        m["status"] = 1 + i % 3;
        m["is_revoked"] = false;
        m["is_edited"] = i % 17 == 0;
        m["created_at"] = "2026-12-01T10:20:30.123456+08:00";
        // Uses the same test as is_edited, so the flag and the time agree: 0, 17, 34 and so on up
        // to 493, 30 messages out of 500.
        m["edited_at"] = i % 17 == 0 ? Json("2026-12-01T10:25:00+08:00") : Json(nullptr);
        list.push_back(std::move(m));
    }
    // Here data is the array itself, so this text is read with nestedList set to false.
    return envelope(std::move(list));
}

// The static is filled on the first call and lives until the process ends, so the returned
// reference stays valid and repeated runs reuse the same bytes.
const QByteArray &chatList() {
    static const QByteArray text = chatListJson(1000);
    return text;
}

const QByteArray &messagePage() {
    // The count is repeated as the divisor of the per-message figure in main; the two must change
    // together.
    static const QByteArray text = messagePageJson(500);
    return text;
}

// The floor: nlohmann's parse of the same text into its default type.
void parseOnly(benchmark::State &state, const QByteArray &text) {
    for (auto _ : state) {
        // Parses straight from the byte range without copying the text. The document is destroyed
        // at the end of each iteration, so freeing it is part of the time.
        auto doc = nlohmann::json::parse(text.constData(), text.constData() + text.size());
        benchmark::DoNotOptimize(doc);
    }
}

// nlohmann's own parse into the ordered type: the ordered document without
// the client's builder.
void parseOrderedDom(benchmark::State &state, const QByteArray &text) {
    for (auto _ : state) {
        // The ordered type keeps an object's keys in insertion order, where the default type sorts
        // them.
        auto doc = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size());
        benchmark::DoNotOptimize(doc);
    }
}

// The parse the client does (key order kept), without reading models.
void parseOrdered(benchmark::State &state, const QByteArray &text) {
    for (auto _ : state) {
        auto doc = parseJson(text);
        benchmark::DoNotOptimize(doc);
    }
}

// Parse plus envelope plus one model per element, as the chat service does.
template <class T>
void readModels(benchmark::State &state, const QByteArray &text, bool nestedList) {
    for (auto _ : state) {
        const auto doc = parseJson(text);
        // The results are dereferenced without a check, so the text must parse and have the
        // expected shape, as the two builders here ensure.
        const JsonReader env(*doc);
        // The flag chooses between data.list and data; a wrong one would look for an array where
        // the text has none.
        const Json *list = nestedList ? JsonReader(*env.object("data")).array("list") : env.array("data");
        QList<T> out;
        // Reserving up front keeps list regrowth out of the measurement.
        out.reserve(qsizetype(list->size()));
        for (const Json &e : *list) out.append(T::fromJson(e));
        benchmark::DoNotOptimize(out);
    }
}

// Only the model reading, from an already parsed document.
template <class T>
void modelsOnly(benchmark::State &state, const QByteArray &text, bool nestedList) {
    // Parsing and finding the array happen before the loop, so the time covers building the models
    // and freeing them. The document must outlive the loop because its elements are read there.
    const Json doc = *parseJson(text);
    const JsonReader env(doc);
    const Json *list = nestedList ? JsonReader(*env.object("data")).array("list") : env.array("data");
    for (auto _ : state) {
        QList<T> out;
        out.reserve(qsizetype(list->size()));
        for (const Json &e : *list) out.append(T::fromJson(e));
        benchmark::DoNotOptimize(out);
    }
}

// The text is an argument, so it is generated, if needed, before the timed loop inside parseOnly
// starts.
void BM_ChatListParse(benchmark::State &s) { parseOnly(s, chatList()); }
void BM_ChatListParseOrdered(benchmark::State &s) { parseOrdered(s, chatList()); }
// True matches the chat list's data.list; the message page benchmarks below pass false.
void BM_ChatListRead(benchmark::State &s) { readModels<UserChat>(s, chatList(), true); }
void BM_ChatListModelsOnly(benchmark::State &s) { modelsOnly<UserChat>(s, chatList(), true); }
void BM_MessagePageParse(benchmark::State &s) { parseOnly(s, messagePage()); }
void BM_MessagePageParseOrdered(benchmark::State &s) { parseOrdered(s, messagePage()); }
void BM_MessagePageParseOrderedDom(benchmark::State &s) { parseOrderedDom(s, messagePage()); }
void BM_MessagePageRead(benchmark::State &s) { readModels<Message>(s, messagePage(), false); }
void BM_MessagePageModelsOnly(benchmark::State &s) { modelsOnly<Message>(s, messagePage(), false); }

// Registered without real or manual time, so the names get no suffix and main looks them up bare.
BENCHMARK(BM_ChatListParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatListParseOrdered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatListRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatListModelsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageParseOrdered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageParseOrderedDom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessagePageModelsOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Set before the run, so the models are read under one configuration throughout.
    ApiConfig::configure(QStringLiteral("api.example.net:8443"), QString());
    benchmark::Initialize(&argc, argv);
    // Passed as the reporter of the run; the figures below are read back from it by name.
    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    using lirune::bench::printFigure;
    using lirune::bench::printRatio;
    // Both times share one unit, which cancels: 3000 against 1500 gives a ratio of 2 whatever the
    // unit.
    printRatio("models_chat_list_1000_vs_nlohmann_parse", collector.ns("BM_ChatListRead"),
               collector.ns("BM_ChatListParse"));
    printRatio("models_message_page_500_vs_nlohmann_parse", collector.ns("BM_MessagePageRead"),
               collector.ns("BM_MessagePageParse"));
    printRatio("ordered_parse_chat_list_1000_vs_nlohmann_parse", collector.ns("BM_ChatListParseOrdered"),
               collector.ns("BM_ChatListParse"));
    printRatio("ordered_parse_message_page_500_vs_nlohmann_parse", collector.ns("BM_MessagePageParseOrdered"),
               collector.ns("BM_MessagePageParse"));
    // Set against the previous ratio, this separates the cost of the ordered type from that of the
    // client's own parsing.
    printRatio("ordered_dom_parse_message_page_500_vs_nlohmann_parse", collector.ns("BM_MessagePageParseOrderedDom"),
               collector.ns("BM_MessagePageParse"));
    // The collector holds each benchmark's time in its own unit (microseconds here).
    printFigure("models_chat_list_1000_parse_and_read", collector.ns("BM_ChatListRead") / 1000, "ms");
    // Microseconds to milliseconds, for the whole page of 500 messages.
    printFigure("models_message_page_500_parse_and_read", collector.ns("BM_MessagePageRead") / 1000, "ms");
    // The division is by the 1,000 rows and the multiplication turns microseconds into
    // nanoseconds: 800 µs for the list is 800 ns per row.
    printFigure("models_chat_row_read_only", collector.ns("BM_ChatListModelsOnly") / 1000 * 1000, "ns");
    // Same steps with 500 messages: 600 µs for the page is 1.2 µs, or 1200 ns, per message.
    printFigure("models_message_read_only", collector.ns("BM_MessagePageModelsOnly") / 500 * 1000, "ns");
    benchmark::Shutdown();
    return 0;
}
