/*
 * Starts a Janus process for one test and waits until it can be reached. Each attempt takes a new
 * temporary folder, new ports and a new RTP range, then probes both WebSocket ports until they
 * accept connections. A failed attempt leaves its reason in _error, and the process is stopped
 * before the same QProcess is used again.
 */
#include "media_server.h"

#include "build_dir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <sys/prctl.h>

namespace lirune::test {
namespace {

// With three attempts of up to 20 s each, a start that fails can take a minute or more.
constexpr int kStartAttempts = 3;
constexpr int kReadyTimeoutMs = 20000;
constexpr int kRtpPorts = 20;

// Two TCP ports nothing listens on now (held together so they differ).
bool freePorts(quint16 *a, quint16 *b) {
    // Port 0 lets the system choose. Both listeners close on return, which frees the ports for the
    // server.
    QTcpServer first, second;
    if (!first.listen(QHostAddress::LocalHost, 0) || !second.listen(QHostAddress::LocalHost, 0)) return false;
    *a = first.serverPort();
    *b = second.serverPort();
    return true;
}

bool answers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An accepted TCP connection is enough; no WebSocket handshake is made.
    return socket.waitForConnected(200);
}

} // namespace

MediaServer::MediaServer() = default;

MediaServer::~MediaServer() { stop(); }

bool MediaServer::start() {
    // A server that already runs is kept with its ports and folder.
    if (isRunning()) return true;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (startOnce()) return true;
        // Another program took a port between choosing and binding it: once more on others.
        stop();
    }
    return false;
}

bool MediaServer::startOnce() {
    _error.clear();
    // Deletes the folder of the attempt before, log included; _error already holds a copy of the
    // log text where it was needed.
    _dir = std::make_unique<QTemporaryDir>();
    if (!_dir->isValid() || !freePorts(&_wsPort, &_adminPort)) {
        _error = QStringLiteral("no folder or no free port for the media server");
        return false;
    }
    // A narrow RTP range somewhere in 42000-57999; the ICE library picks a free port inside it.
    _rtpMin = 42000 + int(QRandomGenerator::global()->bounded(800)) * kRtpPorts;
    // Both ends belong to the range: a draw of 0 gives 42000-42019, the highest draw, 799, gives
    // 57980-57999. Steps of 20 keep two different draws from overlapping.
    _rtpMax = _rtpMin + kRtpPorts - 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LIRUNE_LOOPBACK_IFADDRS"),
               buildDir() + QStringLiteral("/lib/lirune/liblirune-loopback-ifaddrs.so"));
    _process.setProcessEnvironment(env);
    // A test that crashes takes its media server with it.
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    _process.setProcessChannelMode(QProcess::MergedChannels);
    // Output goes to a file, not a pipe, so the test need not read it and can still see it after
    // the process has ended.
    _process.setStandardOutputFile(logFile());
    _process.start(sourceDir() + QStringLiteral("/scripts/media-server.sh"),
                   {dir() + QStringLiteral("/janus"), QString::number(_wsPort), QString::number(_adminPort),
                    QString::number(_rtpMin), QString::number(_rtpMax)});
    // This only shows that the script was launched; the loop below finds out whether the server is
    // ready.
    if (!_process.waitForStarted(5000)) {
        _error = QStringLiteral("scripts/media-server.sh did not start: ") + _process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!deadline.hasExpired()) {
        if (answers(_wsPort) && answers(_adminPort)) return true;
        // Also serves as the 50 ms pause between probes. waitForFinished returns false for a
        // process that has already ended, hence the look at the state.
        if (_process.waitForFinished(50) || _process.state() == QProcess::NotRunning) {
            _error = QStringLiteral("the media server ended at start:\n") + log();
            return false;
        }
    }
    // The process may still run here; start() stops it.
    _error = QStringLiteral("the media server did not answer within %1 ms:\n").arg(kReadyTimeoutMs) + log();
    return false;
}

void MediaServer::stop() {
    if (_process.state() != QProcess::NotRunning) {
        _process.terminate(); // SIGTERM to its process id (the script became the server)
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
}

bool MediaServer::isRunning() const { return _process.state() == QProcess::Running; }
QString MediaServer::wsUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(_wsPort); }
QString MediaServer::adminUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(_adminPort); }
// Empty before the first start. The folder outlives stop(), so the log stays readable.
QString MediaServer::dir() const { return _dir ? _dir->path() : QString(); }
QString MediaServer::secretsFile() const { return dir() + QStringLiteral("/janus/secrets.json"); }
QString MediaServer::logFile() const { return dir() + QStringLiteral("/janus.log"); }
qint64 MediaServer::pid() const { return _process.processId(); }

QString MediaServer::log() const {
    QFile f(logFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace lirune::test
