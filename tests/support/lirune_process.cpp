/*
 * Runs the application as a child process and looks at its windows through command line tools. The
 * process's output is gathered by a readyRead handler into one growing text, which the waiting
 * methods search while they keep the event loop turning. The free functions each start a tool with
 * DISPLAY set, wait for it in a local event loop and turn its result into a value, empty or false
 * when the tool could not be run.
 */
#include "lirune_process.h"

#include "test_artifacts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QThread>
#include <QtTest>

namespace lirune::test {

QString LiruneProcess::executablePath() { return QStringLiteral(LIRUNE_BUILD_DIR "/bin/Lirune"); }

QString LiruneProcess::e2eDisplay() { return qEnvironmentVariable("LIRUNE_E2E_DISPLAY"); }

LiruneProcess::LiruneProcess(QString executable)
    : _exe(std::move(executable)), _env(QProcessEnvironment::systemEnvironment()) {
    // Without a display given, the inherited platform settings stay as they are.
    const QString display = e2eDisplay();
    if (!display.isEmpty()) {
        _env.insert(QStringLiteral("DISPLAY"), display);
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    _process.setProcessChannelMode(QProcess::MergedChannels);
}

LiruneProcess::~LiruneProcess() { stop(); }

bool LiruneProcess::start() {
    // Applied at each start, so a changed environment counts from the next start on.
    _process.setProcessEnvironment(_env);
    // The process object is reused for a restart and keeps its connection, so the handler is
    // connected only once.
    if (!_reading) {
        _reading = true;
        QObject::connect(&_process, &QProcess::readyRead, [this] { _output += QString::fromUtf8(_process.readAll()); });
    }
    _process.start(_exe, {});
    return _process.waitForStarted(10000);
}

bool LiruneProcess::waitForOutput(const QString &text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Searches all output so far: text printed before this call, or by an earlier run, matches at
    // once.
    while (!_output.contains(text)) {
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) {
            // Takes in what the handler has not read yet and looks once more, so a process that
            // prints the text and ends at once still counts.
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
        // A time-out leaves the process running.
        if (deadline.hasExpired()) return false;
        QTest::qWait(20);
    }
    _output += QString::fromUtf8(_process.readAll());
    return true;
}

void LiruneProcess::stop() {
    if (_process.state() == QProcess::NotRunning) return;
    // Asks with SIGTERM first and uses SIGKILL only after 5 s without an end.
    _process.terminate();
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

void LiruneProcess::kill() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished(5000);
    _output += QString::fromUtf8(_process.readAll());
}

// Waits for a helper tool (screenshots, xdotool) with the event loop running:
// the in-process test server and the output pipes of the Lirune processes are
// served on it, and a blocking wait leaves them unanswered for as long as the
// tool takes, which on a loaded machine outlasts the applications' own
// time-outs (a call's join gives up after 10 s). True once the tool has ended.
namespace {
bool waitForTool(QProcess &p, int timeoutMs) {
    // A process that failed to start is also NotRunning, so the error tells it apart from one that
    // has already ended.
    bool ended = p.state() == QProcess::NotRunning && p.error() != QProcess::FailedToStart;
    if (p.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, [&] { ended = true; loop.quit(); });
        QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            // A failed start sends no finished signal and must end the loop here; after a crash,
            // finished still comes.
            if (e == QProcess::FailedToStart) loop.quit();
        });
        // On a time-out ended stays false; the caller's QProcess then kills the tool when it is
        // destroyed.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (p.state() != QProcess::NotRunning) loop.exec();
        else ended = p.error() != QProcess::FailedToStart;
    }
    return ended;
}
} // namespace

QString saveScreenshot(const QString &display, const QString &name) {
    const QString file = artifactPath(name);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    if (!waitForTool(p, 20000) || p.exitCode() != 0) return {};
    return file;
}

bool windowExists(const QString &display, const QString &title) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!waitForTool(p, 10000)) return false;
    // The tool prints titles in quotes. Searching with them keeps "Lirune" from matching a longer
    // title such as "Lirune Settings".
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1Char('"') + title + QLatin1Char('"'));
}

QString xdotool(const QString &display, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // Only the wait is checked, not the exit code, so an empty text can also mean that the tool
    // printed nothing.
    if (!waitForTool(p, 20000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

WindowGeometry findLiruneWindow(const QString &display) {
    WindowGeometry g;
    // Up to 100 tries with 100 ms between them make 10 s, plus the time the tool itself takes.
    for (int i = 0; i < 100 && g.id.isEmpty(); ++i) {
        // Takes the last line when several windows match: "12\n34" gives "34". This relies on
        // xdotool() trimming the final line break.
        g.id = xdotool(display, {"search", "--onlyvisible", "--name", "^Lirune$"}).section(QLatin1Char('\n'), -1);
        if (g.id.isEmpty()) QTest::qWait(100);
    }
    if (g.id.isEmpty()) return g;
    int x = 0, y = 0, w = 0, h = 0;
    // The answer has one KEY=value pair per line: "WIDTH=800" splits into "WIDTH" and "800". A key
    // that does not appear leaves its number at 0.
    for (const QString &line : xdotool(display, {"getwindowgeometry", "--shell", g.id}).split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("X")) x = value.toInt();
        if (key == QLatin1String("Y")) y = value.toInt();
        if (key == QLatin1String("WIDTH")) w = value.toInt();
        if (key == QLatin1String("HEIGHT")) h = value.toInt();
    }
    g.rect = QRect(x, y, w, h);
    return g;
}

} // namespace lirune::test
