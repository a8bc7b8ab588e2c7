// A voice call between two real Lirune processes under Xvfb: alice calls
// brian from the call record of their conversation, brian answers on the
// incoming-call page, both show the floating call window with a running
// count, alice hangs up, both windows close and both conversations show the
// new call record.
#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "keychain_store.h"
#include "lirune_process.h"
#include "server/test_server.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

using namespace lirune;
using namespace lirune::test;

namespace {

constexpr QRgb kCallAgainBlue = 0xFF1E9AFE; // the call-again icon of a call record
constexpr QRgb kAnswerGreen = 0xFF34C759;   // the answer button of the incoming-call page
constexpr QRgb kHangUpRed = 0xFFE53935;     // the end control of the floating window
constexpr int kContentLeft = 68 + 320 + 1;  // the home's content pane, right of the divider
const QRect kFloatingPanel(600 - 230, 400 - 200, 460, 400); // a voice call's window, centred in 1200 × 800

QString preferencesUnder(const QString &dataHome) { return dataHome + QStringLiteral("/Lirune/preferences.json"); }

void writeChoices(const QString &file) {
    QFile::remove(file);
    Preferences prefs(file);
    prefs.setString(QStringLiteral("theme_mode"), QStringLiteral("light"));
    prefs.setString(QStringLiteral("app_language"), QStringLiteral("zh_CN"));
    prefs.flush();
}

// Centre of the lowest group of pixels of exactly this colour inside `area`
// (the pixels within 40 px of the lowest one), and how many pixels of the
// colour the area holds; a null point when there are none.
struct ColourSpot {
    QPoint centre;
    int count = 0;
};
ColourSpot lowestSpot(const QImage &shot, QRgb colour, const QRect &area) {
    ColourSpot spot;
    const QRect a = area.intersected(shot.rect());
    int lowest = -1;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (shot.pixel(x, y) == colour) {
                ++spot.count;
                lowest = y;
            }
    if (lowest < 0) return spot;
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = qMax(a.top(), lowest - 40); y <= lowest; ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (shot.pixel(x, y) == colour) {
                sx += x;
                sy += y;
                ++n;
            }
    spot.centre = QPoint(int(sx / n), int(sy / n));
    return spot;
}

// Visible top-level windows titled "Lirune".
QStringList liruneWindows(const QString &display) {
    return xdotool(display, {"search", "--onlyvisible", "--name", "^Lirune$"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class CallE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;
    QTemporaryDir _brianHome;
    QString _top; // the window last raised

    // One of the two application windows: raised above the other, then shot;
    // the window's part is kept as the artifact `name`.
    QImage shot(const QString &display, const QString &id, const QString &name) {
        raise(display, id);
        const QString file = saveScreenshot(display, name);
        if (file.isEmpty()) return {};
        QRect rect;
        int x = 0, y = 0;
        for (const QString &line : xdotool(display, {"getwindowgeometry", "--shell", id}).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("X="))) x = line.mid(2).toInt();
            if (line.startsWith(QLatin1String("Y="))) y = line.mid(2).toInt();
        }
        QImage image = QImage(file).copy(QRect(x, y, 1200, 800));
        image.save(file);
        return image;
    }
    QImage shotWhen(const QString &display, const QString &id, const QString &name,
                    const std::function<bool(const QImage &)> &ready) {
        QImage image;
        for (int i = 0; i < 60; ++i) {
            image = shot(display, id, name);
            if (!image.isNull() && ready(image)) break;
            QTest::qWait(250);
        }
        return image;
    }
    // The window above the other; the uncovered part is repainted before a shot.
    void raise(const QString &display, const QString &id) {
        if (_top == id) return;
        xdotool(display, {"windowraise", id});
        _top = id;
        QTest::qWait(600);
    }
    void click(const QString &display, const QString &id, const QPoint &at) {
        raise(display, id);
        xdotool(display, {"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y())});
        xdotool(display, {"click", "1"});
    }
    void press(const QString &display, const QString &id, const QString &keys) {
        raise(display, id);
        xdotool(display, {"windowfocus", "--sync", id});
        xdotool(display, {"key", keys});
    }

private Q_SLOTS:
    void initTestCase() {
        if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY(_brianHome.isValid());
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _users = _server.seed(QStringLiteral("Seeded-Pass-2026"));
        QVERIFY(_users.size() >= 2);
        // An earlier call of the two: its record is the conversation's way to call again.
        const QString chat = _server.createPrivateChat(_users[0].id, _users[1].id);
        testserver::Json record = testserver::Json::object();
        record["text"] = "语音通话 0:42";
        _server.addMessage(chat, _users[0].id, 11, record);
        ConfigFile config;
        config.apiHost = _server.host();
        config.apiCaFile = _server.caFile();
        QVERIFY(config.save());
    }
    void cleanupTestCase() { QFile::remove(ConfigFile::defaultPath()); }

    void callBetweenTwoProcesses() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser alice = _users[0], brian = _users[1];
        linux_platform::KeychainStore keychain(QStringLiteral("Lirune"));
        if (!QCoro::waitFor(keychain.write(QStringLiteral("auth_token"), _server.issueToken(alice.id))).ok)
            QSKIP("no unlocked keyring on the session bus");
        struct Forget {
            linux_platform::KeychainStore &k;
            ~Forget() {
                QCoro::waitFor(k.remove(QStringLiteral("auth_token")));
                QCoro::waitFor(k.remove(QStringLiteral("user_id")));
            }
        } forget{keychain};

        // Alice's process reads its stored session at start; then brian's.
        writeChoices(preferencesUnder(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(QCoro::waitFor(keychain.write(QStringLiteral("user_id"), alice.uuid)).ok);
        LiruneProcess a;
        QVERIFY(a.start());
        QVERIFY2(a.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(a.output()));
        QVERIFY(_server.waitForSockets(alice.id, 1, 20000));
        const QStringList first = liruneWindows(display);
        QCOMPARE(first.size(), 1);
        const QString aWin = first.first();

        const QString brianData = _brianHome.filePath(QStringLiteral("data"));
        QDir().mkpath(brianData);
        writeChoices(preferencesUnder(brianData));
        QVERIFY(QCoro::waitFor(keychain.write(QStringLiteral("auth_token"), _server.issueToken(brian.id))).ok);
        QVERIFY(QCoro::waitFor(keychain.write(QStringLiteral("user_id"), brian.uuid)).ok);
        LiruneProcess b;
        QProcessEnvironment env = b.environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), brianData);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), _brianHome.filePath(QStringLiteral("cache")));
        b.setEnvironment(env);
        QVERIFY(b.start());
        QVERIFY2(b.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(b.output()));
        QVERIFY(_server.waitForSockets(brian.id, 1, 20000));
        QString bWin;
        for (int i = 0; i < 100 && bWin.isEmpty(); ++i) {
            for (const QString &id : liruneWindows(display))
                if (id != aWin) bWin = id;
            if (bWin.isEmpty()) QTest::qWait(100);
        }
        QVERIFY2(!bWin.isEmpty(), "no second Lirune window");
        xdotool(display, {"windowmove", aWin, "0", "0"});
        xdotool(display, {"windowmove", bWin, "400", "200"});
        _top = bWin;

        // Both open their conversation (the newest chat, first in the list).
        // The message list, between the top bar and the composer (its send button is blue too).
        const QRect content(kContentLeft, 56, 1200 - kContentLeft, 800 - 56 - 70);
        QVERIFY(_server.waitForRequests(QStringLiteral("/chat/list"), 2, 20000));
        QTest::qWait(300); // the home's first rows are laid out
        press(display, aWin, QStringLiteral("ctrl+Down"));
        press(display, bWin, QStringLiteral("ctrl+Down"));
        const QImage aChat = shotWhen(display, aWin, QStringLiteral("call_a_chat"),
                                      [&](const QImage &i) { return lowestSpot(i, kCallAgainBlue, content).count > 0; });
        const ColourSpot aBefore = lowestSpot(aChat, kCallAgainBlue, content);
        QVERIFY2(aBefore.count > 0, "no call record in alice's conversation");
        const QImage bChat = shotWhen(display, bWin, QStringLiteral("call_b_chat"),
                                      [&](const QImage &i) { return lowestSpot(i, kCallAgainBlue, content).count > 0; });
        const ColourSpot bBefore = lowestSpot(bChat, kCallAgainBlue, content);
        QVERIFY2(bBefore.count > 0, "no call record in brian's conversation");

        // Alice calls again from the record: her floating window shows the call being placed.
        click(display, aWin, aBefore.centre);
        QVERIFY2(a.waitForOutput(QStringLiteral("[CallService] Call created:"), 20000), qPrintable(a.output()));
        const QImage placed = shotWhen(display, aWin, QStringLiteral("call_a_outgoing"), [](const QImage &i) {
            return lowestSpot(i, kHangUpRed, kFloatingPanel).count > 0;
        });
        QVERIFY2(lowestSpot(placed, kHangUpRed, kFloatingPanel).count > 0, "no floating window while the call is placed");

        // Brian's incoming-call page: answer.
        QVERIFY2(b.waitForOutput(QStringLiteral("[CallService] Incoming call"), 20000), qPrintable(b.output()));
        const QRect lowerHalf(0, 400, 1200, 400);
        const QImage ringing = shotWhen(display, bWin, QStringLiteral("call_b_incoming"), [&](const QImage &i) {
            return lowestSpot(i, kAnswerGreen, lowerHalf).count > 0;
        });
        const ColourSpot answer = lowestSpot(ringing, kAnswerGreen, lowerHalf);
        QVERIFY2(answer.count > 0, "no answer button on brian's incoming-call page");
        QVERIFY(answer.centre.x() > 600); // right of the decline button
        click(display, bWin, answer.centre);

        // Both connected: the floating window with its end control and a count that moves.
        QVERIFY2(b.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000), qPrintable(b.output()));
        QVERIFY2(a.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000), qPrintable(a.output()));
        for (const auto &[id, name] : {std::pair{aWin, QStringLiteral("call_a_connected")}, {bWin, QStringLiteral("call_b_connected")}}) {
            const QImage start = shotWhen(display, id, name, [](const QImage &i) {
                return lowestSpot(i, kHangUpRed, kFloatingPanel).count > 0;
            });
            QVERIFY2(lowestSpot(start, kHangUpRed, kFloatingPanel).count > 0, qPrintable(name));
            const QImage later = shotWhen(display, id, name, [&](const QImage &i) {
                return i.copy(kFloatingPanel) != start.copy(kFloatingPanel);
            });
            QVERIFY2(later.copy(kFloatingPanel) != start.copy(kFloatingPanel), "the call's count does not run");
        }

        // Alice hangs up: both windows close, both conversations show the new record.
        const QImage aCall = shot(display, aWin, QStringLiteral("call_a_connected"));
        click(display, aWin, lowestSpot(aCall, kHangUpRed, kFloatingPanel).centre);
        QVERIFY(_server.waitForRequests(QStringLiteral("/call/end"), 1, 20000));
        for (const auto &[id, name, before] :
             {std::tuple{aWin, QStringLiteral("call_a_ended"), aBefore.count}, {bWin, QStringLiteral("call_b_ended"), bBefore.count}}) {
            const QImage ended = shotWhen(display, id, name, [&](const QImage &i) {
                return lowestSpot(i, kHangUpRed, kFloatingPanel).count == 0 &&
                       lowestSpot(i, kCallAgainBlue, content).count >= before + before / 2;
            });
            QVERIFY2(lowestSpot(ended, kHangUpRed, kFloatingPanel).count == 0, qPrintable(name + QStringLiteral(": window stays")));
            QVERIFY2(lowestSpot(ended, kCallAgainBlue, content).count >= before + before / 2,
                     qPrintable(name + QStringLiteral(": no new call record")));
        }
        a.stop();
        b.stop();
    }
};

LIRUNE_TEST_MAIN(CallE2eTest)
#include "call_e2e_test.moc"
