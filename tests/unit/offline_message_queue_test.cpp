#include "core/services/offline_message_queue.h"
#include "core/services/storage/preferences.h"
#include "fake_platform.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using platform::ConnectivityKind;

namespace {

OfflineMessage text(const QString &id, const QString &owner = QStringLiteral("me")) {
    OfflineMessage m;
    m.id = id;
    m.chatId = QStringLiteral("chat-1");
    m.content = QStringLiteral("hello ") + id;
    m.createdAt = Timestamp::fromMicros(1767225600123456);
    m.ownerId = owner;
    return m;
}

// A sender that answers from a script of codes and records what it sent.
struct ScriptedSender {
    QList<qint64> codes; // consumed front to back; empty: 0
    QStringList sent;
    OfflineMessageQueue::Sender fn() {
        return [this](const OfflineMessage &m) -> QCoro::Task<ApiResponse<Json>> {
            sent.append(m.id);
            const qint64 code = codes.isEmpty() ? 0 : codes.takeFirst();
            Json data = Json::object();
            data["msg_id"] = "server-" + m.id.toStdString();
            co_return ApiResponse<Json>(code, code == 0 ? QString() : QStringLiteral("x"),
                                        code == 0 ? std::optional<Json>(data) : std::nullopt);
        };
    }
};

} // namespace

class OfflineMessageQueueTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FakePlatform> _platform;
    QString _owner = QStringLiteral("me");
    OfflineMessageQueue &queue() { return OfflineMessageQueue::instance(); }

    void restart() {
        OfflineMessageQueue::resetForTests();
        queue().setOwnerSource([this] { return _owner; });
    }

private Q_SLOTS:
    void init() {
        _platform = std::make_unique<test::FakePlatform>();
        Preferences::instance().clear();
        _owner = QStringLiteral("me");
        restart();
        test::clearLog();
    }
    void cleanup() {
        OfflineMessageQueue::resetForTests();
        _platform.reset();
    }

    void emptyStoreLoadsNothing() {
        QCoro::waitFor(queue().initialize());
        QVERIFY(queue().entries().isEmpty());
        QVERIFY(test::logContains(QStringLiteral("[OfflineQueue] Loaded 0 messages from storage")));
        QVERIFY(test::logContains(QStringLiteral("[OfflineQueue] Initial network status: online")));
    }

    void unreadableEntriesAreSkipped() {
        Json badType = text(QStringLiteral("a")).toJson();
        badType["type"] = 5;
        Json noId = text(QStringLiteral("b")).toJson();
        noId.erase("id");
        Preferences::instance().setStringList(QString::fromLatin1(OfflineMessageQueue::kStorageKey),
                                              {QStringLiteral("not json"), toJsonText(badType), toJsonText(noId),
                                               QStringLiteral("[]"), toJsonText(text(QStringLiteral("ok")).toJson())});
        _platform->connectivity->kinds = {ConnectivityKind::none};
        QCoro::waitFor(queue().initialize());
        QCOMPARE(queue().entries().size(), 1);
        QCOMPARE(queue().entries().first().id, QStringLiteral("ok"));
    }

    void entryRoundTripsEveryField() {
        OfflineMessage m = text(QStringLiteral("x"));
        m.type = OfflineMessageType::voice;
        m.localPath = QStringLiteral("/tmp/v.m4a");
        m.width = 640;
        m.height = 480;
        m.duration = 3200;
        m.fileName = QStringLiteral("v.m4a");
        m.retryCount = 2;
        m.replyTo = OfflineReply{QStringLiteral("srv-9"), QStringLiteral("Brian"), QStringLiteral("出发前再确认一下")};
        const Json j = m.toJson();
        QStringList keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys << fromStd(it.key());
        QCOMPARE(keys, (QStringList{"id", "chatId", "type", "content", "localPath", "width", "height", "duration",
                                    "fileName", "createdAt", "retryCount", "ownerId", "replyTo"}));
        const OfflineMessage back = OfflineMessage::fromJson(j);
        QCOMPARE(back.toJson(), j);
        QVERIFY(back.replyTo == m.replyTo);
        // A quote that cannot be read is left out; the entry itself stays usable.
        for (const Json &bad : {Json("srv-9"), Json{{"senderName", "Brian"}}, Json{{"msgId", 9}}}) {
            Json broken = j;
            broken["replyTo"] = bad;
            const OfflineMessage read = OfflineMessage::fromJson(broken);
            QVERIFY(!read.replyTo);
            QCOMPARE(read.content, m.content);
        }
        // Nulls are written, not left out.
        const Json bare = text(QStringLiteral("y"), QString()).toJson();
        QVERIFY(bare.contains("localPath") && bare["localPath"].is_null());
        QVERIFY(!bare.contains("ownerId"));
    }

    void connectivityDrivesTheFlag() {
        ScriptedSender sender;
        queue().setSender(sender.fn());
        _platform->connectivity->kinds = {ConnectivityKind::none};
        QCoro::waitFor(queue().initialize());
        QVERIFY(!queue().isOnline());
        QVERIFY(test::logContains(QStringLiteral("[OfflineQueue] Initial network status: offline")));
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("m1"))));
        QVERIFY(sender.sent.isEmpty()); // offline: nothing is sent
        _platform->connectivity->set({ConnectivityKind::wifi});
        QVERIFY(queue().isOnline());
        QVERIFY(test::logContains(QStringLiteral("[OfflineQueue] Network changed: online")));
        QTRY_COMPARE(sender.sent, QStringList{QStringLiteral("m1")});
        QVERIFY(queue().entries().isEmpty());
        // Wi-Fi to wired while online starts nothing: an own entry that failed
        // for a passing reason waits in the queue and is not tried again.
        sender.sent.clear();
        sender.codes = {-1};
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("m2"))));
        QCOMPARE(sender.sent, QStringList{QStringLiteral("m2")}); // tried once at once, kept
        QCOMPARE(queue().entries().size(), 1);
        _platform->connectivity->set({ConnectivityKind::ethernet});
        QCoreApplication::processEvents();
        QVERIFY(queue().isOnline());
        QCOMPARE(sender.sent, QStringList{QStringLiteral("m2")});
        QCOMPARE(queue().entries().size(), 1);
        // Only a return from offline tries it again.
        _platform->connectivity->set({ConnectivityKind::none});
        _platform->connectivity->set({ConnectivityKind::ethernet});
        QTRY_COMPARE(sender.sent, (QStringList{QStringLiteral("m2"), QStringLiteral("m2")}));
        QVERIFY(queue().entries().isEmpty());
    }

    // Draining sends the signed-in user's entries in order with their ids;
    // code 0 and refusals leave the queue, a server error keeps the entry and
    // counts a try, a try without an answer keeps it for free.
    void drainOutcomes_data() {
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<qint64>("retryOfFirstLeft");
        QTest::newRow("all sent") << QList<qint64>{0, 0} << QStringList{"a", "b"} << QStringList{} << qint64(-1);
        QTest::newRow("refused, then sent") << QList<qint64>{403, 0} << QStringList{"a", "b"} << QStringList{} << qint64(-1);
        QTest::newRow("no answer keeps order, costs no try") << QList<qint64>{-1} << QStringList{"a"} << QStringList{"a", "b"} << qint64(0);
        QTest::newRow("server busy keeps it") << QList<qint64>{503} << QStringList{"a"} << QStringList{"a", "b"} << qint64(1);
    }
    void drainOutcomes() {
        QFETCH(QList<qint64>, codes);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, left);
        QFETCH(qint64, retryOfFirstLeft);
        _platform->connectivity->kinds = {ConnectivityKind::none};
        QCoro::waitFor(queue().initialize());
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("a"))));
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("b"))));
        ScriptedSender sender;
        sender.codes = codes;
        queue().setSender(sender.fn());
        QList<QPair<QString, OfflineOutcome>> settled;
        auto sub = queue().onSettled([&](OfflineMessage m, OfflineOutcome o, Json) { settled.append({m.id, o}); });
        _platform->connectivity->set({ConnectivityKind::wifi});
        QTRY_COMPARE(sender.sent, sent);
        QStringList remaining;
        for (const auto &m : queue().entries()) remaining << m.id;
        QCOMPARE(remaining, left);
        if (retryOfFirstLeft >= 0) QCOMPARE(queue().entries().first().retryCount, retryOfFirstLeft);
        // What left the queue was reported, sent or failed.
        QCOMPARE(settled.size(), sent.size() - (left.isEmpty() ? 0 : 1));
    }

    void droppedAfterFiveAnsweredTries_data() {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("server error") << qint64(503) << true;
        QTest::newRow("no answer") << qint64(-1) << false;
    }
    // Five tries the server answered with an error give the entry up; tries
    // that got no answer at all never do.
    void droppedAfterFiveAnsweredTries() {
        QFETCH(qint64, code);
        QFETCH(bool, dropped);
        QCoro::waitFor(queue().initialize());
        ScriptedSender sender;
        const int tries = OfflineMessageQueue::kMaxTries + 2;
        sender.codes = QList<qint64>(tries, code);
        queue().setSender(sender.fn());
        QList<OfflineOutcome> outcomes;
        auto sub = queue().onSettled([&](OfflineMessage, OfflineOutcome o, Json) { outcomes.append(o); });
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("a")))); // try 1
        for (int i = 1; i < tries; ++i) {
            QTRY_COMPARE(sender.sent.size(), dropped ? std::min(i, int(OfflineMessageQueue::kMaxTries)) : i);
            queue().processQueue();
        }
        QCoreApplication::processEvents();
        if (dropped) {
            QTRY_COMPARE(sender.sent.size(), int(OfflineMessageQueue::kMaxTries));
            QTRY_VERIFY(queue().entries().isEmpty());
            QCOMPARE(outcomes, QList<OfflineOutcome>{OfflineOutcome::failed});
            return;
        }
        QTRY_COMPARE(sender.sent.size(), tries);
        QCOMPARE(queue().entries().size(), 1);
        QCOMPARE(queue().entries().first().retryCount, qint64(0));
        QVERIFY(outcomes.isEmpty());
        queue().processQueue(); // the server answers again
        QTRY_COMPARE(outcomes, QList<OfflineOutcome>{OfflineOutcome::sent});
    }

    // While the server is out of reach, every new send must not spend a try
    // of the entry that already waits: more sends than there are tries lose
    // nothing, and the next occasion sends them all in order.
    void newEntriesWaitBehindAKeptOne() {
        QCoro::waitFor(queue().initialize());
        ScriptedSender sender;
        sender.codes = QList<qint64>(OfflineMessageQueue::kMaxTries + 3, -1); // out of reach throughout
        queue().setSender(sender.fn());
        QList<QPair<QString, OfflineOutcome>> settled;
        auto sub = queue().onSettled([&](OfflineMessage m, OfflineOutcome o, Json) { settled.append({m.id, o}); });
        QStringList typed;
        for (int i = 0; i < OfflineMessageQueue::kMaxTries + 3; ++i) {
            typed << QStringLiteral("m%1").arg(i);
            QCoro::waitFor(queue().enqueue(text(typed.last())));
            QCoreApplication::processEvents();
        }
        QCOMPARE(sender.sent, QStringList{QStringLiteral("m0")}); // tried once when it came, then kept
        QVERIFY(settled.isEmpty());
        QStringList waiting;
        for (const auto &m : queue().entries()) waiting << m.id;
        QCOMPARE(waiting, typed);
        QCOMPARE(queue().entries().first().retryCount, qint64(0)); // no answer: no try spent
        // The server is back: the next occasion delivers every one, in order.
        sender.sent.clear();
        sender.codes.clear();
        queue().processQueue();
        QTRY_COMPARE(sender.sent, typed);
        QVERIFY(queue().entries().isEmpty());
        QCOMPARE(settled.size(), typed.size());
        for (const auto &s : settled) QCOMPARE(s.second, OfflineOutcome::sent);
    }

    // An entry that comes while a drain is under way goes out in the same
    // drain when everything ahead of it went through.
    void entryDuringADrainGoesOut() {
        QCoro::waitFor(queue().initialize());
        QStringList sent;
        bool added = false;
        queue().setSender([&](const OfflineMessage &m) -> QCoro::Task<ApiResponse<Json>> {
            sent.append(m.id);
            if (!added) {
                added = true;
                QCoro::waitFor(queue().enqueue(text(QStringLiteral("b"))));
            }
            Json data = Json::object();
            data["msg_id"] = "server-" + m.id.toStdString();
            co_return ApiResponse<Json>(0, QString(), data);
        });
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("a"))));
        QTRY_COMPARE(sent, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(queue().entries().isEmpty());
    }

    void otherAccountsEntriesAreNeverSent() {
        _platform->connectivity->kinds = {ConnectivityKind::none};
        QCoro::waitFor(queue().initialize());
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("theirs"), QStringLiteral("previous-user"))));
        _owner.clear(); // nobody signed in: enqueue stamps no owner, nothing is sent
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("legacy"), QString())));
        ScriptedSender sender;
        queue().setSender(sender.fn());
        _platform->connectivity->set({ConnectivityKind::wifi});
        QTest::qWait(20);
        QVERIFY(sender.sent.isEmpty());
        _owner = QStringLiteral("me");
        queue().processQueue();
        QTest::qWait(20);
        QVERIFY(sender.sent.isEmpty());
        QCOMPARE(queue().entries().size(), 2);
    }

    void queueSurvivesRestart() {
        _platform->connectivity->kinds = {ConnectivityKind::none};
        QCoro::waitFor(queue().initialize());
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("a"))));
        QCoro::waitFor(queue().enqueue(text(QStringLiteral("b"))));
        restart();
        ScriptedSender sender;
        queue().setSender(sender.fn());
        _platform->connectivity->kinds = {ConnectivityKind::wifi};
        QCoro::waitFor(queue().initialize()); // online with a non-empty queue: drains
        QTRY_COMPARE(sender.sent, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
};

LIRUNE_TEST_MAIN(OfflineMessageQueueTest)
#include "offline_message_queue_test.moc"
