#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lirune::test {

// A media server of the test's own (Janus with the VideoRoom plug-in, started
// through scripts/media-server.sh): on 127.0.0.1, on free ports, its
// configuration, secrets and log in a temporary folder. The destructor stops
// the process by its id.
//
//   MediaServer media;
//   QVERIFY2(media.start(), qPrintable(media.errorString()));
//   server.setMediaServer({media.wsUrl(), media.adminUrl(), media.secretsFile()});
class MediaServer {
public:
    MediaServer();
    ~MediaServer();
    MediaServer(const MediaServer &) = delete;
    MediaServer &operator=(const MediaServer &) = delete;

    // Starts the server and waits until both of its WebSocket ports answer.
    // False, with errorString() and the log, when it does not come up.
    bool start();
    void stop();
    bool isRunning() const;

    QString wsUrl() const;       // "ws://127.0.0.1:<port>", subprotocol janus-protocol
    QString adminUrl() const;    // "ws://127.0.0.1:<port>", subprotocol janus-admin-protocol
    QString secretsFile() const; // {"admin_secret", "room_admin_key"}, mode 0600
    QString dir() const;         // its configuration folder
    QString logFile() const;     // the server's stdout and stderr
    QString log() const;         // the log's text so far
    QString errorString() const { return _error; }
    qint64 pid() const;
    int rtpPortMin() const { return _rtpMin; }
    int rtpPortMax() const { return _rtpMax; }

private:
    bool startOnce();

    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _process;
    quint16 _wsPort = 0;
    quint16 _adminPort = 0;
    int _rtpMin = 0;
    int _rtpMax = 0;
    QString _error;
};

} // namespace lirune::test
