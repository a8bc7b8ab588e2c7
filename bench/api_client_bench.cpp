// Overhead of the REST client (stages, envelope parsing, coroutine plumbing)
// over a bare QNetworkAccessManager request to the same loopback route.
#include "bench_support.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_config.h"
#include "server/test_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using lirune::testserver::TestServer;

namespace {

// Benchmark functions receive only the State, so main() hands them the server and token through
// these globals, set before the run. The pointer doesn't own the server, which lives on main()'s
// stack.
TestServer *g_server = nullptr;
QString g_token;

void BM_BareQNetworkAccessManager(benchmark::State &state) {
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(g_server->baseUrl() + QStringLiteral("/user/me")));
    req.setSslConfiguration(g_server->clientSslConfiguration());
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer " + g_token.toUtf8());
    auto once = [&] {
        QNetworkReply *r = nam.get(req);
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The check comes before the loop because a reply that had already finished would not emit
        // the signal again, and exec() would then never return.
        if (!r->isFinished()) loop.exec();
        const QByteArray body = r->readAll();
        benchmark::DoNotOptimize(body);
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) state.SkipWithError("request failed");
        r->deleteLater();
    };
    once(); // connection and TLS handshake outside the measurement
    for (auto _ : state) once();
}
// MinTime also becomes part of the reported name, as "/min_time:2.000", so changing it means
// changing the lookup keys in main().
BENCHMARK(BM_BareQNetworkAccessManager)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_ApiClientGet(benchmark::State &state) {
    lirune::ApiClient client;
    client.setToken(g_token);
    auto once = [&] {
        const auto r = QCoro::waitFor(client.get(QStringLiteral("/user/me")));
        // Success here is the answer's own code being 0, where the bare benchmark checks for HTTP
        // status 200.
        if (r.code != 0) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(r);
    };
    // One unmeasured request first, as in the bare benchmark, so that first-use costs stay out of
    // both figures.
    once();
    for (auto _ : state) once();
}
BENCHMARK(BM_ApiClientGet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // Warnings and errors from Qt are dropped as well, so a failed server start shows only as exit
    // code 1.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // keep the table readable
    TestServer server;
    if (!server.start()) return 1;
    g_server = &server;
    lirune::ApiConfig::configure(server.host(), server.caFile());
    g_token = server.issueToken(server.createUser(QStringLiteral("bench")).id);
    benchmark::Initialize(&argc, argv);
    lirune::bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Real times per iteration are divided, so 300 µs against 200 µs prints 1.500. A name the
    // collector doesn't hold, for example one filtered out on the command line, counts as 0 and
    // makes the ratio 0.000.
    lirune::bench::printRatio("api_client_get_vs_bare_qnam", collector.ns("BM_ApiClientGet/min_time:2.000"),
                              collector.ns("BM_BareQNetworkAccessManager/min_time:2.000"));
    benchmark::Shutdown();
    return 0;
}
