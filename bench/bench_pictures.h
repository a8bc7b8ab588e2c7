#pragma once

// Pictures for benchmarks that show photos: JPEGs painted like photos, and
// the loopback test backend serving them from a thread of its own.
#include "server/test_server.h"

#include <QImage>
#include <QLinearGradient>
#include <QMetaObject>
#include <QPainter>
#include <QThread>
#include <memory>

namespace lirune::bench {

// A `size` JPEG at `path`, photo-like enough to cost what a photo costs to
// decode: a diagonal gradient whose hues follow `n`, and a pale disc of
// `radius` at `disc`.
inline bool writeBenchPicture(const QString &path, QSize size, int n, QPoint disc, int radius) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 120, 230));
    g.setColorAt(1, QColor::fromHsv((n * 37 + 60) % 360, 160, 120));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(255, 255, 255, 70));
    p.setPen(Qt::NoPen);
    p.drawEllipse(disc, radius, radius);
    p.end();
    return img.save(path, "JPG", 85);
}

// The loopback backend on a thread of its own, serving <dataDir>/uploads:
// serving pictures costs the measured UI thread nothing.
class PictureServer {
public:
    bool start(const QString &dataDir) {
        _anchor.moveToThread(&_thread);
        _thread.start();
        bool ok = false;
        QMetaObject::invokeMethod(
            &_anchor,
            [&] {
                testserver::TestServer::Options options;
                options.dataDir = dataDir;
                _server = std::make_unique<testserver::TestServer>(options);
                ok = _server->start();
                if (!ok) _error = _server->errorString();
                _host = _server->host();
                _ca = _server->caFile();
                _uploads = _server->uploadDir();
            },
            Qt::BlockingQueuedConnection);
        return ok;
    }
    ~PictureServer() {
        if (!_thread.isRunning()) return;
        QMetaObject::invokeMethod(&_anchor, [&] { _server.reset(); }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    QString host() const { return _host; }
    QString caFile() const { return _ca; }
    QString uploadDir() const { return _uploads; }
    QString error() const { return _error; }

private:
    QThread _thread;
    QObject _anchor;
    std::unique_ptr<testserver::TestServer> _server;
    QString _host, _ca, _uploads, _error;
};

} // namespace lirune::bench
