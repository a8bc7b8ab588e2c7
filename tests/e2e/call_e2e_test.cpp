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
#include "window_stage.h"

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

// The incoming-call page: its decline and answer buttons side by side, near
// the bottom. The answer button's spot once both are there (the conversation
// below the page, drawn before it, has the same green in its call records).
ColourSpot answerOfIncomingPage(const QImage &shot) {
    const QRect lowerHalf(0, 400, 1200, 400);
    const ColourSpot answer = lowestSpot(shot, kAnswerGreen, lowerHalf);
    const ColourSpot decline = lowestSpot(shot, kHangUpRed, lowerHalf);
    if (answer.count == 0 || decline.count == 0 || qAbs(answer.centre.y() - decline.centre.y()) > 8) return {};
    return answer;
}

} // namespace

class CallE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;
    QTemporaryDir _brianHome;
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
        // One window on the screen at a time: each shot and click is of the window it names.
        WindowStage stage(display);
        const QString aWin = stage.add(a.pid());
        QVERIFY2(!aWin.isEmpty(), "no window of alice's process");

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
        const QString bWin = stage.add(b.pid());
        QVERIFY2(!bWin.isEmpty(), "no window of brian's process");

        // Both open their conversation (the newest chat, first in the list).
        // The message list, between the top bar and the composer (its send button is blue too).
        const QRect content(kContentLeft, 56, 1200 - kContentLeft, 800 - 56 - 70);
        QVERIFY(_server.waitForRequests(QStringLiteral("/chat/list"), 2, 20000));
        QTest::qWait(300); // the home's first rows are laid out
        stage.press(aWin, QStringLiteral("ctrl+Down"));
        stage.press(bWin, QStringLiteral("ctrl+Down"));
        const QImage aChat = stage.shotWhen(aWin, QStringLiteral("call_a_chat"),
                                      [&](const QImage &i) { return lowestSpot(i, kCallAgainBlue, content).count > 0; });
        const ColourSpot aBefore = lowestSpot(aChat, kCallAgainBlue, content);
        QVERIFY2(aBefore.count > 0, "no call record in alice's conversation");
        const QImage bChat = stage.shotWhen(bWin, QStringLiteral("call_b_chat"),
                                      [&](const QImage &i) { return lowestSpot(i, kCallAgainBlue, content).count > 0; });
        const ColourSpot bBefore = lowestSpot(bChat, kCallAgainBlue, content);
        QVERIFY2(bBefore.count > 0, "no call record in brian's conversation");

        // Alice calls again from the record: her floating window shows the call being placed.
        stage.click(aWin, aBefore.centre);
        QVERIFY2(a.waitForOutput(QStringLiteral("[CallService] Call created:"), 20000), qPrintable(a.output()));
        const QImage placed = stage.shotWhen(aWin, QStringLiteral("call_a_outgoing"), [](const QImage &i) {
            return lowestSpot(i, kHangUpRed, kFloatingPanel).count > 0;
        });
        QVERIFY2(lowestSpot(placed, kHangUpRed, kFloatingPanel).count > 0, "no floating window while the call is placed");

        // Brian's incoming-call page: answer.
        QVERIFY2(b.waitForOutput(QStringLiteral("[CallService] Incoming call"), 20000), qPrintable(b.output()));
        const QImage ringing = stage.shotWhen(bWin, QStringLiteral("call_b_incoming"),
                                              [](const QImage &i) { return answerOfIncomingPage(i).count > 0; });
        const ColourSpot answer = answerOfIncomingPage(ringing);
        QVERIFY2(answer.count > 0, "no answer button on brian's incoming-call page");
        QVERIFY(answer.centre.x() > 600); // right of the decline button, right of the middle
        stage.click(bWin, answer.centre);

        // Both connected: the floating window with its end control and a count that moves.
        QVERIFY2(b.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000), qPrintable(b.output()));
        QVERIFY2(a.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000), qPrintable(a.output()));
        for (const auto &[id, name] : {std::pair{aWin, QStringLiteral("call_a_connected")}, {bWin, QStringLiteral("call_b_connected")}}) {
            const QImage start = stage.shotWhen(id, name, [](const QImage &i) {
                return lowestSpot(i, kHangUpRed, kFloatingPanel).count > 0;
            });
            QVERIFY2(lowestSpot(start, kHangUpRed, kFloatingPanel).count > 0, qPrintable(name));
            const QImage later = stage.shotWhen(id, name, [&](const QImage &i) {
                return i.copy(kFloatingPanel) != start.copy(kFloatingPanel);
            });
            QVERIFY2(later.copy(kFloatingPanel) != start.copy(kFloatingPanel), "the call's count does not run");
        }

        // Alice hangs up: both windows close, both conversations show the new record.
        const QImage aCall = stage.shot(aWin, QStringLiteral("call_a_connected"));
        stage.click(aWin, lowestSpot(aCall, kHangUpRed, kFloatingPanel).centre);
        QVERIFY(_server.waitForRequests(QStringLiteral("/call/end"), 1, 20000));
        for (const auto &[id, name, before] :
             {std::tuple{aWin, QStringLiteral("call_a_ended"), aBefore.count}, {bWin, QStringLiteral("call_b_ended"), bBefore.count}}) {
            const QImage ended = stage.shotWhen(id, name, [&](const QImage &i) {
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
