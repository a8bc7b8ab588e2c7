// The call engine against a real media server: two engines in one process
// join one room through Janus on loopback and hear and see each other; mute,
// camera off, leaving, token renewal and refusals reach the other side and
// the join's answer as the call service expects.
#include "call_rig.h"
#include "core/platform/platform_registry.h"
#include "core/platform/rtc_engine.h"
#include "register_plugins.h"
#include "gst_rtc_engine.h"
#include "janus_session.h"
#include "rtc_media_rig.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cmath>
#include <memory>

using namespace lirune;
using namespace lirune::test;
using platform::RtcConnectionState;
using platform::RtcRemoteVideoState;
using platform::RtcResult;
using rtc::GstRtcEngine;

class RtcEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    // Where the media server may be: plain ws only on loopback, and none at
    // all fails the join with the engine's "not initialised" code.
    void mediaServerAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("none") << QString();
        QTest::newRow("plain ws to another host") << QStringLiteral("ws://192.0.2.1:8188");
        QTest::newRow("plain ws to a name") << QStringLiteral("ws://media.example:8188");
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8188");
    }
    void mediaServerAddress() {
        QFETCH(QString, url);
        GstRtcEngine engine;
        platform::RtcEngineContext context;
        context.appId = QStringLiteral("a");
        context.mediaServerUrl = url;
        QVERIFY(wait(engine.initialize(context)).ok());
        const RtcResult joined = wait(engine.joinChannel(QStringLiteral("t"), QStringLiteral("room"), 0, {}));
        QCOMPARE(joined.code, -7);
        QVERIFY(!engine.hasPipelines());
    }

    // Initialising opens no device and joins nothing; the engine stays usable
    // after a leave without a join (a declined call) and after a release
    // refuses everything.
    void initialiseOpensNothing() {
        GstRtcEngine engine;
        QVERIFY(wait(engine.initialize({})).ok());
        QVERIFY(wait(engine.enableAudio()).ok());
        QVERIFY(!engine.hasPipelines());
        QVERIFY(wait(engine.leaveChannel()).ok());
        QVERIFY(wait(engine.release()).ok());
        QCOMPARE(wait(engine.enableAudio()).code, -7);
    }

    // The session's signalling against a scripted server: the plug-in's
    // event may come before the acknowledgement of its request; every
    // request carries the current token, and a new token carries every
    // later one; a closed connection is reported as lost.
    void janusSignalling() {
        QWebSocketServer server(QStringLiteral("janus"), QWebSocketServer::NonSecureMode);
        server.setSupportedSubprotocols({QStringLiteral("janus-protocol")});
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QJsonObject> seen;
        QPointer<QWebSocket> peer;
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            peer->setParent(&server);
            connect(peer, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
                const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
                seen << m;
                const QString kind = m.value(QStringLiteral("janus")).toString();
                const QJsonValue tx = m.value(QStringLiteral("transaction"));
                auto send = [&](QJsonObject o) {
                    o.insert(QStringLiteral("transaction"), tx);
                    peer->sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
                };
                if (kind == QLatin1String("create") || kind == QLatin1String("attach")) {
                    send({{QStringLiteral("janus"), QStringLiteral("success")},
                          {QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), kind == QLatin1String("create") ? 11 : 22}}}});
                } else if (kind == QLatin1String("message")) {
                    send({{QStringLiteral("janus"), QStringLiteral("event")},
                          {QStringLiteral("sender"), 22},
                          {QStringLiteral("plugindata"),
                           QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("videoroom"), QStringLiteral("joined")},
                                                                           {QStringLiteral("id"), QStringLiteral("7")}}}}}});
                    send({{QStringLiteral("janus"), QStringLiteral("ack")}});
                } else {
                    send({{QStringLiteral("janus"), QStringLiteral("ack")}});
                }
            });
        });
        rtc::JanusSession session;
        QString lost;
        session.onLost = [&](const QString &why) { lost = why; };
        session.setToken(QStringLiteral("first"));
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort()));
        QVERIFY(wait(session.open(url)).ok);
        const qint64 handle = wait(session.attachVideoRoom());
        QCOMPARE(handle, qint64(22));
        const rtc::JanusReply joined = wait(session.message(handle, QJsonObject{{QStringLiteral("request"), QStringLiteral("join")}}));
        QVERIFY(joined.ok);
        QCOMPARE(joined.pluginData().value(QStringLiteral("id")).toString(), QStringLiteral("7"));
        session.setToken(QStringLiteral("second"));
        session.trickleCompleted(handle);
        QVERIFY(wait(session.message(handle, QJsonObject{{QStringLiteral("request"), QStringLiteral("configure")}})).ok);
        QVERIFY(waitFor([&] { return seen.size() == 5; }));
        const QStringList tokens{QStringLiteral("first"), QStringLiteral("first"), QStringLiteral("first"),
                                 QStringLiteral("second"), QStringLiteral("second")};
        for (int i = 0; i < seen.size(); ++i) QCOMPARE(seen[i].value(QStringLiteral("token")).toString(), tokens[i]);
        QCOMPARE(seen[3].value(QStringLiteral("session_id")).toInteger(), qint64(11));
        peer->close();
        QVERIFY(waitFor([&] { return !lost.isEmpty(); }));
        QVERIFY(!session.isOpen());
    }

    // A whole call between two engines: each hears and sees the other, on
    // loopback only; mute, camera off and leaving reach the other side.
    void twoEnginesCall() {
        MediaRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.media.errorString()));
        const QString room = rig.newRoom({QStringLiteral("tok-a"), QStringLiteral("tok-b")});
        QVERIFY(!room.isEmpty());
        ProbeSide a(440, 0xff2050c0), b(880, 0xff20c050);
        QVERIFY(a.init(rig.wsUrl()));
        QVERIFY(b.init(rig.wsUrl()));
        const RtcResult aJoined = wait(a.engine->joinChannel(QStringLiteral("tok-a"), room, 0, videoOptions()));
        QVERIFY2(aJoined.ok(), qPrintable(aJoined.message));
        QVERIFY(waitFor([&] { return a.joinSuccess; }));
        const RtcResult bJoined = wait(b.engine->joinChannel(QStringLiteral("tok-b"), room, 0, videoOptions()));
        QVERIFY2(bJoined.ok(), qPrintable(bJoined.message));

        // Each hears of the other under the uid the other has, then hears
        // the other's tone and sees its pattern.
        QVERIFY(waitFor([&] { return a.joined.size() == 1 && b.joined.size() == 1; }));
        QCOMPARE(a.joined.first(), b.engine->localUid());
        QCOMPARE(b.joined.first(), a.engine->localUid());
        QVERIFY(a.joined.first() > 0 && b.joined.first() > 0);
        QVERIFY(waitFor([&] { return a.hears(880) && b.hears(440); }, 8000));
        QVERIFY(waitFor([&] { return a.videoState() == RtcRemoteVideoState::decoding &&
                                     b.videoState() == RtcRemoteVideoState::decoding; }));
        QVERIFY(waitFor([&] { return a.connection.contains(RtcConnectionState::connected); }));
        std::unique_ptr<QWidget> bView(b.engine->createRemoteView(b.joined.first(), room));
        bView->resize(320, 240);
        QVERIFY(waitFor([&] { return closeTo(averageColour(bView.get()), QColor(0x20, 0x50, 0xc0)); }));
        saveViewShot(bView.get(), QStringLiteral("rtc_remote_view"));
        std::unique_ptr<QWidget> aLocal(a.engine->createLocalView());
        aLocal->resize(180, 135);
        QVERIFY(waitFor([&] { return closeTo(averageColour(aLocal.get()), QColor(0x20, 0x50, 0xc0)); }));

        // Every candidate either side saw, its own and the server's, was on
        // loopback.
        for (const ProbeSide *side : {&a, &b}) {
            QVERIFY(!side->candidates.isEmpty());
            for (const QString &c : side->candidates) QVERIFY2(c.contains(QLatin1String(" 127.")), qPrintable(c));
        }

        // A mutes: B hears nothing; A unmutes: the tone is back.
        QVERIFY(wait(a.engine->muteLocalAudioStream(true)).ok());
        QVERIFY(waitFor([&] { return b.silent(); }, 2000));
        QVERIFY(wait(a.engine->muteLocalAudioStream(false)).ok());
        QVERIFY(waitFor([&] { return b.hears(440); }, 3000));

        // A turns the camera off: B's video of A stops; on again: it decodes.
        QVERIFY(wait(a.engine->muteLocalVideoStream(true)).ok());
        QVERIFY(waitFor([&] { return b.videoState() == RtcRemoteVideoState::stopped; }, 3000));
        QVERIFY(wait(a.engine->muteLocalVideoStream(false)).ok());
        QVERIFY(waitFor([&] { return b.videoState() == RtcRemoteVideoState::decoding; }, 4000));

        // A leaves: B hears of it, and A's pipelines are gone. The room closed
        // at the call's end is no error.
        QVERIFY(wait(a.engine->leaveChannel()).ok());
        QVERIFY(!a.engine->hasPipelines());
        QVERIFY(waitFor([&] { return b.offline.size() == 1; }, 5000));
        QCOMPARE(b.offline.first(), b.joined.first());
        QVERIFY(rig.destroyRoom(room));
        QTest::qWait(300);
        QVERIFY(wait(b.engine->leaveChannel()).ok());
        QVERIFY(!b.engine->hasPipelines());
        QVERIFY(a.errors.isEmpty() && b.errors.isEmpty());
    }

    // A token the media server refuses fails the join with -17, an expired
    // one with 110; neither raises an error event.
    void refusedAndExpiredTokens_data() {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown to the media server") << QStringLiteral("unknown") << -17;
        QTest::newRow("not allowed in the room") << QStringLiteral("other room") << -17;
        QTest::newRow("expired and removed") << QStringLiteral("expired") << 110;
    }
    void refusedAndExpiredTokens() {
        QFETCH(QString, case_);
        QFETCH(int, code);
        MediaRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.media.errorString()));
        const QString room = rig.newRoom({QStringLiteral("tok-a")});
        QVERIFY(!room.isEmpty());
        platform::RtcChannelOptions options = videoOptions();
        QString token;
        if (case_ == QLatin1String("unknown")) {
            token = QStringLiteral("never-issued");
        } else if (case_ == QLatin1String("other room")) {
            token = QStringLiteral("tok-elsewhere");
            QVERIFY(rig.addToken(token));
        } else {
            token = QStringLiteral("tok-a");
            QVERIFY(rig.removeToken(token)); // what the backend does at expiry
            options.tokenExpiresInMs = -1; // ended before the join
        }
        ProbeSide a(440, 0xff2050c0);
        QVERIFY(a.init(rig.wsUrl()));
        QTest::qWait(5);
        const RtcResult joined = wait(a.engine->joinChannel(token, room, 0, options));
        QCOMPARE(joined.code, code);
        QVERIFY(!a.engine->hasPipelines());
        QTest::qWait(100);
        QVERIFY(a.errors.isEmpty()); // the join's answer reports it
    }

    // The token's lifetime: the engine warns 30 s before it ends (here at
    // once) and asks for a new one when it ends; a renewed token carries
    // every later request, so the call goes on after the old one is removed.
    void tokenRenewal() {
        MediaRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.media.errorString()));
        const QString room = rig.newRoom({QStringLiteral("tok-a"), QStringLiteral("tok-b")});
        ProbeSide a(440, 0xff2050c0), b(880, 0xff20c050);
        QVERIFY(a.init(rig.wsUrl()));
        QVERIFY(b.init(rig.wsUrl()));
        platform::RtcChannelOptions options = videoOptions();
        options.tokenExpiresInMs = 1500;
        QVERIFY(wait(a.engine->joinChannel(QStringLiteral("tok-a"), room, 0, options)).ok());
        QVERIFY(wait(b.engine->joinChannel(QStringLiteral("tok-b"), room, 0, videoOptions())).ok());
        QVERIFY(waitFor([&] { return a.hears(880); }, 8000));
        // However slowly the call came up, the warning comes first.
        QVERIFY(waitFor([&] { return a.requestToken == 1; }, 3000));
        QCOMPARE(a.warningsBeforeRequest, 1);

        QVERIFY(rig.addToken(QStringLiteral("tok-a2")) && rig.allow(room, QStringLiteral("tok-a2")));
        // The tone goes on through the renewal and the old token's removal.
        QElapsedTimer renewal;
        renewal.start();
        qint64 longestGap = 0;
        QVERIFY(wait(a.engine->renewToken(QStringLiteral("tok-a2"), 60'000)).ok());
        QVERIFY(rig.removeToken(QStringLiteral("tok-a")));
        while (renewal.elapsed() < 1500) {
            longestGap = std::max(longestGap, a.lastAudio.elapsed());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap))); // a break, not a late packet
        QVERIFY(waitFor([&] { return a.hears(880); }));
        // B comes back: A subscribes again, with the new token only.
        QVERIFY(wait(b.engine->leaveChannel()).ok());
        QVERIFY(waitFor([&] { return a.offline.size() == 1; }));
        QVERIFY(wait(b.engine->joinChannel(QStringLiteral("tok-b"), room, 0, videoOptions())).ok());
        QVERIFY(waitFor([&] { return a.joined.size() == 2 && a.hears(880); }, 8000));
        QVERIFY(a.errors.isEmpty());
        QCOMPARE(a.willExpire, 1);
    }

    // Someone in the room who publishes nothing (no microphone or camera
    // reached the room yet) counts as joined, and goes offline when its
    // connection to the media server goes, as when its process is killed.
    void peerWithoutMedia() {
        MediaRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.media.errorString()));
        const QString room = rig.newRoom({QStringLiteral("tok-a"), QStringLiteral("tok-quiet")});
        ProbeSide a(440, 0xff2050c0);
        QVERIFY(a.init(rig.wsUrl()));
        QVERIFY(wait(a.engine->joinChannel(QStringLiteral("tok-a"), room, 0, videoOptions())).ok());
        QVERIFY(waitFor([&] { return a.joinSuccess; }));

        auto quietClient = std::make_unique<JanusTestClient>();
        JanusTestClient &quiet = *quietClient;
        QVERIFY(quiet.open(rig.wsUrl(), QStringLiteral("janus-protocol")));
        const Json session = quiet.request(Json{{"janus", "create"}, {"token", "tok-quiet"}});
        QVERIFY(session.contains("data"));
        const auto sessionId = session["data"]["id"].get<qint64>();
        const Json handle = quiet.request(Json{{"janus", "attach"}, {"session_id", sessionId}, {"token", "tok-quiet"},
                                               {"plugin", "janus.plugin.videoroom"}});
        QVERIFY(handle.contains("data"));
        const Json joined = quiet.request(Json{{"janus", "message"}, {"session_id", sessionId},
                                               {"handle_id", handle["data"]["id"].get<qint64>()}, {"token", "tok-quiet"},
                                               {"body", {{"request", "join"}, {"ptype", "publisher"}, {"room", room.toStdString()},
                                                         {"id", "4242"}, {"token", "tok-quiet"}}}});
        QCOMPARE(JanusTestClient::pluginData(joined).value("videoroom", ""), "joined");
        QVERIFY(waitFor([&] { return a.joined == QList<int>{4242}; }));

        quietClient.reset();
        QVERIFY(waitFor([&] { return a.offline == QList<int>{4242}; }));
        QVERIFY(a.errors.isEmpty());
    }

    // A peer that sends no video (a voice call's options, or no camera):
    // its video is reported stopped, its tone still heard.
    void peerWithoutCamera() {
        MediaRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.media.errorString()));
        const QString room = rig.newRoom({QStringLiteral("tok-a"), QStringLiteral("tok-b")});
        ProbeSide a(440, 0xff2050c0), b(880, 0xff20c050);
        QVERIFY(a.init(rig.wsUrl()));
        QVERIFY(b.init(rig.wsUrl()));
        QVERIFY(wait(a.engine->joinChannel(QStringLiteral("tok-a"), room, 0, videoOptions())).ok());
        QVERIFY(wait(b.engine->joinChannel(QStringLiteral("tok-b"), room, 0, platform::RtcChannelOptions{})).ok());
        QVERIFY(waitFor([&] { return a.hears(880); }, 8000));
        QVERIFY(waitFor([&] { return a.video == QList<RtcRemoteVideoState>{RtcRemoteVideoState::stopped}; }));
    }

    // The Linux plug-ins register a factory that makes engines from the
    // module installed next to libApp.so.
    void engineFromTheModule() {
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        auto *factory = r.get<platform::RtcEngineFactory>();
        QVERIFY(factory);
        std::shared_ptr<platform::RtcEngine> engine = factory->createEngine();
        QVERIFY(engine);
        platform::RtcEngineContext context;
        context.appId = QStringLiteral("a");
        const RtcResult initialised = wait(engine->initialize(context));
        QVERIFY2(initialised.ok(), qPrintable(initialised.message));
        QVERIFY(wait(engine->release()).ok());
    }

    // Placing a call whose media server is missing or down: the call
    // service shows the engine's failure, withdraws the call on the server
    // and lets the engine go.
    void placingWithoutMediaServer_data() {
        QTest::addColumn<QString>("mediaServer");
        QTest::addColumn<QString>("text");
        QTest::newRow("none configured") << QString() << QStringLiteral("音视频引擎未初始化，请重试");
        QTest::newRow("down") << QStringLiteral("ws://127.0.0.1:9") << QStringLiteral("发起通话失败 (错误码: -1)");
    }
    void placingWithoutMediaServer() {
        QFETCH(QString, mediaServer);
        QFETCH(QString, text);
        CallRig r;
        QVERIFY(r.start());
        r.calls->dispose();
        r.calls = std::make_shared<CallService>(r.client, r.ws, [] {
            rtc::EngineSettings s;
            s.testSources = true;
            return std::make_shared<GstRtcEngine>(s);
        });
        r.settle();
        Json config{{"enabled", true}, {"app_id", "a"}};
        if (!mediaServer.isEmpty()) config["media_server"] = mediaServer.toStdString();
        r.server().failNext("GET", "/call/config", 200,
                            QByteArray::fromStdString(Json{{"code", 0}, {"message", "ok"}, {"data", config}}.dump()));
        QVERIFY(!r.place(CallType::video));
        QCOMPARE(r.state().errorMessage.value_or(QString()), text);
        QVERIFY(!r.calls->hasEngine());
        const qint64 id = r.state().callInfo->callId;
        QVERIFY(r.until([&] { return r.requests(QStringLiteral("/call/%1").arg(id), "DELETE").size() == 1; }));
    }

    // The media server goes away during a call: the engine reports the lost
    // connection once.
    void lostMediaServer() {
        MediaRig rig;
        QVERIFY2(rig.start(), qPrintable(rig.media.errorString()));
        const QString room = rig.newRoom({QStringLiteral("tok-a")});
        ProbeSide a(440, 0xff2050c0);
        QVERIFY(a.init(rig.wsUrl()));
        QVERIFY(wait(a.engine->joinChannel(QStringLiteral("tok-a"), room, 0, videoOptions())).ok());
        QVERIFY(waitFor([&] { return a.joinSuccess; }));
        rig.media.stop();
        QVERIFY(waitFor([&] { return a.errors == QList<int>{112}; }));
        QVERIFY(wait(a.engine->leaveChannel()).ok());
        QVERIFY(!a.engine->hasPipelines());
    }

private:
    static platform::RtcChannelOptions videoOptions() {
        platform::RtcChannelOptions o;
        o.publishCameraTrack = true;
        o.autoSubscribeVideo = true;
        return o;
    }
};

LIRUNE_TEST_MAIN(RtcEngineTest)
#include "rtc_engine_test.moc"
