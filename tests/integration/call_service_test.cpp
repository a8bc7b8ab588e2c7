// The call state machine: signalling against the test backend, call events,
// time-outs on the fake clock, and the scripted media engine.
#include "call_rig.h"
#include "core/di/app_container.h"
#include "core/services/api/auth_service.h"
#include "test_main.h"

#include <QLabel>
#include <QtTest>

using namespace lirune;
using namespace lirune::test;

// Drives the call service through a fresh CallRig per test: frames come in over the fake socket,
// engine events from the scripted engine, and answers over HTTP from the test backend. The checks
// read the service's state, the requests the backend logged and the calls the engine recorded.
// Slots ending in _data supply rows, and Qt Test runs the slot of the same name once per row. Two
// kinds of time are at work: time-outs move only with sched->advance(), while HTTP answers need
// real waiting through until(). A check that something did not happen therefore follows a settle()
// or a wait for some other visible result.
class CallServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- incoming calls

    void anotherIncomingCallWhileActive_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("sameCall");
        QTest::addColumn<bool>("busyReject");
        QTest::newRow("other call while ringing") << false << false << true;
        QTest::newRow("other call while connected") << true << false << true;
        QTest::newRow("same call repeated while ringing") << false << true << false;
        QTest::newRow("same call repeated while connected") << true << true << false;
    }
    // The service can hold one call. A frame with a different id must be turned down as busy
    // without touching the current call, while a repeat of the current id must be dropped
    // silently. Answering a repeat with a reject would decline the very call that is ringing or
    // connected.
    void anotherIncomingCallWhileActive() {
        QFETCH(bool, connected);
        QFETCH(bool, sameCall);
        QFETCH(bool, busyReject);
        CallRig r;
        QVERIFY(r.start());
        qint64 first = 0;
        if (connected) {
            QVERIFY(r.connectIncoming());
            // connectIncoming() returns only success or failure, so the id that the backend gave
            // the call is read back from the state.
            first = r.state().callInfo->callId;
        } else {
            first = r.ring();
        }
        // Taken before the second frame, so the last checks compare with the real starting point:
        // incoming for the ringing rows, connected for the others.
        const CallState before = r.state().state;
        // The rig made a single call, so an id 100 higher belongs to no call in the backend's
        // book. If the first call is 1, the second frame names 101. Only the logged reject request
        // matters here, not how the backend answers it.
        const qint64 second = sameCall ? first : first + 100;
        r.deliver(QStringLiteral("incoming_call"), r.incomingData(second));
        if (busyReject) {
            QVERIFY(r.until([&] { return r.requests("/call/reject").size() == 1; }));
            const Json body = r.lastBody("/call/reject");
            QCOMPARE(body["call_id"].get<qint64>(), second);
            QCOMPARE(body["reason"].get<std::string>(), "busy");
        } else {
            // There is no request to wait for in these rows, so settle() gives a mistaken reject a
            // chance to go out before the count is read.
            r.settle();
            QCOMPARE(r.requests("/call/reject").size(), 0);
        }
        QCOMPARE(r.state().state, before);
        QCOMPARE(r.state().callInfo->callId, first);
    }

    void incomingCallIsReadFromTheFrame() {
        CallRig r;
        QVERIFY(r.start());
        std::optional<CallInfo> told;
        // Must be installed before ring(), which delivers the frame and settles before it returns.
        // A callback set later would miss the call.
        r.calls->onIncomingCall = [&](const CallInfo &c) { told = c; };
        const qint64 id = r.ring(QStringLiteral("video"));
        QCOMPARE(r.state().state, CallState::incoming);
        QVERIFY(told);
        QCOMPARE(told->callId, id);
        QCOMPARE(told->peerUserId, r.bob.idText());
        QCOMPARE(told->peerName, QStringLiteral("Bob"));
        // The frame carries a server path, "/uploads/avatars/bob.png". The service hands out a
        // full address built from https and the host of the API server, so views can load it as it
        // stands.
        QCOMPARE(*told->peerAvatar, QStringLiteral("https://") + r.server().host() + "/uploads/avatars/bob.png");
        QCOMPARE(told->callType, CallType::video);
        QVERIFY(!told->isOutgoing);
        QVERIFY(r.state().isVideoEnabled);
        // The engine is prepared while the call rings.
        QVERIFY(r.until([&] { return r.engines() == 1 && r.engine()->count("enableAudio") == 1; }));
        QCOMPARE(r.engine()->context.appId, QStringLiteral("lirune-loopback"));
    }

    void malformedIncomingCallChangesNothing() {
        CallRig r;
        QVERIFY(r.start());
        // The frame is built and delivered by hand because ring() always makes a well-formed one
        // and then waits for an engine. Every other field stays valid, which leaves the wrong type
        // of caller_id as the sole cause of the result.
        Json data = r.incomingData(5);
        data["caller_id"] = 77; // must be text
        r.deliver(QStringLiteral("incoming_call"), data);
        QCOMPARE(r.state().state, CallState::idle);
    }

    // ---- frames about calls

    void callRejectedWhileIdleStillResets() {
        CallRig r;
        QVERIFY(r.start());
        // Without this flip, a reset and no reaction at all would look the same, since an idle
        // service already holds the initial values. The mute flag can be switched without a call.
        r.calls->toggleMute(); // a state that differs from the initial one
        QVERIFY(r.state().isMuted);
        // The frame has no call_id and there is no current call to compare with, yet it is still
        // acted on: the reason reaches onCallEnded and the mute flag goes back.
        r.deliver(QStringLiteral("call_rejected"), Json{{"reason", "busy"}});
        QCOMPARE(r.ended, QStringList{"busy"});
        QVERIFY(!r.state().isMuted);
        QCOMPARE(r.state().state, CallState::idle);
    }

    void framesOfAnotherCallAreIgnored_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("sameId");
        QTest::addColumn<QString>("endedWith");
        QTest::newRow("call_ended of another call") << "call_ended" << false << "";
        QTest::newRow("call_rejected of another call") << "call_rejected" << false << "";
        QTest::newRow("call_cancelled of another call") << "call_cancelled" << false << "";
        QTest::newRow("call_ended of this call") << "call_ended" << true << "remote_bye";
        QTest::newRow("call_rejected of this call") << "call_rejected" << true << "remote_bye";
        QTest::newRow("call_cancelled of this call") << "call_cancelled" << true << "cancelled";
    }
    // An id that differs from the current call's must leave that call connected, with no callback
    // and no end request. This protects a running call from a late frame about an earlier one.
    void framesOfAnotherCallAreIgnored() {
        QFETCH(QString, type);
        QFETCH(bool, sameId);
        QFETCH(QString, endedWith);
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming());
        const qint64 id = r.state().callInfo->callId;
        // The same reason goes out with each type, which shows where it is used: call_ended and
        // call_rejected pass "remote_bye" on, while call_cancelled reports the fixed text
        // "cancelled". For the other-call rows the id is one lower, as an older call would have.
        r.deliver(type, Json{{"call_id", sameId ? id : id - 1}, {"reason", "remote_bye"}});
        if (endedWith.isEmpty()) {
            QCOMPARE(r.state().state, CallState::connected);
            QVERIFY(r.ended.isEmpty());
            QCOMPARE(r.requests("/call/end").size(), 0);
        } else {
            QVERIFY(r.until([&] { return !r.ended.isEmpty(); }));
            r.settle();
            QCOMPARE(r.ended, QStringList{endedWith});
            QCOMPARE(r.state().state, CallState::idle);
        }
    }

    void answeredElsewhere_data() {
        QTest::addColumn<int>("idKind"); // 0 this call, 1 another call, 2 none
        QTest::addColumn<bool>("stillRinging");
        QTest::newRow("this call") << 0 << false;
        QTest::newRow("another call") << 1 << true;
        QTest::newRow("without id") << 2 << false;
    }
    // A frame without an id counts as meant for the ringing call, and only a different id is
    // ignored. Without the id check, a call answered on another device could silence one that is
    // still unanswered here.
    void answeredElsewhere() {
        QFETCH(int, idKind);
        QFETCH(bool, stillRinging);
        CallRig r;
        QVERIFY(r.start());
        const qint64 id = r.ring();
        Json data = Json::object();
        if (idKind == 0) data["call_id"] = id;
        if (idKind == 1) data["call_id"] = id + 1;
        r.deliver(QStringLiteral("call_answered_elsewhere"), data);
        QCOMPARE(r.state().state, stillRinging ? CallState::incoming : CallState::idle);
        // A reset ends the ringing time-out as well.
        r.sched->advance(CallService::kIncomingTimeoutMs);
        // The row that still rings shows that this advance really reaches the time-out, because
        // its reject goes out. That gives meaning to the zero expected in the other two rows,
        // where a timer left armed would send the same request.
        if (stillRinging) QVERIFY(r.until([&] { return r.requests("/call/reject").size() == 1; }));
        r.settle();
        QCOMPARE(r.requests("/call/reject").size(), stillRinging ? 1 : 0);
    }

    void ringingNotificationGoesWithTheRinging_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("caller withdraws") << "cancelled";
        QTest::newRow("answered here") << "accept";
        QTest::newRow("answered elsewhere") << "elsewhere";
        QTest::newRow("declined") << "decline";
        QTest::newRow("nobody answers") << "timeout";
    }
    // The system notification of a ringing call ("Bob 正在呼叫您") stays
    // while it rings and is withdrawn however the ringing ends.
    void ringingNotificationGoesWithTheRinging() {
        QFETCH(QString, end);
        CallRig r;
        QVERIFY(r.start());
        const qint64 id = r.ring();
        // The rig has no part that shows system notifications for a call, so the test raises one
        // itself. Its tag, "call:" plus the call id, ties it to this call.
        r.wait(DesktopNotificationService::instance().showIncomingCallNotification(
            QStringLiteral("Bob"), false, QStringLiteral("call:%1").arg(id)));
        // A reference, not a copy, so the later checks see the notifier's list as it changes.
        auto &shown = r.platform().notifier->shown;
        QCOMPARE(shown.size(), 1);
        // Stops one millisecond short of the time-out. The notification must still be there at
        // this point, and the time-out row needs just advance(1) further down to cross the limit.
        r.sched->advance(CallService::kIncomingTimeoutMs - 1);
        r.settle();
        QCOMPARE(shown.size(), 1);
        if (end == QLatin1String("cancelled")) r.deliver(QStringLiteral("call_cancelled"), Json{{"call_id", id}});
        else if (end == QLatin1String("accept")) QVERIFY(r.wait(r.calls->acceptCall()));
        else if (end == QLatin1String("elsewhere")) r.deliver(QStringLiteral("call_answered_elsewhere"), Json{{"call_id", id}});
        else if (end == QLatin1String("decline")) r.wait(r.calls->rejectCall());
        else r.sched->advance(1);
        // The predicate calls settle() on each try because some of the ways to end the ringing
        // need an HTTP answer first, and what follows that answer may be queued on the fake
        // scheduler, which plain waiting does not flush.
        QVERIFY(r.until([&] {
            r.settle();
            return shown.isEmpty();
        }));
    }

    // ---- answering

    void acceptingTwiceAnswersFalseTheSecondTime() {
        CallRig r;
        QVERIFY(r.start());
        r.ring();
        // The task is kept and not awaited. The call runs up to its first suspension, so the state
        // is connecting at once, and the second acceptCall() arrives while the first is still
        // under way.
        auto first = r.calls->acceptCall();
        QCOMPARE(r.state().state, CallState::connecting);
        // The repeat, for example a double click on the answer button, gets false but must not
        // disturb the first answer: no state change, no error text and, as counted below, no
        // second accept request.
        QVERIFY(!r.wait(r.calls->acceptCall()));
        QCOMPARE(r.state().state, CallState::connecting);
        QVERIFY(!r.state().errorMessage);
        QVERIFY(r.wait(std::move(first)));
        QCOMPARE(r.requests("/call/accept").size(), 1);
        // ring() stored "alice-token-" plus the call id for alice in the backend's record. Finding
        // it in the engine shows that the join used the token for this user and this call, not
        // bob's.
        QCOMPARE(r.engine()->joinedToken, QStringLiteral("alice-token-%1").arg(r.state().callInfo->callId));
        QVERIFY(r.platform().keepAwake->isEnabled());
    }

    void acceptWithoutRingingCall() {
        CallRig r;
        QVERIFY(r.start());
        // With nothing ringing, the answer fails before any request is sent. Unlike a repeated
        // accept, it does leave an error text.
        QVERIFY(!r.wait(r.calls->acceptCall()));
        QCOMPARE(*r.state().errorMessage, QStringLiteral("通话状态无效"));
        QCOMPARE(r.requests("/call/accept").size(), 0);
    }

    void callerWithdrawsDuringAccept_data() {
        QTest::addColumn<bool>("serverRefuses");
        QTest::addColumn<QString>("error");
        QTest::newRow("withdrawal landed first") << false << "";
        QTest::newRow("server refuses the answer") << true << "对方已取消通话";
    }
    // Two ways for the caller's withdrawal to beat the answer. In one, the cancel frame arrives
    // while the accept request is in flight. In the other, no frame comes and the backend refuses
    // the accept. Both must leave the channel unjoined and the service idle, but only the refusal
    // sets an error text.
    void callerWithdrawsDuringAccept() {
        QFETCH(bool, serverRefuses);
        QFETCH(QString, error);
        CallRig r;
        QVERIFY(r.start());
        const qint64 id = r.ring();
        // Holds back the accept answer so that the cancel frame delivered below lands while the
        // request is open. It has to be set before acceptCall() sends that request.
        r.server().delayNext("POST", "/call/accept", 200);
        // Changes the backend's record directly, without a frame, so the service learns of the
        // withdrawal only from the refused request.
        if (serverRefuses) r.server().backend().calls.find(id)->status = testserver::CallRecord::Status::cancelled;
        auto accepting = r.calls->acceptCall();
        if (!serverRefuses) r.deliver(QStringLiteral("call_cancelled"), Json{{"call_id", id}});
        // Uses QCoro::waitFor directly because r.wait() would also settle. The error text has to
        // be read as the answering page finds it, before the queued reset runs.
        QVERIFY(!QCoro::waitFor(std::move(accepting)));
        QCOMPARE(r.state().errorMessage.value_or(QString()), error); // what the answering page shows
        QCOMPARE(r.engine()->count("leaveChannel"), 1);
        r.settle();
        QCOMPARE(r.state().state, CallState::idle);
        QVERIFY(!r.state().callInfo);
        QCOMPARE(r.engine() ? r.engine()->count("joinChannel") : 0, 0);
        QVERIFY(!r.calls->isAccepting());
        QCOMPARE(r.requests("/call/reject").size(), 0); // a failed answer sends nothing
    }

    // A failed answer leaves neither engine nor timers behind: a time-out
    // armed for it never ends the next call.
    void failedAnswerLeavesNoStaleTimer() {
        CallRig r;
        QVERIFY(r.start());
        // The hook runs on each engine as it is made. The engine for an incoming call is already
        // made while it rings, so the hook must be in place before answer() starts the ringing.
        r.platform().rtc->prepare = [](FakeRtcEngine &e) {
            e.results.insert(QStringLiteral("joinChannel"), platform::RtcResult::failure(-17));
        };
        QVERIFY(!r.answer());
        QCOMPARE(*r.state().errorMessage, QStringLiteral("加入频道被拒绝，请重试"));
        QVERIFY(!r.calls->hasEngine());
        r.settle();
        QCOMPARE(r.state().state, CallState::idle);
        QVERIFY(!r.state().callInfo);

        // Counting from the failed answer at 0, the second answer comes at 10,000 ms. The next
        // step reaches 20,001 ms, where a leftover 20 s timer would have fired, although the new
        // call is only 10,001 ms old. The last step reaches 30,001 ms, just past the new call's
        // own limit.
        r.sched->advance(10'000);
        // Cleared before the next answer so that the new engine joins normally. An engine that
        // already exists would keep its scripted failure.
        r.platform().rtc->prepare = nullptr;
        QVERIFY(r.answer()); // the next call, still connecting
        r.sched->advance(10'001); // 20 s after the failed answer
        r.settle();
        QCOMPARE(r.state().state, CallState::connecting);
        QCOMPARE(r.requests("/call/end").size(), 0);
        r.sched->advance(10'000); // 20 s after its own answer
        QVERIFY(r.until([&] { return r.requests("/call/end").size() == 1; }));
        QCOMPARE(r.lastBody("/call/end")["reason"].get<std::string>(), "connection_timeout");
    }

    // ---- time-outs

    void unansweredIncomingCallIsRejectedAfter30s() {
        CallRig r;
        QVERIFY(r.start());
        const qint64 id = r.ring();
        // Checks the limit from both sides: nothing is sent one millisecond before it, and the
        // reject goes out on the last one.
        r.sched->advance(CallService::kIncomingTimeoutMs - 1);
        r.settle();
        QCOMPARE(r.requests("/call/reject").size(), 0);
        r.sched->advance(1);
        QVERIFY(r.until([&] { return r.requests("/call/reject").size() == 1; }));
        r.settle();
        const Json body = r.lastBody("/call/reject");
        QCOMPARE(body["call_id"].get<qint64>(), id);
        QCOMPARE(body["reason"].get<std::string>(), "timeout");
        QVERIFY(r.until([&] { return r.state().state == CallState::idle; }));
    }

    void unansweredOutgoingCallIsWithdrawnAfter35s() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.place());
        // Saved now because the reset empties callInfo, and the id is needed later for the path of
        // the withdrawal.
        const qint64 id = r.state().callInfo->callId;
        QCOMPARE(r.state().state, CallState::outgoing);
        r.sched->advance(CallService::kRingTimeoutMs);
        // Read straight after the advance, with no settle() between, because the message belongs
        // to the short time before the reset.
        QCOMPARE(r.state().errorMessage.value_or(QString()), QStringLiteral("对方无应答"));
        // An outgoing call that was never answered is withdrawn with DELETE on its own path. The
        // /call/end request is for calls that had been accepted.
        QVERIFY(r.until([&] { return r.requests(QStringLiteral("/call/%1").arg(id), "DELETE").size() == 1; }));
        QVERIFY(r.until([&] { return r.state().state == CallState::idle && !r.state().callInfo; }));
        QCOMPARE(r.engine()->count("leaveChannel"), 1);
        QVERIFY(r.ended.isEmpty()); // a withdrawal is not an end
    }

    void placedCallReachesThePeerAndConnects() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.place(CallType::video));
        const Json body = r.lastBody("/call/create");
        QCOMPARE(body["target_user_id"].get<std::string>(), r.bob.idText().toStdString());
        QCOMPARE(body["call_type"].get<std::string>(), "video");
        // Cuts off whatever set-up came before enableVideo and compares all the rest. The camera
        // has to be enabled and its preview running before the join, and nothing else may come
        // between these steps.
        QCOMPARE(r.engine()->ops.mid(r.engine()->ops.indexOf("enableVideo")),
                 (QStringList{"enableVideo", "startPreview", "joinChannel"}));
        QVERIFY(r.engine()->joinOptions.publishCameraTrack);
        QVERIFY(r.engine()->joinOptions.autoSubscribeVideo);

        r.deliver(QStringLiteral("call_accepted"), Json{{"call_id", r.state().callInfo->callId}});
        QCOMPARE(r.state().state, CallState::connecting);
        r.sched->advance(CallService::kRingTimeoutMs); // the ring time-out no longer applies...
        r.settle();
        QCOMPARE(r.requests(QStringLiteral("/call/%1").arg(r.state().callInfo->callId), "DELETE").size(), 0);
        QVERIFY(r.until([&] { return r.requests("/call/end").size() == 1; })); // ...the connection time-out does
        QCOMPARE(r.lastBody("/call/end")["reason"].get<std::string>(), "connection_timeout");
    }

    // ---- placing: failures

    void startFailures_data() {
        // An empty config leaves the backend's own settings in place, as the socket row needs. The
        // text "true" must not pass for the boolean, so a malformed configuration counts as calls
        // being off.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("socketDown");
        QTest::addColumn<QString>("error");
        QTest::newRow("calls disabled") << QByteArray(R"({"enabled":false,"app_id":"x"})") << false
                                        << "音视频服务未启用，请在后台配置声网信息";
        QTest::newRow("enabled without app id") << QByteArray(R"({"enabled":true,"app_id":""})") << false
                                                << "音视频服务未启用，请在后台配置声网信息";
        QTest::newRow("enabled as text") << QByteArray(R"({"enabled":"true","app_id":"x"})") << false
                                         << "音视频服务未启用，请在后台配置声网信息";
        QTest::newRow("socket not connected") << QByteArray() << true << "网络未连接，请检查网络后重试";
    }
    void startFailures() {
        QFETCH(QByteArray, config);
        QFETCH(bool, socketDown);
        QFETCH(QString, error);
        CallRig r;
        QVERIFY(r.start());
        if (!config.isEmpty()) r.server().backend().calls.config = Json::parse(config.toStdString());
        if (socketDown) r.wait(r.ws->disconnect());
        std::optional<bool> placed;
        // Stores the result instead of blocking for it. A plain waitFor would hang in the socket
        // row, since the service waits on a clock that only this test moves. The lambda and the
        // optional are declared before the task because the coroutine refers to both while it
        // runs.
        auto place = [&](QCoro::Task<bool> t) -> QCoro::Task<void> { placed = co_await std::move(t); };
        auto placing = place(r.calls->startCall(std::nullopt, QStringLiteral("Bob"), r.bob.idText(), CallType::voice));
        // Waiting for the socket: the clock moves one poll at a time until
        // the answer comes (the polls give up after 3 s).
        for (int i = 0; i < 3 * CallService::kSocketPolls && !placed; ++i) {
            // Gives the HTTP answer up to 100 ms of real time before the clock moves. The rows
            // about the configuration can finish here without any advance.
            testserver::TestServer::waitUntil([&] { return placed.has_value(); }, 100);
            if (!placed) r.sched->advance(CallService::kSocketPollMs);
        }
        QVERIFY(r.until([&] { return placed.has_value(); }));
        QVERIFY(!*placed);
        QCOMPARE(r.state().errorMessage.value_or(QString()), error);
        QCOMPARE(r.state().state, CallState::idle);
        // The checks come before the call is created, so the peer is not rung for a call that
        // could not go ahead.
        QCOMPARE(r.requests("/call/create").size(), 0);
    }

    void startWhileActive() {
        CallRig r;
        QVERIFY(r.start());
        r.ring();
        // The refused start reports an error but leaves the ringing call as it was, so it can
        // still be answered.
        QVERIFY(!r.place());
        QCOMPARE(*r.state().errorMessage, QStringLiteral("当前正在通话中"));
        QCOMPARE(r.state().state, CallState::incoming);
    }

    void createRefusedShowsTheServersMessage() {
        CallRig r;
        QVERIFY(r.start());
        r.server().failNext("POST", "/call/create", 400, QByteArray(R"({"code":4001,"message":"对方不在线","data":null})"));
        QVERIFY(!r.place());
        QCOMPARE(*r.state().errorMessage, QStringLiteral("对方不在线"));
        QCOMPARE(r.state().state, CallState::idle);
        QVERIFY(!r.calls->hasEngine()); // released with the failed start
        // The platform keeps the fake it handed out, so the test can still inspect it after the
        // service has dropped its own handle.
        QVERIFY(r.engine()->released);
    }

    // The peer would ring for a call that can no longer connect.
    void failedJoinWithdrawsTheCreatedCall() {
        CallRig r;
        QVERIFY(r.start());
        // Here the create request succeeds and the join then fails, so the backend already holds a
        // call that rings at the peer. Undoing it takes a request of its own, which is waited for
        // below.
        r.platform().rtc->prepare = [](FakeRtcEngine &e) {
            e.results.insert(QStringLiteral("joinChannel"), platform::RtcResult::failure(110));
        };
        QVERIFY(!r.place());
        QCOMPARE(*r.state().errorMessage, QStringLiteral("Token 已过期，请重新发起通话"));
        QCOMPARE(r.state().state, CallState::idle);
        // The state is already idle, but callInfo still names the failed call, which lets the test
        // find its record.
        const qint64 id = r.state().callInfo->callId;
        QVERIFY(r.until([&] {
            return r.server().backend().calls.find(id)->status == testserver::CallRecord::Status::cancelled;
        }));
        // The engine goes with the failed start: nothing of it stays in a channel.
        QVERIFY(r.until([&] { return r.engine()->released; }));
        QVERIFY(!r.calls->hasEngine());
    }

    void endedWhileJoining_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("endedReason");
        QTest::addColumn<int>("cancelRequests");
        QTest::newRow("declined") << "decline" << "decline" << 0;
        QTest::newRow("busy") << "busy" << "busy" << 0;
        QTest::newRow("withdrawn by the caller") << "cancel" << "" << 1;
    }
    // A call that the peer declines (or its client rejects as busy), or that
    // the caller withdraws, while the engine still joins ends as those paths
    // end it: no failure text, no second withdrawal.
    void endedWhileJoining() {
        QFETCH(QString, how);
        QFETCH(QString, endedReason);
        QFETCH(int, cancelRequests);
        CallRig r;
        QVERIFY(r.start());
        // Keeps joinChannel from completing, which holds open the gap between the created call and
        // the joined channel for as long as the test needs.
        r.platform().rtc->prepare = [](FakeRtcEngine &e) { e.hang.insert(QStringLiteral("joinChannel")); };
        std::optional<bool> placed;
        auto place = [&](QCoro::Task<bool> t) -> QCoro::Task<void> { placed = co_await std::move(t); };
        auto placing = place(r.calls->startCall(std::nullopt, QStringLiteral("Bob"), r.bob.idText(), CallType::voice));
        // Once the engine has been asked to join, the create request has been answered, so
        // callInfo holds the id that is read below.
        QVERIFY(r.until([&] { return r.engine() && r.engine()->count(QStringLiteral("joinChannel")) == 1; }));
        QCOMPARE(r.state().state, CallState::outgoing);
        const qint64 id = r.state().callInfo->callId;
        if (how == QLatin1String("cancel")) r.wait(r.calls->cancelCall());
        else r.deliver(QStringLiteral("call_rejected"), Json{{"reason", toStd(how)}});
        QVERIFY(r.until([&] {
            r.settle();
            return placed.has_value();
        }));
        // The call was placed, so the start reports true although the call ended before the join
        // did. A false here would make the caller's page show a failure for a call that was simply
        // declined or withdrawn.
        QVERIFY(*placed);
        r.settle();
        QCOMPARE(r.state().errorMessage, std::optional<QString>());
        QCOMPARE(r.state().state, CallState::idle);
        QCOMPARE(r.ended, endedReason.isEmpty() ? QStringList{} : QStringList{endedReason});
        // Only the caller's own withdrawal sends the DELETE, and just once. When the peer
        // declines, the backend already knows that the call is over.
        QCOMPARE(r.requests(QStringLiteral("/call/%1").arg(id), "DELETE").size(), cancelRequests);
        QVERIFY(r.engine()->released);
        QVERIFY(!r.calls->hasEngine());
    }

    void failedEngineSetUpLeavesNoStuckHandle() {
        CallRig r;
        QVERIFY(r.start());
        // The engine is set up before the call is created, so a failed initialize means that no
        // create request is sent. The failed engine must also be dropped, or the next attempt
        // would reuse it.
        r.platform().rtc->prepare = [](FakeRtcEngine &e) {
            e.results.insert(QStringLiteral("initialize"), platform::RtcResult::failure(-7));
        };
        QVERIFY(!r.place());
        QCOMPARE(*r.state().errorMessage, QStringLiteral("音视频引擎未初始化，请重试"));
        QVERIFY(!r.calls->hasEngine());
        QVERIFY(r.engine()->released);
        QCOMPARE(r.requests("/call/create").size(), 0);

        r.platform().rtc->prepare = nullptr;
        QVERIFY(r.place());
        // The second attempt built a new engine instead of taking up the failed one.
        QCOMPARE(r.engines(), 2);
        QCOMPARE(r.state().state, CallState::outgoing);
    }

    void engineIsCreatedOnceForConcurrentUsers() {
        CallRig r;
        QVERIFY(r.start());
        r.platform().rtc->prepare = [](FakeRtcEngine &e) { e.hang.insert(QStringLiteral("initialize")); };
        // ring() also waits for enableAudio, but gives up after at most 5000 ms and ignores the
        // result, so an engine held in initialize does not stop the test.
        r.ring(); // starts the preload, which waits on the engine
        QVERIFY(r.until([&] { return r.engines() == 1; }));
        auto accepting = r.calls->acceptCall();
        QVERIFY(r.until([&] { return r.requests("/call/accept").size() == 1; }));
        r.settle();
        // The answer waits for the engine the preload is still setting up:
        // a real engine refuses a channel before it is initialised.
        QCOMPARE(r.engine()->count("joinChannel"), 0);
        r.engine()->releaseHeld(QStringLiteral("initialize"));
        QVERIFY(r.wait(std::move(accepting)));
        // The preload and the answer shared one engine and one initialize. Two engines would mean
        // a second set-up for the same call.
        QCOMPARE(r.engines(), 1);
        QCOMPARE(r.engine()->count("initialize"), 1);
        QCOMPARE(r.engine()->count("joinChannel"), 1);
    }

    // ---- ending

    void endCallDuration_data() {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<qint64>("talkMs");
        QTest::addColumn<qint64>("duration");
        QTest::newRow("never connected") << false << qint64(75'900) << qint64(0);
        QTest::newRow("connected 75.9 s") << true << qint64(75'900) << qint64(75);
        QTest::newRow("connected 0.4 s") << true << qint64(400) << qint64(0);
    }
    // The duration counts whole seconds from the moment the peer joined, rounded down: 75,900 ms
    // gives 75 and 400 ms gives 0. Time spent connecting does not count.
    void endCallDuration() {
        QFETCH(bool, connect);
        QFETCH(qint64, talkMs);
        QFETCH(qint64, duration);
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.answer());
        if (connect) {
            r.engine()->userJoined(42);
            QCOMPARE(r.connectedCalls, 1);
        }
        // The call that never connects gets only 1000 ms, because talkMs would run past the
        // connection time-out and end the call before endCall() does. The 75.9 s row also shows
        // that this time-out stops once the peer has joined.
        r.sched->advance(connect ? talkMs : 1000);
        r.wait(r.calls->endCall());
        const Json body = r.lastBody("/call/end");
        QCOMPARE(body["reason"].get<std::string>(), "hangup");
        QCOMPARE(body["duration"].get<qint64>(), duration);
        QCOMPARE(r.ended, QStringList{"hangup"});
        // The channel is left before the engine is released, and nothing may follow the release.
        QCOMPARE(r.engine()->ops.mid(r.engine()->ops.indexOf("leaveChannel")),
                 (QStringList{"leaveChannel", "stopPreview", "release"}));
        QVERIFY(!r.platform().keepAwake->isEnabled());
    }

    void endCallWhileIdleSendsNothing() {
        CallRig r;
        QVERIFY(r.start());
        r.wait(r.calls->endCall());
        QCOMPARE(r.requests("/call/end").size(), 0);
        QVERIFY(r.ended.isEmpty());
    }

    void resetLandsAfterATurnWithTheInitialState() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming(QStringLiteral("video")));
        r.calls->toggleMute();
        r.calls->toggleVideo();
        // Together with the two toggles above, this moves each switch away from its initial value,
        // so the checks at the end can tell a full reset from a partial one.
        r.engine()->remoteVideo(platform::RtcRemoteVideoState::stopped);
        QVERIFY(!r.state().isRemoteVideoEnabled);
        std::optional<CallState> whenEnded;
        // Replaces the rig's own callback, so r.ended stays empty in this test. It records the
        // state as a listener sees it when the call ends.
        r.calls->onCallEnded = [&](const QString &) { whenEnded = r.state().state; };
        r.wait(r.calls->endCall());
        QCOMPARE(whenEnded, std::optional<CallState>(CallState::connected)); // the reset lands a turn later
        const CallServiceState &s = r.state();
        QCOMPARE(s.state, CallState::idle);
        QVERIFY(!s.callInfo);
        QVERIFY(!s.isMuted);
        QVERIFY(s.isVideoEnabled);
        QVERIFY(s.isRemoteVideoEnabled);
        QVERIFY(!s.errorMessage);
    }

    void disposingDuringACallEndsItWithoutCallbacks() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming());
        // The end request is still sent after dispose(), so the peer is not left in the call, but
        // the owner gets no callback. The rig's destructor calls dispose() again, so a second call
        // has to be harmless.
        r.calls->dispose();
        QVERIFY(r.until([&] { return r.requests("/call/end").size() == 1; }));
        r.settle();
        QCOMPARE(r.lastBody("/call/end")["reason"].get<std::string>(), "service_disposed");
        QVERIFY(r.ended.isEmpty());
        QVERIFY(r.engine()->released);
        QVERIFY(!r.platform().keepAwake->isEnabled());
    }

    // ---- engine events

    void engineEvents_data() {
        QTest::addColumn<int>("startIn"); // 0 connected, 1 connecting, 2 ringing
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("endReason"); // empty: the call goes on
        QTest::newRow("peer leaves a connected call") << 0 << "offline" << "remote_hangup";
        QTest::newRow("peer offline while connecting") << 1 << "offline" << "";
        QTest::newRow("reconnecting") << 0 << "reconnecting" << "";
        QTest::newRow("disconnected while connected") << 0 << "disconnected" << "network_error";
        QTest::newRow("failed while connecting") << 1 << "failed" << "network_error";
        QTest::newRow("fatal 17 while connected") << 0 << "error17" << "error";
        QTest::newRow("fatal 123 while connecting") << 1 << "error123" << "error";
        QTest::newRow("non-fatal 1004") << 0 << "error1004" << "";
    }
    // Whether an event ends the call depends on the state as well as the event: the peer going
    // offline ends a connected call but not one that is still connecting. Reconnecting is left to
    // the engine, while disconnected and failed end the call as a network error.
    void engineEvents() {
        QFETCH(int, startIn);
        QFETCH(QString, event);
        QFETCH(QString, endReason);
        CallRig r;
        QVERIFY(r.start());
        if (startIn == 0) QVERIFY(r.connectIncoming());
        if (startIn == 1) QVERIFY(r.answer());
        const CallState before = r.state().state;
        FakeRtcEngine *e = r.engine();
        if (event == "offline") e->userOffline(42, 0);
        if (event == "reconnecting") e->connectionState(platform::RtcConnectionState::reconnecting);
        if (event == "disconnected") e->connectionState(platform::RtcConnectionState::disconnected);
        if (event == "failed") e->connectionState(platform::RtcConnectionState::failed);
        // The code is the part of the event name after "error", so "error17" gives 17. The message
        // is expected for 1004 as well, which shows that the text is set even when the call goes
        // on.
        if (event.startsWith("error")) e->error(event.mid(5).toInt(), QStringLiteral("引擎错误"));
        if (event.startsWith("error")) QCOMPARE(r.state().errorMessage.value_or(QString()), QStringLiteral("引擎错误"));
        if (endReason.isEmpty()) {
            r.settle();
            QCOMPARE(r.state().state, before);
            QCOMPARE(r.requests("/call/end").size(), 0);
        } else {
            QVERIFY(r.until([&] { return r.requests("/call/end").size() == 1; }));
            QCOMPARE(r.lastBody("/call/end")["reason"].get<std::string>(), endReason.toStdString());
        }
    }

    void engineErrorWhileIdleDoesNothing() {
        CallRig r;
        QVERIFY(r.start());
        r.ring();
        // The error below proves something only if the service had attached its handler, so the
        // test waits for that before it declines the call.
        QVERIFY(r.until([&] { return r.engine() && r.engine()->hasHandler(); }));
        r.wait(r.calls->rejectCall());
        QCOMPARE(r.state().state, CallState::idle);
        // Code 17 ends a connected call, as the table above shows. After the decline it must
        // neither set an error text nor send an end request.
        r.engine()->error(17, QStringLiteral("rejected"));
        QVERIFY(!r.state().errorMessage);
        QCOMPARE(r.requests("/call/end").size(), 0);
    }

    void peerJoiningWhileRingingCancelsOnlyTheTimer() {
        CallRig r;
        QVERIFY(r.start());
        r.ring();
        QVERIFY(r.until([&] { return r.engine() && r.engine()->hasHandler(); }));
        // The peer can be in the channel before alice answers. That must not connect the call or
        // record the peer's uid, since she has not accepted yet.
        r.engine()->userJoined(42);
        QCOMPARE(r.state().state, CallState::incoming);
        QVERIFY(!r.state().callInfo->remoteUid);
        QCOMPARE(r.connectedCalls, 0);
    }

    // The media server named by the configuration and each token's lifetime
    // reach the engine; a lifetime of the wrong kind fails the read.
    void tokenLifetimesReachTheEngine_data() {
        QTest::addColumn<bool>("placing");
        QTest::addColumn<QByteArray>("lifetime");
        QTest::addColumn<qint64>("joinedMs"); // -1: the call fails
        QTest::newRow("placed") << true << QByteArray("600") << qint64(600000);
        QTest::newRow("answered") << false << QByteArray("90") << qint64(90000);
        QTest::newRow("placed, no lifetime") << true << QByteArray("null") << qint64(0);
        QTest::newRow("placed, lifetime as text") << true << QByteArray("\"600\"") << qint64(-1);
        QTest::newRow("answered, lifetime as fraction") << false << QByteArray("1.5") << qint64(-1);
    }
    // The backend gives lifetimes in seconds and the engine takes milliseconds, so 600 becomes
    // 600,000. Null counts as no lifetime and is passed on as 0. Text or a fraction makes the
    // whole answer invalid, and the channel is not joined.
    void tokenLifetimesReachTheEngine() {
        QFETCH(bool, placing);
        QFETCH(QByteArray, lifetime);
        QFETCH(qint64, joinedMs);
        CallRig r;
        QVERIFY(r.start());
        auto envelope = [](Json data) {
            return QByteArray::fromStdString(Json{{"code", 0}, {"message", "ok"}, {"data", std::move(data)}}.dump());
        };
        // With status 200, failNext() simply replaces the next answer with this body. It is
        // scripted before the call starts because the configuration is read when the engine is set
        // up.
        r.server().failNext("GET", "/call/config", 200,
                            envelope(Json{{"enabled", true}, {"app_id", "a"}, {"media_server", "ws://127.0.0.1:8188"}}));
        const Json expiry = Json::parse(lifetime.toStdString());
        bool joined = false;
        if (placing) {
            r.server().failNext("POST", "/call/create", 200,
                                envelope(Json{{"channel_name", "room-9"}, {"token", "t9"}, {"token_expires_in", expiry},
                                              {"call_id", 9}}));
            joined = r.place();
        } else {
            r.server().failNext("POST", "/call/accept", 200, envelope(Json{{"token", "t9"}, {"token_expires_in", expiry}}));
            joined = r.answer();
        }
        // Checked before the rows part, because the engine gets its context before the token is
        // read, even in the rows that then fail.
        QCOMPARE(r.engine()->context.mediaServerUrl, QStringLiteral("ws://127.0.0.1:8188"));
        QCOMPARE(joined, joinedMs >= 0);
        if (joinedMs < 0) {
            QCOMPARE(r.engine()->count("joinChannel"), 0);
            return;
        }
        QCOMPARE(r.engine()->joinedToken, QStringLiteral("t9"));
        QCOMPARE(r.engine()->joinOptions.tokenExpiresInMs, joinedMs);
    }

    void tokenRenewal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("new token") << QByteArray() << true;
        QTest::newRow("new token with its lifetime")
            << QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":{\"token\":\"t2\",\"token_expires_in\":120}}")
            << true;
        QTest::newRow("answer without token") << QByteArray(R"({"code":0,"message":"ok","data":{}})") << false;
        QTest::newRow("empty token") << QByteArray(R"({"code":0,"message":"ok","data":{"token":""}})") << false;
        QTest::newRow("refused") << QByteArray(R"({"code":404,"message":"call not found","data":null})") << false;
    }
    void tokenRenewal() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, renewed);
        // Earlier rows log the same failure line, which would satisfy logContains() below before
        // this row had done anything.
        test::clearLog();
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming());
        // The HTTP status is 200 even in the refused row. The refusal is the code 404 inside the
        // body, so the service has to look there too.
        if (!answer.isEmpty()) r.server().failNext("GET", "/call/token", 200, answer);
        r.engine()->tokenWillExpire();
        if (renewed) {
            QVERIFY(r.until([&] { return r.engine()->count("renewToken") == 1; }));
            const qint64 callId = r.state().callInfo->callId;
            if (answer.isEmpty()) {
                // Without a scripted answer the backend replies itself, and the engine must
                // receive the token that the call's record holds for alice.
                QCOMPARE(r.engine()->renewedToken,
                         r.server().backend().calls.find(callId)->rtcTokens.value(r.alice.id));
            } else {
                QCOMPARE(r.engine()->renewedToken, QStringLiteral("t2"));
                QCOMPARE(r.engine()->renewedExpiresInMs, qint64(120000));
            }
        } else {
            // The log line marks the end of the failed attempt. Only after it does a count of zero
            // show that no token, and in particular no empty one, was handed to the engine.
            QVERIFY(r.until([&] { return test::logContains("[CallService] Renew token failed"); }));
            r.settle();
            QCOMPARE(r.engine()->count("renewToken"), 0);
        }
        // A failed renewal does not end the call in any row.
        QCOMPARE(r.state().state, CallState::connected);
    }

    // ---- views and switches

    void remoteViewIsKeptPerEngineUidAndChannel() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(!r.calls->getRemoteView());
        QVERIFY(!r.calls->getLocalView());
        QVERIFY(r.answer(QStringLiteral("video")));
        QVERIFY(!r.calls->getRemoteView()); // the peer has not joined
        QWidget *local = r.calls->getLocalView();
        QVERIFY(local);
        // Asking again returns the same widget, so a page can call this on each rebuild without a
        // new view being made. The same holds for the remote view below.
        QCOMPARE(r.calls->getLocalView(), local);
        r.engine()->userJoined(42);
        QWidget *remote = r.calls->getRemoteView();
        QVERIFY(remote);
        QCOMPARE(r.calls->getRemoteView(), remote);
        QVERIFY(qobject_cast<QLabel *>(remote)->text().contains(QStringLiteral("42")));
        // A QPointer turns null when its widget is deleted, so the test can watch for the deletion
        // without touching freed memory.
        QPointer<QWidget> gone(remote);
        r.wait(r.calls->endCall());
        QVERIFY(!r.calls->getRemoteView());
        QTRY_VERIFY(!gone); // dropped with the engine
    }

    void switches() {
        CallRig r;
        QVERIFY(r.start());
        r.calls->toggleMute(); // no engine: the flag still flips
        QVERIFY(r.state().isMuted);
        r.calls->toggleMute();
        QVERIFY(r.answer(QStringLiteral("voice")));
        r.calls->toggleVideo(); // a voice call has no camera switch
        QVERIFY(!r.state().isVideoEnabled);
        QCOMPARE(r.engine()->count("disableVideo"), 0);
        r.calls->toggleMute();
        r.settle();
        QVERIFY(r.state().isMuted);
        // A single entry shows that the two toggles made before the engine existed, which
        // cancelled each other out, were not replayed to it.
        QCOMPARE(r.engine()->audioMutes, (std::vector<bool>{true}));
    }

    void cameraSwitchInAVideoCall() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming(QStringLiteral("video")));
        // Remembers how many operations the set-up recorded, so that the comparison below covers
        // only what the switch itself did.
        const int before = int(r.engine()->ops.size());
        r.calls->toggleVideo();
        r.settle();
        QVERIFY(!r.state().isVideoEnabled);
        QCOMPARE(r.engine()->ops.mid(before), (QStringList{"stopPreview", "disableVideo", "muteLocalVideoStream"}));
        r.calls->toggleVideo();
        r.settle();
        QVERIFY(r.state().isVideoEnabled);
        // One entry for each switch: true when the camera goes off, false when it comes back on.
        QCOMPARE(r.engine()->videoMutes, (std::vector<bool>{true, false}));
    }

    // ---- sign-out

    // Signing out ends the call while still signed in: the end request carries
    // the session's token, and the session is torn down after it.
    void logoutEndsTheCallBeforeTheTeardown() {
        CallRig r;
        QVERIFY(r.start());
        QVERIFY(r.connectIncoming());
        // Copied because logout clears the client's token, and the end request is compared with it
        // afterwards.
        const QString token = *r.client->token();
        // The auth service restores its session from this entry, so it must be stored before the
        // service is created by the read() below.
        r.platform().secureStore->values.insert(QStringLiteral("auth_token"), token);
        AppContainer c;
        // The overrides come before the read so that the auth service works on the rig's client,
        // socket and calls. Otherwise logout would not reach the call under test.
        c.override(apiClientProvider, r.client);
        c.override(webSocketServiceProvider, r.ws);
        c.override(callServiceProvider, r.calls);
        auto auth = c.read(authServiceProvider);
        r.wait(auth->waitForRestore());
        QCOMPARE(auth->state().status, AuthStatus::authenticated);
        r.wait(auth->logout());
        QCOMPARE(r.ended, QStringList{"logout"});
        const auto end = r.server().lastRequest(QStringLiteral("/call/end"), "POST");
        QVERIFY(end);
        // The header proves the order: the request could carry the token only if it was built
        // before the teardown cleared it.
        QCOMPARE(end->header("authorization"), QByteArray("Bearer ") + token.toUtf8());
        QCOMPARE(r.lastBody("/call/end")["reason"].get<std::string>(), std::string("logout"));
        QCOMPARE(r.engine()->count(QStringLiteral("leaveChannel")), 1);
        QCOMPARE(r.state().state, CallState::idle);
        // ...and the teardown followed.
        QVERIFY(!r.client->token());
        QCOMPARE(r.ws->state(), WSConnectionState::disconnected);
        QCOMPARE(auth->state().status, AuthStatus::unauthenticated);
    }
};

// The class is declared in a .cpp file and uses Q_OBJECT, so the generated .moc file has to be
// included after it. Without that include the slots could not be found or linked.
LIRUNE_TEST_MAIN(CallServiceTest)
#include "call_service_test.moc"
