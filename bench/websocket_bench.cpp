// Incoming WebSocket frames: text decoded, checked and dispatched to three
// handlers of its type, through the service's own receiving path.
#include "bench_support.h"
#include "bench_ws_channel.h"
#include "core/json/json.h"
#include "core/services/api/websocket_service.h"
#include "core/services/api/ws_channel.h"

#include <QCoreApplication>

using namespace lirune;

namespace {

using bench::BenchChannel;

// Builds one frame as text. The index goes into the ids, both seq values and the content, so
// frames differ while their length stays nearly constant: for 0 to 63 only the number ending the
// content grows, from one digit to two.
QString newMessageFrame(int i) {
    Json message = Json::object();
    message["id"] = 900000 + i;
    message["msg_id"] = "m-7d4f-4a55-9b8e-" + std::to_string(100000 + i);
    message["client_msg_id"] = "c0a8012e-7d4f-4a55-9b8e-00000000" + std::to_string(1000 + i);
    message["chat_id"] = "chat-0a8012e-7d4f-4a55";
    message["seq"] = 1000 + i;
    message["sender_id"] = "u-7d4f-4a55-9b8e-0000";
    message["sender_name"] = "Alice";
    message["sender_avatar"] = "/uploads/avatars/alice.jpg";
    message["type"] = 1;
    message["content"] = Json::object({{"text", "今天晚上一起吃饭吗？ see you at seven, bring the slides " + std::to_string(i)}});
    message["status"] = 1;
    message["created_at"] = "2026-12-01T10:20:30.123456+08:00";
    Json frame = Json::object();
    frame["type"] = "new_message";
    frame["seq"] = 50000 + i;
    frame["message"] = std::move(message);
    return toJsonText(frame);
}

const QList<QString> &frames() {
    // Built on the first call. Both benchmarks call frames() before their timed loop, so building
    // the 64 texts is not measured.
    static const QList<QString> list = [] {
        QList<QString> out;
        for (int i = 0; i < 64; ++i) out.append(newMessageFrame(i));
        return out;
    }();
    return list;
}

void BM_BareParse(benchmark::State &state) {
    const auto &list = frames();
    qsizetype i = 0;
    for (auto _ : state) {
        // The index wraps around, so iteration 64 takes frame 0 again. The conversion from QString
        // is deliberately inside the loop and counts towards the parse figure.
        const QByteArray utf8 = list[i++ % list.size()].toUtf8();
        auto doc = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size());
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareParse);

void BM_DecodeAndDispatchTo3Handlers(benchmark::State &state) {
    WSChannel::Listener listener;
    // The channel made by this factory gets a pointer to the listener, which is declared first and
    // therefore outlives the service.
    WebSocketService ws([&listener] { return std::make_unique<BenchChannel>(&listener); });
    qint64 seen = 0;
    for (int h = 0; h < 3; ++h) {
        ws.registerHandler(QStringLiteral("new_message"), [&seen](const Json &frame) {
            const Json &m = frame["message"];
            // Reading two fields makes each handler use the frame. Frame 0 adds 22 characters plus
            // seq 1000, so 1022 per handler and 3066 for all three.
            seen += m["chat_id"].get_ref<const std::string &>().size() + m["seq"].get<qint64>();
        });
    }
    ws.connect(QStringLiteral("bench-token"));
    // Checked right after connect() with no event loop run in between, so the channel has to come
    // up within that call. The loop below calls listener.text directly and needs it set.
    if (ws.state() != WSConnectionState::connected || !listener.text) {
        state.SkipWithError("service did not connect");
        return;
    }
    const auto &list = frames();
    qsizetype i = 0;
    for (auto _ : state) listener.text(list[i++ % list.size()]);
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations());
    // The handlers refer to `seen`, which is declared after the service and destroyed before it,
    // so the service is ended while `seen` still exists.
    ws.dispose();
}
BENCHMARK(BM_DecodeAndDispatchTo3Handlers);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // These benchmarks set no MinTime, so their names carry no suffix. A time of 5000 ns would
    // print as 200,000 frames/s.
    const double dispatchNs = collector.ns("BM_DecodeAndDispatchTo3Handlers");
    const double parseNs = collector.ns("BM_BareParse");
    if (dispatchNs > 0) {
        lirune::bench::printFigure("ws_new_message_frames_decoded_and_dispatched_to_3_handlers", 1e9 / dispatchNs,
                                   "frames/s");
        lirune::bench::printFigure("ws_frame_decode_and_dispatch", dispatchNs, "ns");
    }
    if (parseNs > 0) lirune::bench::printFigure("ws_frame_bare_json_parse", parseNs, "ns");
    benchmark::Shutdown();
    return 0;
}
