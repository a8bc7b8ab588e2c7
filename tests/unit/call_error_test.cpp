/*
 * Checks the message shown when a call fails, how the call type is read from the wire, and how the
 * call state is copied. A failure is built as a time-out, an engine code or other text, and
 * classifyCallError combines it with the name of the attempted action. The expected strings are
 * user-visible, so rewording one means changing its row here too.
 */
#include "core/services/call/call_error.h"
#include "core/services/call/call_models.h"
#include "test_main.h"

#include <QtTest>

using namespace lirune;

class CallErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classify_data() {
        QTest::addColumn<int>("kind"); // 0 timeout, 1 engine, 2 other
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time-out placing") << 0 << 0 << "" << "发起通话" << "发起通话超时，请检查网络后重试";
        QTest::newRow("time-out answering") << 0 << 0 << "" << "接听" << "接听超时，请检查网络后重试";
        // Known engine codes have a fixed message that leaves out the action; the time-out and
        // fallback messages begin with it.
        QTest::newRow("join rejected") << 1 << -17 << "" << "接听" << "加入频道被拒绝，请重试";
        QTest::newRow("not initialised") << 1 << -7 << "" << "发起通话" << "音视频引擎未初始化，请重试";
        QTest::newRow("permission") << 1 << -2 << "" << "发起通话"
                                    << "请在「系统设置 → 隐私与安全性」中允许摄像头/麦克风权限";
        QTest::newRow("token expired") << 1 << 110 << "" << "接听" << "Token 已过期，请重新发起通话";
        // An engine failure is judged by its code alone: the word "network" in its text does not
        // turn it into the network message.
        QTest::newRow("other engine code") << 1 << -3 << "network down" << "接听" << "接听失败 (错误码: -3)";
        QTest::newRow("socket text") << 2 << 0 << "SocketException: reset" << "接听" << "网络连接失败，请检查网络后重试";
        QTest::newRow("network text") << 2 << 0 << "Network is unreachable" << "发起通话"
                                      << "网络连接失败，请检查网络后重试";
        // The words are matched without regard to case, anywhere in the text.
        QTest::newRow("connection text") << 2 << 0 << "CONNECTION closed" << "接听" << "网络连接失败，请检查网络后重试";
        // The raw text is not shown to the user; it gets the same general message as an empty one.
        QTest::newRow("missing app id") << 2 << 0 << "App ID not configured" << "发起通话" << "发起通话失败，请稍后重试";
        QTest::newRow("anything else") << 2 << 0 << "" << "接听" << "接听失败，请稍后重试";
    }
    void classify() {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        const CallFailure f = kind == 0   ? CallFailure::timeout(text)
                              : kind == 1 ? CallFailure::engine(code, text)
                                          : CallFailure::other(text);
        QCOMPARE(classifyCallError(f, action), expected);
    }

    void incomingCallType_data() {
        QTest::addColumn<QVariant>("wire");
        QTest::addColumn<bool>("video");
        QTest::newRow("video") << QVariant(QStringLiteral("video")) << true;
        QTest::newRow("voice") << QVariant(QStringLiteral("voice")) << false;
        // The match is exact and case-sensitive, and whatever is not "video" is handled as a voice
        // call.
        QTest::newRow("other text") << QVariant(QStringLiteral("Video")) << false;
        QTest::newRow("missing") << QVariant() << false;
    }
    void incomingCallType() {
        QFETCH(QVariant, wire);
        QFETCH(bool, video);
        // An invalid QVariant stands for a field missing from the wire, which differs from an
        // empty string.
        const std::optional<QString> v = wire.isValid() ? std::optional<QString>(wire.toString()) : std::nullopt;
        QCOMPARE(callTypeFromWire(v) == CallType::video, video);
    }

    void copyWithClearsTheErrorUnlessGiven() {
        CallServiceState s;
        s = s.copyWith({.state = CallState::incoming, .errorMessage = QStringLiteral("x")});
        QCOMPARE(*s.errorMessage, QStringLiteral("x"));
        // A copy without an error drops the old one, so a stale message disappears on the next
        // state change, while fields such as state carry over.
        s = s.copyWith({.isMuted = true});
        QVERIFY(!s.errorMessage);
        QCOMPARE(s.state, CallState::incoming);
        QVERIFY(s.isMuted);
    }
};

LIRUNE_TEST_MAIN(CallErrorTest)
#include "call_error_test.moc"
