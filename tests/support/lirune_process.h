#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

namespace lirune::test {

// Runs the real Lirune executable (end-to-end tests). The process inherits
// the test's private XDG folders; DISPLAY comes from LIRUNE_E2E_DISPLAY (set
// by scripts/test.sh, which starts Xvfb).
class LiruneProcess {
public:
    static QString executablePath(); // <build>/bin/Lirune
    static QString e2eDisplay();     // empty when no X server was provided

    explicit LiruneProcess(QString executable = executablePath());
    ~LiruneProcess();

    void setEnvironment(const QProcessEnvironment &env) { _env = env; }
    QProcessEnvironment environment() const { return _env; }
    // Starts the process; again after it ended (the output keeps what came before).
    bool start();
    // Waits until a line containing text appeared on the output (stdout+stderr).
    bool waitForOutput(const QString &text, int timeoutMs);
    bool waitForExit(int timeoutMs);
    void stop();
    // Ends the process at once (SIGKILL): nothing of it runs any more.
    void kill();
    QString output() const { return _output; }
    int exitCode() const { return _process.exitCode(); }
    qint64 pid() const { return _process.processId(); }

private:
    QString _exe;
    QProcessEnvironment _env;
    QProcess _process;
    QString _output;
    bool _reading = false;
};

// Saves a screenshot of the X display into LIRUNE_TEST_ARTIFACTS (or the build
// tree) under name.png; returns the file path or an empty text.
QString saveScreenshot(const QString &display, const QString &name);
// True when a top-level window with that title exists on the display.
bool windowExists(const QString &display, const QString &title);

// Runs xdotool on the display (keyboard and pointer through XTest); its output.
QString xdotool(const QString &display, const QStringList &args);

struct WindowGeometry {
    QString id;
    QRect rect; // on the screen
};
// The visible window titled exactly "Lirune" (waits up to 10 s for it).
WindowGeometry findLiruneWindow(const QString &display);

} // namespace lirune::test
