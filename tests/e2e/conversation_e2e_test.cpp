// Two real Lirune processes signed in as two seeded users of the test server:
// one sends a text through its window, the other sees it in its open
// conversation and in its chat list and replies; both windows end with the
// same two messages in order. Screenshots of both windows in both themes.
#include "test_main.h"
#include "two_client_rig.h"

#include <memory>

using namespace lirune;
using namespace lirune::test;
using namespace lirune::test::e2e;

namespace {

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

} // namespace

class ConversationE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;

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
        WindowStage stage(display);
        a->stage = &stage;
        b->stage = &stage;
        QVERIFY2(signIn(_server, *a, alice, display), qPrintable(a->app.output()));
        QVERIFY2(signIn(_server, *b, brian, display), qPrintable(b->app.output()));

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

        // Both windows as they end: brian's, then alice's.
        // Newest at the bottom: for brian alice's text and then his reply,
        // for alice the same two seen from her side.
        QTest::qWait(1000);
        const QImage bEnd = shotWhen(*b, display, QStringLiteral("conversation_%1_b").arg(theme),
                                     [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1String("io")); });
        QVERIFY(!bEnd.isNull());
        QVERIFY2(bubbleSides(bEnd).endsWith(QLatin1String("io")), qPrintable(bubbleSides(bEnd)));
        b->app.stop();
        stage.remove(b->window.id);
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
