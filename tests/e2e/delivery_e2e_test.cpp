// A message the user sent arrives exactly once, whatever happens on the way:
// two real Lirune processes (alice sends, brian receives, the open
// conversation of both) against the test server, through an answer lost
// after the server stored the send, a receiver cut off while texts come, and
// a server outage during which alice's process is killed, her process
// killed while it writes a thousand pushed messages, and her process killed
// while the server has not yet answered her send, and a flaky network under
// texts sent two at a time. Checked on the server's messages and on what
// both windows' lists keep in their local stores; each scenario prints its
// figures (sent, delivered, duplicated, lost).
#include "core/json/json.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "test_main.h"
#include "two_client_rig.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <memory>
#include <sqlite3.h>

using namespace lirune;
using namespace lirune::test;
using namespace lirune::test::e2e;

namespace {

// One message of a chat as a client's local store keeps it.
struct StoredRow {
    QString id;
    QString clientMsgId;
    QString content;
    qint64 status = -1; // 0 sending, 1 sent, 2 delivered, 3 read, 4 failed
    qint64 seq = 0;
};

// Sent, delivered or read: the server has it.
bool storedAsSent(qint64 status) { return status >= 1 && status <= 3; }

// The rows of chatId in the local database under folder, oldest first
// (read-only; the process may still be running).
QList<StoredRow> storedRows(const QString &folder, const QString &chatId) {
    QList<StoredRow> rows;
    QString file;
    for (QDirIterator it(folder, {QStringLiteral("lirune.db")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        file = it.next();
    if (file.isEmpty()) return rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *st = nullptr;
    const char *sql = "SELECT \"id\", \"clientMsgId\", \"content\", \"status\", \"seq\" FROM \"MessageModel\" "
                      "WHERE \"chatId\" = ? ORDER BY \"createdAt\", \"seq\"";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray chat = chatId.toUtf8();
        sqlite3_bind_text(st, 1, chat.constData(), int(chat.size()), SQLITE_TRANSIENT);
        const auto text = [st](int col) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            return p ? QString::fromUtf8(p) : QString();
        };
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.append({text(0), text(1), text(2), sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4)});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

qsizetype countContent(const QList<StoredRow> &rows, const QString &content) {
    return std::count_if(rows.begin(), rows.end(), [&](const StoredRow &r) { return r.content == content; });
}

// Sent, delivered (once or more), duplicated (copies past the first) and lost
// among `texts` in what someone holds.
struct Tally {
    int sent = 0, delivered = 0, duplicated = 0, lost = 0;
    static Tally of(const QStringList &texts, const std::function<qsizetype(const QString &)> &copies) {
        Tally t;
        t.sent = int(texts.size());
        for (const QString &text : texts) {
            const qsizetype n = copies(text);
            if (n == 0) ++t.lost;
            else ++t.delivered;
            if (n > 1) t.duplicated += int(n - 1);
        }
        return t;
    }
    void print(const QString &scenario) const {
        qInfo().noquote() << QStringLiteral("figure %1_sent %2 messages").arg(scenario).arg(sent);
        qInfo().noquote() << QStringLiteral("figure %1_delivered %2 messages").arg(scenario).arg(delivered);
        qInfo().noquote() << QStringLiteral("figure %1_duplicated %2 messages").arg(scenario).arg(duplicated);
        qInfo().noquote() << QStringLiteral("figure %1_lost %2 messages").arg(scenario).arg(lost);
    }
};

} // namespace

class DeliveryE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    testserver::TestUser _alice, _brian;
    QString _chat;
    QString _display;
    std::unique_ptr<WindowStage> _stage;
    std::unique_ptr<Client> _a, _b;
    QStringList _sentByAlice; // every text alice's window sent so far

    QList<testserver::Message> serverCopies(const QString &text) {
        QList<testserver::Message> out;
        for (const auto &m : _server.store().chat(_chat)->messages)
            if (m.content.contains("text") && m.content["text"] == text.toStdString()) out.append(m);
        return out;
    }
    QStringList queuedIds() {
        Preferences prefs(_a->dataDir + QStringLiteral("/preferences.json"));
        return prefs.getStringList(QStringLiteral("offline_message_queue")).value_or(QStringList());
    }
    // True once a's store holds every text once, sent under the server's id.
    bool aHoldsSent(const QStringList &texts) {
        const QList<StoredRow> rows = storedRows(_a->home.path(), _chat);
        for (const QString &text : texts) {
            const QList<testserver::Message> copies = serverCopies(text);
            if (copies.size() != 1) return false;
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const StoredRow &r) { return r.content == text; });
            if (row == rows.end() || countContent(rows, text) != 1) return false;
            if (!storedAsSent(row->status) || row->id != copies.first().msgId) return false;
        }
        return true;
    }
    bool bHoldsAll(const QStringList &texts) {
        const QList<StoredRow> rows = storedRows(_b->home.path(), _chat);
        return std::all_of(texts.begin(), texts.end(), [&](const QString &t) { return countContent(rows, t) >= 1; });
    }

    qsizetype messagePagesAsked(qsizetype since) {
        qsizetype n = 0;
        for (const auto &req : _server.requests())
            if (req.index >= since && req.apiPath == QStringLiteral("/message/list") &&
                req.queryValue(QStringLiteral("chat_id")) == _chat)
                ++n;
        return n;
    }
    // Opens the first chat of c's list once its home has asked for the list
    // (requests logged from `since` on): true when the conversation asked
    // for the chat's messages. Pressed again only when the first press found
    // no list yet (a busy machine may draw the home late).
    bool openTheChat(Client &c, qsizetype since) {
        const auto listed = [&] {
            return std::any_of(_server.requests().begin(), _server.requests().end(), [&](const testserver::LoggedRequest &r) {
                return r.index >= since && r.apiPath == QStringLiteral("/chat/list");
            });
        };
        if (!testserver::TestServer::waitUntil(listed, 30000)) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTest::qWait(1000); // the answer is drawn
            const qsizetype before = messagePagesAsked(since);
            nextChat(c, _display, 1);
            if (testserver::TestServer::waitUntil([&] { return messagePagesAsked(since) > before; }, 10000)) {
                QTest::qWait(800); // the page has slid in
                return true;
            }
        }
        return false;
    }
    qsizetype requestMark() const { return _server.requests().size(); }

    // Types text into alice's focused composer and sends it with Return as
    // soon as the composer takes a send again: it ignores one that comes
    // within its guard time after the last (the text then stays in the
    // field, and the next text typed would join it). True once her list
    // keeps a row of it; a Return that went unseen is pressed again, which
    // sends the text still in the field, or nothing once the field is empty.
    bool typeAndSend(const QString &text, QElapsedTimer &sinceLastSend) {
        xdotool(_display, {"type", "--delay", "10", text});
        const auto stored = [&] { return countContent(storedRows(_a->home.path(), _chat), text) >= 1; };
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qint64 guardLeft = ChatComposer::kSendGuardMs + 50 - sinceLastSend.elapsed();
            if (guardLeft > 0) QTest::qWait(int(guardLeft));
            xdotool(_display, {"key", "Return"});
            if (testserver::TestServer::waitUntil(stored, 5000)) {
                sinceLastSend.restart();
                return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        _display = LiruneProcess::e2eDisplay();
        if (_display.isEmpty()) QSKIP("needs an X server (LIRUNE_E2E_DISPLAY, started by scripts/test.sh)");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        const QList<testserver::TestUser> users = _server.seed(QStringLiteral("Seeded-Pass-2026"));
        QVERIFY(users.size() >= 2);
        _alice = users[0];
        _brian = users[1];
        testserver::Chat *chat = _server.store().privateChatBetween(_alice.id, _brian.id);
        QVERIFY(chat);
        _chat = chat->uuid;
        // Their chat has the newest message of both lists: the first chat of each.
        _server.addMessage(_chat, _brian.id, QStringLiteral("ready when you are"), false);
        _a = std::make_unique<Client>();
        _b = std::make_unique<Client>();
        QVERIFY(_a->prepare(_server, QStringLiteral("light")));
        QVERIFY(_b->prepare(_server, QStringLiteral("light")));
        _stage = std::make_unique<WindowStage>(_display);
        _a->stage = _stage.get();
        _b->stage = _stage.get();
        // Alice last: the keyring keeps her session, which her restart finds.
        const qsizetype bMark = requestMark();
        QVERIFY2(signIn(_server, *_b, _brian, _display), qPrintable(_b->app.output()));
        QVERIFY(openTheChat(*_b, bMark));
        const qsizetype aMark = requestMark();
        QVERIFY2(signIn(_server, *_a, _alice, _display), qPrintable(_a->app.output()));
        QVERIFY(openTheChat(*_a, aMark));
    }
    void cleanupTestCase() {
        if (_a) _a->app.stop();
        if (_b) _b->app.stop();
        forgetStoredSession();
    }

    // The server stores the send and the connection closes before its
    // answer: alice's process sends it again with the same client_msg_id,
    // the server keeps one copy, brian gets it once, and alice's item takes
    // the server's id.
    void answerLostAfterTheServerStoredIt() {
        const QString text = QStringLiteral("answer lost on the way");
        _server.dropAnswerNext("POST", QStringLiteral("/message/send"));
        send(*_a, _display, text);
        _sentByAlice << text;
        QVERIFY2(testserver::TestServer::waitUntil([&] { return aHoldsSent({text}); }, 30000), qPrintable(_a->app.output()));
        QList<QByteArray> clientIds;
        for (const auto &req : _server.requests(QStringLiteral("/message/send"))) {
            const auto body = parseJson(req.body);
            if (body && (*body)["content"]["text"] == text.toStdString())
                clientIds.append(QByteArray::fromStdString((*body)["client_msg_id"].get<std::string>()));
        }
        QVERIFY2(clientIds.size() >= 2, "the send was not tried again");
        QVERIFY(std::all_of(clientIds.begin(), clientIds.end(), [&](const QByteArray &id) { return id == clientIds.first(); }));
        QCOMPARE(serverCopies(text).size(), 1);
        const QList<StoredRow> mine = storedRows(_a->home.path(), _chat);
        const auto row = std::find_if(mine.begin(), mine.end(), [&](const StoredRow &r) { return r.content == text; });
        QCOMPARE(row->clientMsgId.toUtf8(), clientIds.first());

        QVERIFY(testserver::TestServer::waitUntil([&] { return bHoldsAll({text}); }, 20000));
        const QList<StoredRow> theirs = storedRows(_b->home.path(), _chat);
        const Tally tally = Tally::of({text}, [&](const QString &t) { return countContent(theirs, t); });
        tally.print(QStringLiteral("answer_lost"));
        QCOMPARE(tally.lost, 0);
        QCOMPARE(tally.duplicated, 0);
        QVERIFY(!_b->shot(_display, QStringLiteral("delivery_answer_lost_b")).isNull());
    }

    // Brian's WebSocket is cut (and refused) while alice sends 50 texts:
    // back on line, his list asks once for what came after its highest seq
    // and holds all 50 once, in order.
    void receiverCatchesUpAfterAReconnect() {
        QStringList typed;
        for (int i = 1; i <= 50; ++i) typed << QStringLiteral("catch up %1").arg(i, 2, 10, QLatin1Char('0'));
        qint64 highestSeq = 0;
        for (const StoredRow &r : storedRows(_b->home.path(), _chat)) highestSeq = std::max(highestSeq, r.seq);
        QVERIFY(highestSeq > 0);
        const qsizetype before = serverTexts(_server, _alice.id, _brian.id).size();
        const qsizetype syncsBefore = _server.requestCount(QStringLiteral("/message/sync"));
        const qsizetype bOutputBefore = _b->app.output().size();
        _server.setHandshake(testserver::TestServer::Handshake::Refuse, 503);
        _server.closeSockets(_brian.id, 1001);
        QVERIFY(testserver::TestServer::waitUntil([&] { return _server.socketCount(_brian.id) == 0; }, 10000));
        for (const QString &text : typed) send(*_a, _display, text);
        _sentByAlice << typed;
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, _alice.id, _brian.id).size() >= before + typed.size(); }, 60000));
        QCOMPARE(_server.socketCount(_brian.id), 0); // nothing reached him on the way
        _server.setHandshake(testserver::TestServer::Handshake::Accept);

        QVERIFY2(testserver::TestServer::waitUntil([&] { return bHoldsAll(typed); }, 90000), qPrintable(_b->app.output()));
        QTest::qWait(500); // a late second sync or copy would show now
        const QString syncLine = QStringLiteral("[Message] Delta sync: chatId=%1, lastSeq=").arg(_chat);
        const QString since = _b->app.output().mid(bOutputBefore);
        QCOMPARE(since.count(syncLine), 1);
        QVERIFY2(since.contains(syncLine + QString::number(highestSeq)), qPrintable(since));
        QCOMPARE(_server.requestCount(QStringLiteral("/message/sync")) - syncsBefore, 1);

        const QList<StoredRow> theirs = storedRows(_b->home.path(), _chat);
        const Tally tally = Tally::of(typed, [&](const QString &t) { return countContent(theirs, t); });
        tally.print(QStringLiteral("reconnect"));
        QCOMPARE(tally.lost, 0);
        QCOMPARE(tally.duplicated, 0);
        QStringList order;
        for (const StoredRow &r : theirs)
            if (typed.contains(r.content)) order << r.content;
        QCOMPARE(order, typed);
        QVERIFY(!_b->shot(_display, QStringLiteral("delivery_reconnect_b")).isNull());
    }

    // The server is gone while alice sends 20 texts; her process is killed;
    // the server comes back and so does she: all 20 reach brian once each,
    // in the order typed, and her list holds them sent.
    void outageAndKilledSender() {
        QStringList typed;
        for (int i = 1; i <= 20; ++i) typed << QStringLiteral("outage %1").arg(i, 2, 10, QLatin1Char('0'));
        const qsizetype before = serverTexts(_server, _alice.id, _brian.id).size();
        _server.stop();
        for (const QString &text : typed) send(*_a, _display, text);
        _sentByAlice << typed;
        // Every send failed and waits in the kept queue before the kill.
        QVERIFY2(testserver::TestServer::waitUntil([&] { return queuedIds().size() == typed.size(); }, 30000),
                 qPrintable(QString::number(queuedIds().size())));
        QVERIFY(!_a->shot(_display, QStringLiteral("delivery_outage_a_failed")).isNull());
        _a->app.kill();
        QVERIFY(!_a->app.output().contains(QStringLiteral("[OfflineQueue] Dropped queued message")));

        QElapsedTimer sinceRestart;
        sinceRestart.start();
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        const qsizetype aMark = requestMark();
        QVERIFY(_a->app.start());
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, _alice.id, _brian.id).size() >= before + typed.size(); }, 90000));
        const qint64 restartToDelivery = sinceRestart.elapsed();

        // On the server: each once, alice's, in the order typed.
        QTest::qWait(500); // a late copy would show now
        const auto texts = serverTexts(_server, _alice.id, _brian.id);
        QCOMPARE(texts.size(), before + typed.size());
        for (qsizetype i = 0; i < typed.size(); ++i) QCOMPARE(texts.at(before + i), qMakePair(_alice.id, typed.at(i)));

        // Brian's list, back from its reconnect, holds each once, in order.
        QVERIFY2(testserver::TestServer::waitUntil([&] { return bHoldsAll(typed); }, 60000), qPrintable(_b->app.output()));
        const QList<StoredRow> theirs = storedRows(_b->home.path(), _chat);
        const Tally tally = Tally::of(typed, [&](const QString &t) { return countContent(theirs, t); });
        tally.print(QStringLiteral("outage"));
        qInfo().noquote() << QStringLiteral("figure outage_restart_to_last_delivery %1 ms").arg(restartToDelivery);
        QCOMPARE(tally.lost, 0);
        QCOMPARE(tally.duplicated, 0);
        QStringList order;
        for (const StoredRow &r : theirs)
            if (typed.contains(r.content)) order << r.content;
        QCOMPARE(order, typed);

        // Alice's list: every one sent under the server's id, none spinning or failed.
        QVERIFY2(testserver::TestServer::waitUntil([&] { return aHoldsSent(typed); }, 30000), qPrintable(_a->app.output()));
        QVERIFY(queuedIds().isEmpty() || testserver::TestServer::waitUntil([&] { return queuedIds().isEmpty(); }, 10000));
        QVERIFY(findOwnWindow(*_a, _display));
        QVERIFY(openTheChat(*_a, aMark));
        QVERIFY(!_a->shot(_display, QStringLiteral("delivery_outage_a_sent")).isNull());
        QVERIFY(!_b->shot(_display, QStringLiteral("delivery_outage_b")).isNull());
    }

    // Alice's process is killed while it writes 1,000 pushed messages into
    // its local store: it starts again, its store opens, its conversation
    // shows the chat, and every text it sent before keeps its one sent record.
    void killedWhileWritingPushes() {
        QVERIFY(aHoldsSent(_sentByAlice));
        QStringList pushed;
        for (int i = 1; i <= 1000; ++i) pushed << QStringLiteral("pushed %1").arg(i, 4, 10, QLatin1Char('0'));
        const auto storedPushes = [&] {
            const QList<StoredRow> rows = storedRows(_a->home.path(), _chat);
            return std::count_if(rows.begin(), rows.end(), [](const StoredRow &r) { return r.content.startsWith(QStringLiteral("pushed ")); });
        };
        for (const QString &text : pushed) _server.addMessage(_chat, _brian.id, text, true);
        // Killed once the writing began and before it ended.
        QVERIFY(testserver::TestServer::waitUntil([&] { return storedPushes() > 0; }, 30000));
        const qsizetype writtenAtKill = storedPushes();
        _a->app.kill();
        qInfo().noquote() << QStringLiteral("figure crash_pushes_stored_at_kill %1 messages").arg(writtenAtKill);

        const qsizetype outputBefore = _a->app.output().size();
        const qsizetype aMark = requestMark();
        QVERIFY(_a->app.start());
        QVERIFY2(testserver::TestServer::waitUntil(
                     [&] { return _a->app.output().mid(outputBefore).contains(QStringLiteral("[App] First frame of /home")); },
                     30000),
                 qPrintable(_a->app.output().mid(outputBefore)));
        QVERIFY(findOwnWindow(*_a, _display));
        QVERIFY(openTheChat(*_a, aMark));
        // The open conversation loads the newest page of the chat.
        QVERIFY(testserver::TestServer::waitUntil([&] {
            const QList<StoredRow> rows = storedRows(_a->home.path(), _chat);
            return countContent(rows, pushed.last()) == 1;
        }, 30000));
        QVERIFY(!_a->shot(_display, QStringLiteral("delivery_crash_a")).isNull());

        const QList<StoredRow> rows = storedRows(_a->home.path(), _chat);
        const Tally mine = Tally::of(_sentByAlice, [&](const QString &t) { return countContent(rows, t); });
        mine.print(QStringLiteral("crash_sent_before"));
        QCOMPARE(mine.lost, 0);
        QCOMPARE(mine.duplicated, 0);
        QVERIFY(aHoldsSent(_sentByAlice));
        for (const QString &text : pushed) QVERIFY2(countContent(rows, text) <= 1, qPrintable(text));
        // The store itself survived: nothing was moved aside as unreadable.
        QDirIterator broken(_a->home.path(), {QStringLiteral("lirune.db.broken-*")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!broken.hasNext());
    }

    // Alice's process is killed while her send waits for the server's
    // answer: either the server already stored it and is slow to answer, or
    // it has not taken it yet. She starts again: the text reaches brian
    // once, the server keeps one copy, and her list holds it sent.
    void killedWhileTheSendIsOnItsWay_data() {
        QTest::addColumn<bool>("storedFirst");
        QTest::addColumn<QString>("figure");
        QTest::newRow("stored, answer slow") << true << QStringLiteral("in_flight_stored");
        QTest::newRow("not yet stored") << false << QStringLiteral("in_flight_not_stored");
    }
    void killedWhileTheSendIsOnItsWay() {
        QFETCH(bool, storedFirst);
        QFETCH(QString, figure);
        const QString text = QStringLiteral("on its way when killed, ") + figure;
        const auto sendsOf = [&] {
            int n = 0;
            for (const auto &req : _server.requests(QStringLiteral("/message/send")))
                if (req.body.contains(text.toUtf8())) ++n;
            return n;
        };
        if (storedFirst) _server.delayNext("POST", QStringLiteral("/message/send"), 120000);
        else _server.hangNext("POST", QStringLiteral("/message/send"));
        send(*_a, _display, text);
        _sentByAlice << text;
        QVERIFY2(testserver::TestServer::waitUntil([&] { return sendsOf() == 1; }, 30000), qPrintable(_a->app.output()));
        _a->app.kill();
        QCOMPARE(serverCopies(text).size(), storedFirst ? 1 : 0);
        // What the killed process left for its next start.
        QCOMPARE(queuedIds().size(), 1);

        const qsizetype outputBefore = _a->app.output().size();
        const qsizetype aMark = requestMark();
        QVERIFY(_a->app.start());
        const bool settled = testserver::TestServer::waitUntil([&] { return aHoldsSent({text}); }, 60000);
        if (!settled) qWarning().noquote() << _a->app.output().mid(outputBefore); // what the restarted process said
        QVERIFY2(settled, qPrintable(QStringLiteral("%1 send(s) of it, %2 server copies").arg(sendsOf()).arg(serverCopies(text).size())));
        QVERIFY(testserver::TestServer::waitUntil([&] { return bHoldsAll({text}); }, 30000));
        QTest::qWait(500); // a late copy would show now
        QCOMPARE(serverCopies(text).size(), 1);
        QVERIFY(sendsOf() >= 2); // sent again after the restart
        QVERIFY(queuedIds().isEmpty() || testserver::TestServer::waitUntil([&] { return queuedIds().isEmpty(); }, 10000));

        const QList<StoredRow> theirs = storedRows(_b->home.path(), _chat);
        const Tally tally = Tally::of({text}, [&](const QString &t) { return countContent(theirs, t); });
        tally.print(figure);
        QCOMPARE(tally.lost, 0);
        QCOMPARE(tally.duplicated, 0);

        QVERIFY(findOwnWindow(*_a, _display));
        QVERIFY(openTheChat(*_a, aMark));
        QVERIFY(aHoldsSent({text}));
        QVERIFY(!_a->shot(_display, QStringLiteral("delivery_") + figure + QStringLiteral("_a")).isNull());
        QVERIFY(!_b->shot(_display, QStringLiteral("delivery_") + figure + QStringLiteral("_b")).isNull());
    }

    // A flaky network: every third send request breaks off, half of them
    // before the server saw it, half after it stored the message. Alice
    // sends two texts at a time, the second as soon as the composer takes
    // it after the first, 100 in all: the
    // server keeps each once, brian's list holds each once, and hers holds
    // each sent under the server's id.
    void flakyNetworkDeliversEachOnce() {
        QStringList typed;
        for (int i = 1; i <= 100; ++i) typed << QStringLiteral("flaky %1").arg(i, 3, 10, QLatin1Char('0'));
        int sends = 0;
        const auto breaker = connect(&_server, &testserver::TestServer::requestReceived, this, [&](const QString &path) {
            if (path != testserver::fullPath(QStringLiteral("/message/send"))) return;
            ++sends;
            if (sends % 3 != 2) return; // the next one breaks
            if ((sends / 3) % 2 == 0) _server.dropNext("POST", QStringLiteral("/message/send"));
            else _server.dropAnswerNext("POST", QStringLiteral("/message/send"));
        });
        QElapsedTimer sinceLastSend;
        sinceLastSend.start();
        for (qsizetype i = 0; i < typed.size(); i += 2) {
            _a->focusAndClick(_display, kComposerField);
            for (const QString &text : {typed.at(i), typed.at(i + 1)})
                QVERIFY2(typeAndSend(text, sinceLastSend), qPrintable(text));
        }
        _sentByAlice << typed;
        const bool settled = testserver::TestServer::waitUntil([&] { return aHoldsSent(typed); }, 120000);
        disconnect(breaker);
        _server.clearScripts();
        if (!settled) {
            // Where each text stands: its copies on the server and its row in alice's list.
            const QList<StoredRow> mine = storedRows(_a->home.path(), _chat);
            QStringList unsettled;
            for (const QString &text : typed) {
                const auto row = std::find_if(mine.begin(), mine.end(), [&](const StoredRow &r) { return r.content == text; });
                const qsizetype copies = serverCopies(text).size();
                if (copies != 1 || row == mine.end() || !storedAsSent(row->status))
                    unsettled << QStringLiteral("%1: %2 on the server, status %3")
                                     .arg(text)
                                     .arg(copies)
                                     .arg(row == mine.end() ? -1 : row->status);
            }
            // Rows of texts that were never typed: keystrokes lost or run together.
            for (const StoredRow &r : mine)
                if (r.content.startsWith(QStringLiteral("flaky")) && !typed.contains(r.content))
                    unsettled << QStringLiteral("not typed: \"%1\", status %2").arg(r.content).arg(r.status);
            qWarning().noquote() << unsettled.join(QLatin1Char('\n')) << "\nqueued:" << queuedIds().size();
        }
        QVERIFY2(settled, qPrintable(_a->app.output().right(4000)));
        QVERIFY2(sends > typed.size(), qPrintable(QString::number(sends))); // breaks happened and were made good
        QVERIFY(queuedIds().isEmpty() || testserver::TestServer::waitUntil([&] { return queuedIds().isEmpty(); }, 10000));

        QVERIFY2(testserver::TestServer::waitUntil([&] { return bHoldsAll(typed); }, 60000), qPrintable(_b->app.output()));
        QTest::qWait(500); // a late copy would show now
        for (const QString &text : typed) QVERIFY2(serverCopies(text).size() == 1, qPrintable(text));
        const QList<StoredRow> theirs = storedRows(_b->home.path(), _chat);
        const Tally tally = Tally::of(typed, [&](const QString &t) { return countContent(theirs, t); });
        tally.print(QStringLiteral("flaky"));
        qInfo().noquote() << QStringLiteral("figure flaky_send_requests %1 requests").arg(sends);
        QCOMPARE(tally.lost, 0);
        QCOMPARE(tally.duplicated, 0);
        QVERIFY(!_a->shot(_display, QStringLiteral("delivery_flaky_a")).isNull());
        QVERIFY(!_b->shot(_display, QStringLiteral("delivery_flaky_b")).isNull());
    }
};

LIRUNE_TEST_MAIN(DeliveryE2eTest)
#include "delivery_e2e_test.moc"
