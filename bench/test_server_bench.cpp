// Throughput of the loopback test backend: GET /chat/list answered on one
// keep-alive TLS connection, and "new_message" pushes fanned out to 100
// WebSocket connections. Figures only.
#include "bench_support.h"

#include "server/test_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <memory>
#include <vector>

using lirune::testserver::TestServer;
using lirune::testserver::TestUser;

namespace {

// The benchmark functions receive nothing but their State, so main() fills these globals before
// RunSpecifiedBenchmarks() and the functions read the setup from here.
TestServer *g_server = nullptr;
QString g_token;
QString g_group;
qint64 g_sender = 0;
std::vector<std::unique_ptr<QWebSocket>> g_sockets;
std::vector<int> g_received;
int g_pending = 0;           // sockets still waiting for the current push
// Non-null only while BM_PushTo100Sockets waits for a push, so the socket handlers test it before
// calling quit().
QEventLoop *g_loop = nullptr;

void BM_ChatListOneConnection(benchmark::State &state) {
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(g_server->baseUrl() + QStringLiteral("/chat/list?page=1&page_size=30")));
    req.setSslConfiguration(g_server->clientSslConfiguration());
    req.setRawHeader("Authorization", "Bearer " + g_token.toUtf8());
    auto once = [&] {
        QNetworkReply *r = nam.get(req);
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit the signal again, and exec() would then
        // never return.
        if (!r->isFinished()) loop.exec();
        // A transport failure leaves the attribute unset, which toInt() turns into 0, so it ends
        // up here just like a wrong status.
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) state.SkipWithError("request failed");
        r->deleteLater();
    };
    once(); // TLS handshake outside the measurement; later requests reuse the connection
    for (auto _ : state) once();
}

void BM_PushTo100Sockets(benchmark::State &state) {
    for (auto _ : state) {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Bounds the wait to 10 s: if a frame is lost, the loop still ends, with g_pending above
        // 0, and the run is reported as failed.
        guard.start(10000);
        g_loop = &loop;
        // Set before the push, since the handlers count down from this number and may run as soon
        // as the message is added.
        g_pending = int(g_sockets.size());
        g_server->addMessage(g_group, g_sender, QStringLiteral("bench"), true);
        // With the count already at zero there is nothing to wait for, and a quit() given before
        // exec() has no effect, so the loop would idle until the guard fires.
        if (g_pending > 0) loop.exec();
        // The loop is a local of this iteration; a frame arriving later must not reach it through
        // a dangling pointer.
        g_loop = nullptr;
        if (g_pending > 0) state.SkipWithError("pushes lost");
    }
}

} // namespace

// MinTime(1.0) adds "/min_time:1.000" to the reported name, and main() looks the results up under
// that full name. Change both together.
BENCHMARK(BM_ChatListOneConnection)->MinTime(1.0);
BENCHMARK(BM_PushTo100Sockets)->MinTime(1.0);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    g_server = &server;

    // A user with a realistic list: 30 chats with a few messages each.
    const TestUser me = server.createUser(QStringLiteral("bench_me"));
    for (int i = 0; i < 30; ++i) {
        const TestUser peer = server.createUser(QStringLiteral("peer_%1").arg(i));
        const QString chat = server.createPrivateChat(me.id, peer.id);
        // Messages 0, 2 and 4 come from the peer and 1 and 3 from bench_me, so each chat ends with
        // a peer's message.
        for (int m = 0; m < 5; ++m) server.addMessage(chat, m % 2 ? me.id : peer.id, QStringLiteral("message %1").arg(m));
    }
    g_token = server.issueToken(me.id);

    // 100 members, one socket each.
    QList<qint64> members;
    std::vector<QString> tokens;
    for (int i = 0; i < 100; ++i) {
        const TestUser u = server.createUser(QStringLiteral("member_%1").arg(i));
        members.append(u.id);
        tokens.push_back(server.issueToken(u.id));
    }
    // The sender opens no socket of its own here, so the 100 sockets belong to the other members.
    g_sender = me.id;
    g_group = server.createGroup(me.id, members, QStringLiteral("bench"));
    g_received.assign(100, 0);
    for (int i = 0; i < 100; ++i) {
        auto ws = std::make_unique<QWebSocket>();
        ws->setSslConfiguration(server.clientSslConfiguration());
        // The index is captured by value because the handler outlives the loop variable. Frames of
        // other types must not lower g_pending.
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [i](const QString &t) {
            if (!t.contains(QLatin1String("\"new_message\""))) return;
            ++g_received[size_t(i)];
            if (--g_pending == 0 && g_loop) g_loop->quit();
        });
        ws->open(QUrl(server.wsUrl() + QStringLiteral("?device_type=macos&token=") + tokens[size_t(i)]));
        g_sockets.push_back(std::move(ws));
    }
    if (!TestServer::waitUntil([&] {
            for (const auto &ws : g_sockets)
                if (ws->state() != QAbstractSocket::ConnectedState) return false;
            return true;
        }, 30000)) {
        std::fprintf(stderr, "sockets did not connect\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const double listNs = collector.ns("BM_ChatListOneConnection/min_time:1.000");
    const double pushNs = collector.ns("BM_PushTo100Sockets/min_time:1.000");
    if (listNs > 0) lirune::bench::printFigure("test_server_chat_list_one_connection", 1e9 / listNs, "requests/s");
    if (pushNs > 0) {
        lirune::bench::printFigure("test_server_push_100_sockets", 1e9 / pushNs, "messages/s");
        // One push makes 100 frames: at 2,000,000 ns per push this gives 500 messages/s and 50,000
        // frames/s.
        lirune::bench::printFigure("test_server_push_100_sockets_frames", 100 * 1e9 / pushNs, "frames/s");
    }
    // The vector is global and would otherwise destroy its sockets after main() has already
    // destroyed the server and the application object.
    g_sockets.clear();
    benchmark::Shutdown();
    return 0;
}
