// Two real Lirune processes signed in as two seeded users of the test server:
// one sends a text through its window, the other sees it in its open
// conversation and in its chat list and replies; both windows end with the
// same two messages in order. Screenshots of both windows in both themes.
#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "keychain_store.h"
#include "lirune_process.h"
#include "server/domain.h"
#include "server/test_server.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace lirune;
using namespace lirune::test;

namespace {

// Where the home's parts are in a 1200 × 800 window.
constexpr int kContentLeft = 68 + 320 + 1;
const QRect kConversationArea(kContentLeft, 70, 1200 - kContentLeft, 800 - 70 - 70); // between top bar and composer
const QRect kChatListArea(68, 40, 320, 400);
const QPoint kComposerField(kContentLeft + 300, 800 - 28);

// One Lirune process with folders of its own (configuration, data, cache),
// pointed at the test server, in the given theme.
struct Client {
    QTemporaryDir home;
    LiruneProcess app;
    WindowGeometry window;

    bool prepare(const testserver::TestServer &server, const QString &theme) {
        if (!home.isValid()) return false;
        QProcessEnvironment env = app.environment();
        const auto sub = [this](const char *name) {
            const QString dir = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(dir);
            return dir;
        };
        const QString config = sub("config"), data = sub("data"), cache = sub("cache");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        app.setEnvironment(env);
        // The same places under this process's folders, moved to the client's.
        const auto moved = [](QStandardPaths::StandardLocation app, QStandardPaths::StandardLocation generic,
                              const QString &to) {
            return to + QDir(QStandardPaths::writableLocation(generic)).relativeFilePath(QStandardPaths::writableLocation(app));
        };
        const QString configDir = moved(QStandardPaths::AppConfigLocation, QStandardPaths::GenericConfigLocation, config + "/");
        const QString dataDir = moved(QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation, data + "/");
        QDir().mkpath(configDir);
        QDir().mkpath(dataDir);
        ConfigFile cfg;
        cfg.apiHost = server.host();
        cfg.apiCaFile = server.caFile();
        if (!cfg.save(configDir + QStringLiteral("/config.json"))) return false;
        Preferences prefs(dataDir + QStringLiteral("/preferences.json"));
        prefs.setString(QStringLiteral("theme_mode"), theme);
        prefs.setString(QStringLiteral("app_language"), QStringLiteral("zh_CN"));
        prefs.flush();
        return true;
    }

    void raise(const QString &display) { xdotool(display, {"windowraise", window.id}); }

    void focusAndClick(const QString &display, const QPoint &at) {
        raise(display);
        xdotool(display, {"windowfocus", "--sync", window.id});
        xdotool(display, {"mousemove", "--window", window.id, QString::number(at.x()), QString::number(at.y())});
        xdotool(display, {"click", "1"});
        QTest::qWait(150);
    }

    // The window's part of a screenshot, kept as `name`. Both windows open at
    // the same place and a bare X server raises nothing: the other window is
    // taken off the screen for the shot.
    Client *other = nullptr;
    QImage shot(const QString &display, const QString &name) {
        const bool hide = other && !other->window.id.isEmpty();
        if (hide) xdotool(display, {"windowunmap", "--sync", other->window.id});
        raise(display);
        QTest::qWait(300);
        const QString file = saveScreenshot(display, name);
        if (hide) xdotool(display, {"windowmap", "--sync", other->window.id});
        if (file.isEmpty()) return {};
        QImage image = QImage(file).copy(window.rect);
        image.save(file);
        return image;
    }
};

// Shots of the window until `ready` holds (10 s at most).
QImage shotWhen(Client &c, const QString &display, const QString &name, const std::function<bool(const QImage &)> &ready) {
    QImage image;
    for (int i = 0; i < 40; ++i) {
        image = c.shot(display, name);
        if (!image.isNull() && ready(image)) break;
        QTest::qWait(250);
    }
    return image;
}

bool differs(const QImage &a, const QImage &b, const QRect &area) {
    if (a.isNull() || b.isNull()) return false;
    return a.copy(area) != b.copy(area);
}

// The bubbles of the conversation area from top to bottom, by side: 'o' for
// an own bubble (filled with the outgoing colour at the right), 'i' for
// another's (the incoming colour at the left). A bubble is a run of rows
// whose edge column holds its fill; runs of a few rows are glyphs, not bubbles.
QString bubbleSides(const QImage &image) {
    constexpr QRgb kOutgoingFill = 0xFFEFFEDD, kIncomingFill = 0xFFFFFFFF;
    const auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
    };
    const auto rowHolds = [&](int y, int from, int to, QRgb fill) {
        for (int x = from; x <= to; ++x)
            if (near(image.pixel(x, y), fill)) return true;
        return false;
    };
    QString sides;
    QChar current;
    int run = 0;
    const auto endRun = [&] {
        if (!current.isNull() && run >= 12) sides.append(current);
        current = QChar();
        run = 0;
    };
    const QRect area = kConversationArea.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool own = rowHolds(y, area.right() - 50, area.right() - 30, kOutgoingFill);
        const bool other = rowHolds(y, area.left() + 14, area.left() + 24, kIncomingFill);
        const QChar side = own == other ? QChar() : QChar(own ? 'o' : 'i');
        if (side != current) {
            endRun();
            current = side;
        }
        ++run;
    }
    endRun();
    return sides;
}

// The text messages of a chat on the server, oldest first: sender and text.
QList<QPair<qint64, QString>> serverTexts(testserver::TestServer &server, qint64 a, qint64 b) {
    QList<QPair<qint64, QString>> out;
    testserver::Chat *chat = server.store().privateChatBetween(a, b);
    if (!chat) return out;
    for (const auto &m : chat->messages)
        if (m.content.contains("text"))
            out.append({m.senderId, QString::fromStdString(m.content["text"].get<std::string>())});
    return out;
}

} // namespace

class ConversationE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;

    // The keyring is one for both processes: each starts without a stored
    // session (the other's) and signs in through its window.
    static void forgetStoredSession() {
        linux_platform::KeychainStore keychain(QStringLiteral("Lirune"));
        QCoro::waitFor(keychain.remove(QStringLiteral("auth_token")));
        QCoro::waitFor(keychain.remove(QStringLiteral("user_id")));
    }

    bool signIn(Client &c, const testserver::TestUser &user, const QString &display) {
        forgetStoredSession();
        if (!c.app.start()) return false;
        if (!c.app.waitForOutput(QStringLiteral("[App] First frame of /login"), 20000)) return false;
        // This process's window (the other one has the same title).
        c.window = findLiruneWindow(display);
        for (int i = 0; i < 50; ++i) {
            const QString id = xdotool(display, {"search", "--onlyvisible", "--pid", QString::number(c.app.pid()),
                                                 "--name", "^Lirune$"})
                                   .section(QLatin1Char('\n'), -1);
            if (!id.isEmpty()) {
                c.window.id = id;
                break;
            }
            QTest::qWait(100);
        }
        if (c.window.id.isEmpty()) return false;
        c.focusAndClick(display, QPoint(200, 200));
        xdotool(display, {"type", "--delay", "30", user.username});
        xdotool(display, {"key", "Tab"});
        xdotool(display, {"type", "--delay", "30", user.password});
        xdotool(display, {"key", "--delay", "80", "Tab", "Tab", "Tab", "space"});
        xdotool(display, {"key", "--delay", "80", "shift+Tab", "shift+Tab", "space"});
        if (!c.app.waitForOutput(QStringLiteral("[Auth] Login success!"), 20000)) return false;
        return _server.waitForSockets(user.id, 1, 20000);
    }

    // Ctrl+Down `times`, each opening the next chat of the list.
    void nextChat(Client &c, const QString &display, int times) {
        c.raise(display);
        xdotool(display, {"windowfocus", "--sync", c.window.id});
        for (int i = 0; i < times; ++i) {
            xdotool(display, {"key", "ctrl+Down"});
            QTest::qWait(400);
        }
    }

    void send(Client &c, const QString &display, const QString &text) {
        c.focusAndClick(display, kComposerField);
        xdotool(display, {"type", "--delay", "30", text});
        xdotool(display, {"key", "Return"});
    }

private Q_SLOTS:
    void initTestCase() {
        if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _users = _server.seed(QStringLiteral("Seeded-Pass-2026"));
        QVERIFY(_users.size() >= 2);
    }
    void cleanupTestCase() { forgetStoredSession(); }

    void textAndReplyBetweenTwoWindows_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void textAndReplyBetweenTwoWindows() {
        QFETCH(QString, theme);
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser alice = _users[0], brian = _users[1];
        auto a = std::make_unique<Client>();
        auto b = std::make_unique<Client>();
        // Their chat has the newest message of both lists: the first chat of each.
        testserver::Chat *chat = _server.store().privateChatBetween(alice.id, brian.id);
        QVERIFY(chat);
        _server.addMessage(chat->uuid, brian.id, QStringLiteral("出发前再确认一下"), false);
        QVERIFY(a->prepare(_server, theme));
        QVERIFY(b->prepare(_server, theme));
        a->other = b.get();
        b->other = a.get();
        QVERIFY2(signIn(*a, alice, display), qPrintable(a->app.output()));
        QVERIFY2(signIn(*b, brian, display), qPrintable(b->app.output()));

        nextChat(*a, display, 1);
        nextChat(*b, display, 1);
        QTest::qWait(800); // the pages have slid in
        const QImage bBefore = b->shot(display, QStringLiteral("conversation_%1_before_b").arg(theme));

        const QString hello = QStringLiteral("hello brian %1").arg(theme);
        const qsizetype before = serverTexts(_server, alice.id, brian.id).size();
        send(*a, display, hello);
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, alice.id, brian.id).size() == before + 1; }, 15000));
        QCOMPARE(serverTexts(_server, alice.id, brian.id).last(), qMakePair(alice.id, hello));

        // Brian's open conversation and his chat list change with it.
        const QImage bArrived = shotWhen(*b, display, QStringLiteral("conversation_%1_arrived_b").arg(theme),
                                         [&](const QImage &i) {
                                             return differs(i, bBefore, kConversationArea) &&
                                                    differs(i, bBefore, kChatListArea);
                                         });
        QVERIFY(differs(bArrived, bBefore, kConversationArea));
        QVERIFY(differs(bArrived, bBefore, kChatListArea));

        const QString reply = QStringLiteral("hi alice %1").arg(theme);
        send(*b, display, reply);
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, alice.id, brian.id).size() == before + 2; }, 15000));
        const auto texts = serverTexts(_server, alice.id, brian.id);
        QCOMPARE(texts.at(texts.size() - 2), qMakePair(alice.id, hello));
        QCOMPARE(texts.last(), qMakePair(brian.id, reply));

        // Both windows as they end: brian's, then alice's alone on the screen
        // (the one started last stays on top of a bare X server).
        // Newest at the bottom: for brian alice's text and then his reply,
        // for alice the same two seen from her side.
        QTest::qWait(1000);
        const QImage bEnd = shotWhen(*b, display, QStringLiteral("conversation_%1_b").arg(theme),
                                     [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1String("io")); });
        QVERIFY(!bEnd.isNull());
        QVERIFY2(bubbleSides(bEnd).endsWith(QLatin1String("io")), qPrintable(bubbleSides(bEnd)));
        b->app.stop();
        a->other = nullptr;
        QTest::qWait(500);
        const QImage aEnd = shotWhen(*a, display, QStringLiteral("conversation_%1_a").arg(theme),
                                     [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1String("oi")); });
        QVERIFY(!aEnd.isNull());
        QVERIFY2(bubbleSides(aEnd).endsWith(QLatin1String("oi")), qPrintable(bubbleSides(aEnd)));
        a->app.stop();
    }
};

LIRUNE_TEST_MAIN(ConversationE2eTest)
#include "conversation_e2e_test.moc"
