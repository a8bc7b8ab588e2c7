#pragma once

// Two real Lirune processes against one test server under the test X
// server: each with folders of its own, signed in through its window, driven
// with xdotool, photographed alone on the screen.
#include "core/config/config_file.h"
#include "core/services/storage/preferences.h"
#include "keychain_store.h"
#include "lirune_process.h"
#include "server/domain.h"
#include "server/test_server.h"
#include "window_stage.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace lirune::test::e2e {


// Where the home's parts are in a 1200 × 800 window.
inline constexpr int kContentLeft = 68 + 320 + 1;
inline const QRect kConversationArea(kContentLeft, 70, 1200 - kContentLeft, 800 - 70 - 70); // between top bar and composer
inline const QRect kChatListArea(68, 40, 320, 400);
inline const QPoint kComposerField(kContentLeft + 300, 800 - 28);

// One Lirune process with folders of its own (configuration, data, cache),
// pointed at the test server, in the given theme.
struct Client {
    QTemporaryDir home;
    LiruneProcess app;
    WindowStage *stage = nullptr; // the test's windows, shown one at a time
    WindowGeometry window;
    QString dataDir; // the application's data folder (preferences, local database)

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
        dataDir = moved(QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation, data + "/");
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

    // The window alone on the screen, with the keyboard focus.
    void raise(const QString &) { stage->show(window.id); }

    void focusAndClick(const QString &, const QPoint &at) {
        stage->click(window.id, at);
        QTest::qWait(150);
    }

    // The window alone on the screen once it has drawn itself, kept as `name`.
    // Coming to the front makes the app active again, which refreshes its
    // chat list from the server of this process; the server answers only
    // while this process runs its event loop, so it runs a moment first (or
    // the shot shows a refresh that is still waiting for its answer).
    QImage shot(const QString &, const QString &name) {
        stage->show(window.id);
        QTest::qWait(500);
        return stage->shot(window.id, name);
    }
};

// Shots of the window until `ready` holds.
inline QImage shotWhen(Client &c, const QString &, const QString &name, const std::function<bool(const QImage &)> &ready) {
    return c.stage->shotWhen(c.window.id, name, ready);
}

inline bool differs(const QImage &a, const QImage &b, const QRect &area) {
    if (a.isNull() || b.isNull()) return false;
    return a.copy(area) != b.copy(area);
}

// The text messages of a chat on the server, oldest first: sender and text.
inline QList<QPair<qint64, QString>> serverTexts(testserver::TestServer &server, qint64 a, qint64 b) {
    QList<QPair<qint64, QString>> out;
    testserver::Chat *chat = server.store().privateChatBetween(a, b);
    if (!chat) return out;
    for (const auto &m : chat->messages)
        if (m.content.contains("text"))
            out.append({m.senderId, QString::fromStdString(m.content["text"].get<std::string>())});
    return out;
}


// The keyring is one for every process of the run: a process started for a
// sign-in must not find another's session there.
inline void forgetStoredSession() {
    linux_platform::KeychainStore keychain(QStringLiteral("Lirune"));
    QCoro::waitFor(keychain.remove(QStringLiteral("auth_token")));
    QCoro::waitFor(keychain.remove(QStringLiteral("user_id")));
}

// The window of c's process (the other one has the same title), shown
// alone; a restarted process's window replaces the one it had.
inline bool findOwnWindow(Client &c, const QString &) {
    if (!c.window.id.isEmpty()) c.stage->remove(c.window.id);
    c.window.id = c.stage->add(c.app.pid());
    if (c.window.id.isEmpty()) return false;
    c.window.rect = c.stage->geometry(c.window.id);
    return true;
}

// Starts c without a stored session and signs in as user through its window;
// true once its WebSocket is up.
inline bool signIn(testserver::TestServer &server, Client &c, const testserver::TestUser &user, const QString &display) {
    forgetStoredSession();
    if (!c.app.start()) return false;
    if (!c.app.waitForOutput(QStringLiteral("[App] First frame of /login"), 20000)) return false;
    if (!findOwnWindow(c, display)) return false;
    c.focusAndClick(display, QPoint(200, 200));
    xdotool(display, {"type", "--delay", "30", user.username});
    xdotool(display, {"key", "Tab"});
    xdotool(display, {"type", "--delay", "30", user.password});
    xdotool(display, {"key", "--delay", "80", "Tab", "Tab", "Tab", "space"});
    xdotool(display, {"key", "--delay", "80", "shift+Tab", "shift+Tab", "space"});
    if (!c.app.waitForOutput(QStringLiteral("[Auth] Login success!"), 20000)) return false;
    return server.waitForSockets(user.id, 1, 20000);
}

// Ctrl+Down `times`, each opening the next chat of the list.
inline void nextChat(Client &c, const QString &display, int times) {
    c.raise(display);
    for (int i = 0; i < times; ++i) {
        xdotool(display, {"key", "ctrl+Down"});
        QTest::qWait(400);
    }
}

// Starts the test server and seeds its users (alice and brian, the first
// two, share a private chat); skips the test class without an X server. The
// last statement of an initTestCase: what it skips or fails ends the class.
inline void startSeededServer(testserver::TestServer &server, QList<testserver::TestUser> &users) {
    if (LiruneProcess::e2eDisplay().isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    users = server.seed(QStringLiteral("Seeded-Pass-2026"));
    QVERIFY(users.size() >= 2);
}

// Alice's and brian's Lirune processes on one stage, each signed in through
// its window, with their chat open in both. A text from brian put on the
// server first makes their chat the newest of both lists, so the first
// Ctrl+Down opens it.
struct ChatInTwoWindows {
    Client a, b;
    WindowStage stage{LiruneProcess::e2eDisplay()};
    QString failure; // why open() said false

    bool open(testserver::TestServer &server, const testserver::TestUser &alice, const testserver::TestUser &brian,
              const QString &theme, const QString &latestFromBrian) {
        const QString display = LiruneProcess::e2eDisplay();
        testserver::Chat *chat = server.store().privateChatBetween(alice.id, brian.id);
        if (!chat) return failed(QStringLiteral("alice and brian have no chat"));
        server.addMessage(chat->uuid, brian.id, latestFromBrian, false);
        if (!a.prepare(server, theme) || !b.prepare(server, theme)) return failed(QStringLiteral("no client folders"));
        a.stage = &stage;
        b.stage = &stage;
        if (!signIn(server, a, alice, display)) return failed(a.app.output());
        if (!signIn(server, b, brian, display)) return failed(b.app.output());
        nextChat(a, display, 1);
        nextChat(b, display, 1);
        QTest::qWait(800); // the pages have slid in
        return true;
    }

    // Ends c's process and takes its window off the stage, leaving the
    // other window alone on the screen.
    void quit(Client &c) {
        c.app.stop();
        stage.remove(c.window.id);
        QTest::qWait(500);
    }

private:
    bool failed(const QString &why) {
        failure = why;
        return false;
    }
};

// Types text into the composer and sends it with Return.
inline void send(Client &c, const QString &display, const QString &text) {
    c.focusAndClick(display, kComposerField);
    xdotool(display, {"type", "--delay", "30", text});
    xdotool(display, {"key", "Return"});
}

} // namespace lirune::test::e2e
