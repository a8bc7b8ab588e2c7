// A voice call between two real Lirune processes under Xvfb, through a media
// server of the test's own on loopback: alice calls brian from the call
// record of their conversation, brian answers on the incoming-call page, both
// show the floating call window with a running count, alice hangs up, both
// windows close and both conversations show the new call record. Then a
// video call: alice opens brian's profile from the conversation's top bar and
// calls with its video button; connected, both show the large window with the
// peer's video (its test pattern), the local preview and the camera switch
// among the controls.
#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "keychain_store.h"
#include "lirune_process.h"
#include "media_server.h"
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
const QRect kVideoPanel(600 - 380, 400 - 270, 760, 540);     // a connected video call's window
// Its local preview, 12 px from the body's top and right, below the 40 px title bar.
const QRect kLocalPreview(kVideoPanel.right() + 1 - 12 - 132, kVideoPanel.top() + 40 + 12, 132, 99);
// The pattern both processes send instead of their camera (config.json's
// call_test_media): a ball on this colour.
const QColor kPatternColour(0x20, 0x50, 0xc0);
// The message list, between the top bar and the composer (its send button is blue too).
const QRect kMessageList(kContentLeft, 56, 1200 - kContentLeft, 800 - 56 - 70);
const QPoint kTopBarAvatar(1200 - 12 - 17, 25); // the conversation's avatar, right in its top bar

QString preferencesUnder(const QString &dataHome) { return dataHome + QStringLiteral("/Lirune/preferences.json"); }

void writeChoices(const QString &file, const QString &theme = QStringLiteral("light")) {
    QFile::remove(file);
    Preferences prefs(file);
    prefs.setString(QStringLiteral("theme_mode"), theme);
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

// The call lines of a process's output, for a failure's message.
QString callLines(const LiruneProcess &process) {
    QStringList lines;
    for (const QString &line : process.output().split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("Call")) || line.contains(QLatin1String("call/")) || line.contains(QLatin1String("rtc")) ||
            line.contains(QLatin1String("RTC")))
            lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

// The round controls of a call window stand 72 px apart (54 px wide, 18 px
// between), the red end control last: how many lighter discs lie left of it
// in a row, each set off from the gap beside it.
int controlsLeftOfEnd(const QImage &shot, const QRect &panel) {
    const ColourSpot end = lowestSpot(shot, kHangUpRed, panel);
    if (end.count == 0) return -1;
    const int y = end.centre.y() - 20; // above the icons, inside the discs
    int n = 0;
    for (int x = end.centre.x() - 72; x - 36 > panel.left(); x -= 72) {
        if (brightness(shot.pixel(x, y)) < brightness(shot.pixel(x + 36, y)) + 30) break;
        ++n;
    }
    return n;
}

// Roughly the test pattern's colour (the video is scaled and encoded).
bool isPattern(QRgb c) {
    return std::abs(qRed(c) - kPatternColour.red()) < 40 && std::abs(qGreen(c) - kPatternColour.green()) < 40 &&
           std::abs(qBlue(c) - kPatternColour.blue()) < 40;
}

// The local preview's box at the top right of a connected video call's
// window, inside the peer's video: the pattern around it and in it, its
// faint border between.
bool previewBoxShown(const QImage &shot) {
    const int y = kLocalPreview.center().y();
    return isPattern(shot.pixel(kLocalPreview.left() - 3, y)) && isPattern(shot.pixel(kLocalPreview.left() + 20, y)) &&
           !isPattern(shot.pixel(kLocalPreview.left(), y));
}

// The video button of the user profile opened in the 360 px panel beside
// the conversation: the third of the four round action buttons under the
// name, lighter discs on the blue header (its doodles are thin lines); a
// null point while the panel is not there.
QPoint profileVideoButton(const QImage &shot) {
    const int y = 262; // the discs' upper part, above their icons
    const int left = shot.width() - 350, right = shot.width() - 10; // inside the panel
    if (shot.width() < right || qBlue(shot.pixel(1100, 300)) < qRed(shot.pixel(1100, 300)) + 60) return {};
    int header = 255;
    for (int x = left; x <= right; ++x) header = qMin(header, qRed(shot.pixel(x, y)));
    QList<QPair<int, int>> discs;
    int start = -1;
    for (int x = left; x <= right + 1; ++x) {
        const bool light = x <= right && qRed(shot.pixel(x, y)) > header + 25;
        if (light && start < 0) start = x;
        if (!light && start >= 0) {
            if (x - start >= 20) discs.append({start, x - 1});
            start = -1;
        }
    }
    if (discs.size() != 4) return {};
    return {(discs[2].first + discs[2].second) / 2, 278};
}

} // namespace

class CallE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    MediaServer _media; // the calls' media server, the backend's rooms on it
    QList<testserver::TestUser> _users;
    QTemporaryDir _brianHome;
    linux_platform::KeychainStore _keychain{QStringLiteral("Lirune")};
    QString _chat;      // alice's and brian's private chat
    int _callEnds = 0;  // "/call/end" requests the server has seen
    int _chatLists = 0; // "/chat/list" requests the homes have made

    // Alice's and brian's processes, each started with its stored session,
    // showing their home; their windows on the stage, shown one at a time so
    // each shot and click is of the window it names.
    struct Pair {
        LiruneProcess a, b;
        QString aWin, bWin;
    };
    void startPair(Pair &p, WindowStage &stage, const QString &brianTheme = QStringLiteral("light")) {
        const testserver::TestUser alice = _users[0], brian = _users[1];
        if (!QCoro::waitFor(_keychain.write(QStringLiteral("auth_token"), _server.issueToken(alice.id))).ok)
            QSKIP("no unlocked keyring on the session bus");
        // Alice's process reads its stored session at start; then brian's.
        writeChoices(preferencesUnder(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(QCoro::waitFor(_keychain.write(QStringLiteral("user_id"), alice.uuid)).ok);
        QVERIFY(p.a.start());
        QVERIFY2(p.a.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(p.a.output()));
        QVERIFY(_server.waitForSockets(alice.id, 1, 20000));
        p.aWin = stage.add(p.a.pid());
        QVERIFY2(!p.aWin.isEmpty(), "no window of alice's process");

        const QString brianData = _brianHome.filePath(QStringLiteral("data"));
        QDir().mkpath(brianData);
        writeChoices(preferencesUnder(brianData), brianTheme);
        QVERIFY(QCoro::waitFor(_keychain.write(QStringLiteral("auth_token"), _server.issueToken(brian.id))).ok);
        QVERIFY(QCoro::waitFor(_keychain.write(QStringLiteral("user_id"), brian.uuid)).ok);
        QProcessEnvironment env = p.b.environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), brianData);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), _brianHome.filePath(QStringLiteral("cache")));
        p.b.setEnvironment(env);
        QVERIFY(p.b.start());
        QVERIFY2(p.b.waitForOutput(QStringLiteral("[App] First frame of /home"), 20000), qPrintable(p.b.output()));
        QVERIFY(_server.waitForSockets(brian.id, 1, 20000));
        p.bWin = stage.add(p.b.pid());
        QVERIFY2(!p.bWin.isEmpty(), "no window of brian's process");
    }

    // Both open their conversation (the newest chat, first in the list); the
    // call records each shows there (their call-again icons).
    std::pair<ColourSpot, ColourSpot> openConversations(Pair &p, WindowStage &stage, const QString &prefix) {
        _chatLists += 2;
        if (!_server.waitForRequests(QStringLiteral("/chat/list"), _chatLists, 20000)) return {};
        QTest::qWait(300); // the home's first rows are laid out
        stage.press(p.aWin, QStringLiteral("ctrl+Down"));
        stage.press(p.bWin, QStringLiteral("ctrl+Down"));
        const QImage aChat = stage.shotWhen(p.aWin, prefix + QStringLiteral("_a_chat"), [](const QImage &i) {
            return lowestSpot(i, kCallAgainBlue, kMessageList).count > 0;
        });
        const QImage bChat = stage.shotWhen(p.bWin, prefix + QStringLiteral("_b_chat"), [](const QImage &i) {
            return lowestSpot(i, kCallAgainBlue, kMessageList).count > 0;
        });
        return {lowestSpot(aChat, kCallAgainBlue, kMessageList), lowestSpot(bChat, kCallAgainBlue, kMessageList)};
    }

    // Brian answers on his incoming-call page.
    void answerOnIncomingPage(Pair &p, WindowStage &stage, const QString &prefix) {
        QVERIFY2(p.b.waitForOutput(QStringLiteral("[CallService] Incoming call"), 20000), qPrintable(p.b.output()));
        const QImage ringing = stage.shotWhen(p.bWin, prefix + QStringLiteral("_b_incoming"),
                                              [](const QImage &i) { return answerOfIncomingPage(i).count > 0; });
        const ColourSpot answer = answerOfIncomingPage(ringing);
        QVERIFY2(answer.count > 0, qPrintable(QStringLiteral("no answer button on brian's incoming-call page\n") + callLines(p.b) +
                                             QStringLiteral("\n-- alice:\n") + callLines(p.a)));
        QVERIFY(answer.centre.x() > 600); // right of the decline button, right of the middle
        stage.click(p.bWin, answer.centre);
    }

    // Alice hangs up in `panel`: both windows close, and each conversation
    // still on the screen shows the new record (a count of 0: not shown).
    void hangUpAndClose(Pair &p, WindowStage &stage, const QRect &panel, const QString &prefix,
                        const std::pair<ColourSpot, ColourSpot> &before) {
        const QImage aCall = stage.shot(p.aWin, prefix + QStringLiteral("_a_connected"));
        stage.click(p.aWin, lowestSpot(aCall, kHangUpRed, panel).centre);
        QVERIFY(_server.waitForRequests(QStringLiteral("/call/end"), ++_callEnds, 20000));
        for (const auto &[id, name, count] : {std::tuple{p.aWin, prefix + QStringLiteral("_a_ended"), before.first.count},
                                              {p.bWin, prefix + QStringLiteral("_b_ended"), before.second.count}}) {
            const QImage ended = stage.shotWhen(id, name, [&](const QImage &i) {
                return lowestSpot(i, kHangUpRed, panel).count == 0 &&
                       lowestSpot(i, kCallAgainBlue, kMessageList).count >= count + count / 2;
            });
            QVERIFY2(lowestSpot(ended, kHangUpRed, panel).count == 0, qPrintable(name + QStringLiteral(": window stays")));
            QVERIFY2(count == 0 || lowestSpot(ended, kCallAgainBlue, kMessageList).count >= count + count / 2,
                     qPrintable(name + QStringLiteral(": no new call record")));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY(_brianHome.isValid());
        QVERIFY2(_media.start(), qPrintable(_media.errorString()));
        _server.setMediaServer({_media.wsUrl(), _media.adminUrl(), _media.secretsFile()});
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _users = _server.seed(QStringLiteral("Seeded-Pass-2026"));
        QVERIFY(_users.size() >= 2);
        // An earlier call of the two: its record is the conversation's way to call again.
        _chat = _server.createPrivateChat(_users[0].id, _users[1].id);
        testserver::Json record = testserver::Json::object();
        record["text"] = "语音通话 0:42";
        _server.addMessage(_chat, _users[0].id, 11, record);
        ConfigFile config;
        config.apiHost = _server.host();
        config.apiCaFile = _server.caFile();
        config.callTestToneHz = 440;
        config.callTestPatternColour = kPatternColour.name();
        QVERIFY(config.save());
    }
    void cleanupTestCase() { QFile::remove(ConfigFile::defaultPath()); }
    void cleanup() {
        QCoro::waitFor(_keychain.remove(QStringLiteral("auth_token")));
        QCoro::waitFor(_keychain.remove(QStringLiteral("user_id")));
    }

    void callBetweenTwoProcesses() {
        WindowStage stage(LiruneProcess::e2eDisplay());
        Pair p;
        startPair(p, stage);
        if (p.bWin.isEmpty()) return; // skipped or failed
        const auto before = openConversations(p, stage, QStringLiteral("call"));
        QVERIFY2(before.first.count > 0, "no call record in alice's conversation");
        QVERIFY2(before.second.count > 0, "no call record in brian's conversation");

        // Alice calls again from the record: her floating window shows the call being placed.
        stage.click(p.aWin, before.first.centre);
        QVERIFY2(p.a.waitForOutput(QStringLiteral("[CallService] Call created:"), 20000), qPrintable(p.a.output()));
        const QImage placed = stage.shotWhen(p.aWin, QStringLiteral("call_a_outgoing"), [](const QImage &i) {
            return lowestSpot(i, kHangUpRed, kFloatingPanel).count > 0;
        });
        QVERIFY2(lowestSpot(placed, kHangUpRed, kFloatingPanel).count > 0, "no floating window while the call is placed");

        answerOnIncomingPage(p, stage, QStringLiteral("call"));
        if (QTest::currentTestFailed()) return;

        // Both connected: the floating window with its end control and a count that moves.
        QVERIFY2(p.b.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000),
                 qPrintable(callLines(p.b) + QStringLiteral("\n-- alice:\n") + callLines(p.a)));
        QVERIFY2(p.a.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000), qPrintable(callLines(p.a)));
        for (const auto &[id, name] : {std::pair{p.aWin, QStringLiteral("call_a_connected")}, {p.bWin, QStringLiteral("call_b_connected")}}) {
            const QImage start = stage.shotWhen(id, name, [](const QImage &i) {
                return lowestSpot(i, kHangUpRed, kFloatingPanel).count > 0;
            });
            QVERIFY2(lowestSpot(start, kHangUpRed, kFloatingPanel).count > 0, qPrintable(name));
            const QImage later = stage.shotWhen(id, name, [&](const QImage &i) {
                return i.copy(kFloatingPanel) != start.copy(kFloatingPanel);
            });
            QVERIFY2(later.copy(kFloatingPanel) != start.copy(kFloatingPanel), "the call's count does not run");
        }

        hangUpAndClose(p, stage, kFloatingPanel, QStringLiteral("call"), before);
        p.a.stop();
        p.b.stop();
    }

    // Brian's side is dark, alice's light: the call's video looks the same in both.
    void videoCallFromTheTopBar() {
        WindowStage stage(LiruneProcess::e2eDisplay());
        Pair p;
        startPair(p, stage, QStringLiteral("dark"));
        if (p.bWin.isEmpty()) return; // skipped or failed
        const auto before = openConversations(p, stage, QStringLiteral("video_call"));
        QVERIFY2(before.first.count > 0 && before.second.count > 0, "no conversation open");

        // Alice opens brian's profile from the conversation's top bar and calls
        // with its video button. The bar knows brian's user id once the chat's
        // details have come (before, it would open the profile of the chat id).
        QVERIFY2(p.a.waitForOutput(QStringLiteral("[API] Response: 200 /chat/") + _chat, 20000), qPrintable(p.a.output()));
        stage.click(p.aWin, kTopBarAvatar);
        // Once the page has come in and stands still.
        QImage previous;
        const QImage profile = stage.shotWhen(p.aWin, QStringLiteral("video_call_a_profile"), [&](const QImage &i) {
            const bool still = i == previous;
            previous = i;
            return still && profileVideoButton(i) != QPoint();
        });
        const QPoint video = profileVideoButton(profile);
        QVERIFY2(video != QPoint(), "no video button on brian's profile");
        stage.click(p.aWin, video);
        if (!p.a.waitForOutput(QStringLiteral("[CallService] Call created:"), 20000)) {
            stage.shot(p.aWin, QStringLiteral("video_call_a_not_placed"));
            qWarning().noquote() << p.a.output().right(4000);
            QFAIL("alice's video call was not placed");
        }
        // Placed: the small window (the video call is not connected yet) with
        // the camera switch, mute and cancel.
        const QImage placed = stage.shotWhen(p.aWin, QStringLiteral("video_call_a_outgoing"), [](const QImage &i) {
            return controlsLeftOfEnd(i, kFloatingPanel) == 2;
        });
        QCOMPARE(controlsLeftOfEnd(placed, kFloatingPanel), 2);

        answerOnIncomingPage(p, stage, QStringLiteral("video_call"));
        if (QTest::currentTestFailed()) return;

        // Both connected: the large window with the peer's video (its test
        // pattern), the local preview box at its top right, and the mute,
        // camera and end controls along the bottom.
        QVERIFY2(p.b.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000),
                 qPrintable(callLines(p.b) + QStringLiteral("\n-- alice:\n") + callLines(p.a)));
        QVERIFY2(p.a.waitForOutput(QStringLiteral("[CallService] User joined:"), 20000), qPrintable(callLines(p.a)));
        for (const auto &[id, name] : {std::pair{p.aWin, QStringLiteral("video_call_a_connected")},
                                       {p.bWin, QStringLiteral("video_call_b_connected")}}) {
            const auto connected = [](const QImage &i) {
                return controlsLeftOfEnd(i, kVideoPanel) == 2 && isPattern(i.pixel(kVideoPanel.center() - QPoint(120, 60))) &&
                       previewBoxShown(i);
            };
            const QImage shot = stage.shotWhen(id, name, connected);
            QVERIFY2(controlsLeftOfEnd(shot, kVideoPanel) == 2, qPrintable(name + QStringLiteral(": controls")));
            QVERIFY2(isPattern(shot.pixel(kVideoPanel.center() - QPoint(120, 60))),
                     qPrintable(name + QStringLiteral(": peer's video")));
            QVERIFY2(previewBoxShown(shot), qPrintable(name + QStringLiteral(": local preview")));
        }

        // Alice is on brian's profile, over her conversation.
        hangUpAndClose(p, stage, kVideoPanel, QStringLiteral("video_call"), {ColourSpot{}, before.second});
        p.a.stop();
        p.b.stop();
    }
};

LIRUNE_TEST_MAIN(CallE2eTest)
#include "call_e2e_test.moc"
