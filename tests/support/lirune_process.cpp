#include "lirune_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

namespace lirune::test {

QString LiruneProcess::executablePath() { return QStringLiteral(LIRUNE_BUILD_DIR "/bin/Lirune"); }

QString LiruneProcess::e2eDisplay() { return qEnvironmentVariable("LIRUNE_E2E_DISPLAY"); }

LiruneProcess::LiruneProcess(QString executable)
    : _exe(std::move(executable)), _env(QProcessEnvironment::systemEnvironment()) {
    const QString display = e2eDisplay();
    if (!display.isEmpty()) {
        _env.insert(QStringLiteral("DISPLAY"), display);
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    _process.setProcessChannelMode(QProcess::MergedChannels);
}

LiruneProcess::~LiruneProcess() { stop(); }

bool LiruneProcess::start() {
    _process.setProcessEnvironment(_env);
    QObject::connect(&_process, &QProcess::readyRead, [this] { _output += QString::fromUtf8(_process.readAll()); });
    _process.start(_exe, {});
    return _process.waitForStarted(10000);
}

bool LiruneProcess::waitForOutput(const QString &text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!_output.contains(text)) {
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) {
            _output += QString::fromUtf8(_process.readAll());
            return _output.contains(text);
        }
        QTest::qWait(20);
    }
    return true;
}

bool LiruneProcess::waitForExit(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (_process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    _output += QString::fromUtf8(_process.readAll());
    return true;
}

void LiruneProcess::stop() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

QString saveScreenshot(const QString &display, const QString &name) {
    QString dir = qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS");
    if (dir.isEmpty()) dir = QStringLiteral(LIRUNE_BUILD_DIR "/test-artifacts");
    QDir().mkpath(dir);
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    return file;
}

bool windowExists(const QString &display, const QString &title) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!p.waitForFinished(10000)) return false;
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1Char('"') + title + QLatin1Char('"'));
}

} // namespace lirune::test
