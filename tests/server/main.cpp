// lirune-test-server: the loopback test backend as a program, for running
// Lirune by hand (scripts/run.sh) and for end-to-end tests.
#include "server/domain.h"
#include "server/test_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using lirune::testserver::TestServer;

// Checks the options, starts the server, prints one record per line for scripts and then runs the
// event loop. Exit code 2 means bad options and 1 means the server did not start. The error
// messages here go to standard error, which keeps them out of the records on standard output.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lirune-test-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback HTTPS + WebSocket test backend for Lirune."));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0 = any free port)."),
                               QStringLiteral("port"), QStringLiteral("8443"));
    QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Folder for ca.pem, the server certificate and uploads."),
                               QStringLiteral("dir"), QStringLiteral("lirune-test-data"));
    QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Create demo users, chats and contacts."));
    QCommandLineOption passwordOpt(QStringLiteral("seed-password"),
                                   QStringLiteral("Password of every seeded user (default: a random one each)."),
                                   QStringLiteral("password"));
    QCommandLineOption mediaOpt(QStringLiteral("media-server"),
                                QStringLiteral("The media server's WebSocket URL that clients join calls through."),
                                QStringLiteral("ws url"));
    QCommandLineOption mediaAdminOpt(QStringLiteral("media-admin"), QStringLiteral("The media server's Admin API WebSocket URL."),
                                     QStringLiteral("ws url"));
    QCommandLineOption mediaSecretsOpt(QStringLiteral("media-secrets"),
                                       QStringLiteral("The media server's secrets file (scripts/media-server.sh writes it)."),
                                       QStringLiteral("file"));
    QCommandLineOption tokenTtlOpt(QStringLiteral("call-token-ttl"), QStringLiteral("Lifetime of a call's tokens in seconds."),
                                   QStringLiteral("seconds"), QStringLiteral("3600"));
    parser.addOptions({portOpt, dataOpt, seedOpt, passwordOpt, mediaOpt, mediaAdminOpt, mediaSecretsOpt, tokenTtlOpt});
    // Ends the program itself after --help or an unknown option, so the code below sees only
    // options that parsed.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOpt).toUInt(&portOk);
    // The range is checked before the cast to 16 bits, which would wrap: 65536 would become 0 and
    // so ask for any free port. Text that is no number clears portOk.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "invalid --port\n");
        return 2;
    }
    TestServer::Options options;
    options.port = quint16(port);
    options.dataDir = QDir(parser.value(dataOpt)).absolutePath();
    TestServer server(options);
    // The other media options are looked at only when this one is given, so without it even a
    // malformed --call-token-ttl passes unnoticed.
    if (parser.isSet(mediaOpt)) {
        bool ttlOk = false;
        const int ttl = parser.value(tokenTtlOpt).toInt(&ttlOk);
        if (!parser.isSet(mediaAdminOpt) || !parser.isSet(mediaSecretsOpt) || !ttlOk || ttl < 1) {
            std::fprintf(stderr, "--media-server needs --media-admin, --media-secrets and a positive --call-token-ttl\n");
            return 2;
        }
        // Set before start, so the configuration is in place when the first request arrives. The
        // secrets path is made absolute against the current folder.
        server.setMediaServer({parser.value(mediaOpt), parser.value(mediaAdminOpt),
                               QDir(parser.value(mediaSecretsOpt)).absolutePath(), ttl});
    }
    if (!server.start()) {
        std::fprintf(stderr, "lirune-test-server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Seeding follows a successful start, so a failed start prints no users.
    if (parser.isSet(seedOpt)) {
        for (const auto &u : server.seed(parser.value(passwordOpt)))
            std::printf("seed-user %s %s %s\n", qPrintable(u.username), qPrintable(u.password), qPrintable(u.nickname));
    }
    // Each new QR login session is announced, so that scripts/qr-confirm.sh can
    // confirm it as a demo user the way a phone would after scanning the code.
    QObject::connect(&server, &TestServer::requestReceived, &server, [&server](const QString &path) {
        // Compares only the end of the path, so any prefix before it is accepted.
        if (!path.endsWith(QStringLiteral("/auth/qr/create"))) return;
        const QString id = server.store().newestQrSessionId();
        if (id.isEmpty()) return;
        std::printf("qr-session %s\n", qPrintable(id));
        // Output to a pipe is buffered in blocks, and without the flush a waiting script would not
        // see the line until much later.
        std::fflush(stdout);
    });
    std::printf("ca-file %s\n", qPrintable(server.caFile()));
    // Printed last: a script that waits for this line has already been given the ca-file line and
    // the seeded users.
    std::printf("listening %s\n", qPrintable(server.host()));
    std::fflush(stdout);
    return app.exec();
}
