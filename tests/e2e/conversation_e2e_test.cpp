// Two real Lirune processes signed in as two seeded users of the test server:
// one sends a text through its window, the other sees it in its open
// conversation and in its chat list and replies; both windows end with the
// same two messages in order. Screenshots of both windows in both themes.
// Then reactions and a recall made through one window's message menu show in
// the other.
#include "core/theme/app_fonts.h"
#include "features/chat/widgets/message_menu/message_context_menu.h"
#include "features/chat/widgets/message_menu/message_menu_model.h"
#include "test_main.h"
#include "two_client_rig.h"

#include <QFontMetricsF>
#include <climits>

using namespace lirune;
using namespace lirune::test;
using namespace lirune::test::e2e;

namespace {

// One bubble of the conversation area: its side ('o' own, at the right with
// the outgoing fill; 'i' another's, at the left with the incoming fill) and
// the rows it covers.
struct BubbleRun {
    QChar side;
    int top = 0;
    int bottom = 0;
    int middle() const { return (top + bottom) / 2; }
};

constexpr QRgb kOutgoingFill = 0xFFEFFEDD, kIncomingFill = 0xFFFFFFFF;

bool nearColour(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
}

bool rowHolds(const QImage &image, int y, int from, int to, QRgb fill) {
    for (int x = from; x <= to; ++x)
        if (nearColour(image.pixel(x, y), fill)) return true;
    return false;
}

// The side of row y: 'o', 'i' or none.
QChar rowSide(const QImage &image, int y) {
    const QRect area = kConversationArea.intersected(image.rect());
    const bool own = rowHolds(image, y, area.right() - 50, area.right() - 30, kOutgoingFill);
    const bool other = rowHolds(image, y, area.left() + 14, area.left() + 24, kIncomingFill);
    return own == other ? QChar() : QChar(own ? 'o' : 'i');
}

// The bubbles from top to bottom. A bubble is a run of rows whose edge column
// holds its fill; runs of a few rows are glyphs, not bubbles.
QList<BubbleRun> bubbleRuns(const QImage &image) {
    QList<BubbleRun> runs;
    if (image.isNull()) return runs;
    const QRect area = kConversationArea.intersected(image.rect());
    BubbleRun current;
    const auto endRun = [&](int y) {
        if (!current.side.isNull() && y - current.top >= 12) {
            current.bottom = y - 1;
            runs.append(current);
        }
        current = BubbleRun();
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QChar side = rowSide(image, y);
        if (side != current.side) {
            endRun(y);
            current.side = side;
            current.top = y;
        }
    }
    endRun(area.bottom() + 1);
    return runs;
}

QString bubbleSides(const QImage &image) {
    QString sides;
    for (const BubbleRun &r : bubbleRuns(image)) sides.append(r.side);
    return sides;
}

// The width of the white lettering of the conversation's last line of white
// text (the recall notice's, when one ends the conversation): the rows from
// the bottom up that hold near-white pixels, up to the first row without.
int lastNoticeInkWidth(const QImage &image) {
    const QRect area = kConversationArea.intersected(image.rect());
    int left = INT_MAX, right = -1;
    bool inText = false;
    for (int y = area.bottom(); y >= area.top(); --y) {
        bool white = false;
        for (int x = area.left() + 60; x <= area.right() - 60; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) >= 245 && qGreen(c) >= 245 && qBlue(c) >= 245) {
                white = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (inText && !white) break;
        inText = inText || white;
    }
    return right < 0 ? 0 : right - left + 1;
}

// Whether a recall notice reading `text` lies under the last bubble: its
// lettering is as wide as the text set in the notice font.
bool showsNotice(const QImage &image, const QString &text) {
    const double expected = QFontMetricsF(theme::appFont(13)).horizontalAdvance(text);
    return qAbs(lastNoticeInkWidth(image) - expected) <= 4;
}

// Pixels of the quick-reaction 👍 (its yellow) in the rows below the
// conversation's last own bubble, where a reaction chip of it sits.
int thumbsUpPixelsUnderLastOwnBubble(const QImage &image) {
    const QList<BubbleRun> runs = bubbleRuns(image);
    if (runs.isEmpty() || runs.last().side != QLatin1Char('o')) return 0;
    const QRect area = kConversationArea.intersected(image.rect());
    int n = 0;
    for (int y = runs.last().bottom + 1; y <= std::min(area.bottom(), runs.last().bottom + 40); ++y)
        for (int x = area.right() - 300; x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) > 140 && qBlue(c) < 110 ? 1 : 0;
        }
    return n;
}

// The message menu as it opens in a window of `window` size for a right
// click at `at` on a message that offers `items` action items: the top-left
// corner of its column.
QPoint menuCorner(QSize window, QPoint at, int items) {
    const int height = MessageContextMenu::kReactionCell + 2 * MessageContextMenu::kReactionPadding +
                       message_menu::kPanelGap + items * MessageContextMenu::kItemHeight +
                       2 * MessageContextMenu::kMenuPadding;
    const int width = 7 * MessageContextMenu::kReactionCell + 2 * MessageContextMenu::kReactionPadding;
    return message_menu::place(window, at, QSize(width, height));
}

QPoint reactionCentre(QPoint corner, int index) {
    const int cell = MessageContextMenu::kReactionCell;
    return corner + QPoint(MessageContextMenu::kReactionPadding + index * cell + cell / 2,
                           MessageContextMenu::kReactionPadding + cell / 2);
}

QPoint itemCentre(QPoint corner, int index) {
    const int menuTop = MessageContextMenu::kReactionCell + 2 * MessageContextMenu::kReactionPadding +
                        message_menu::kPanelGap + MessageContextMenu::kMenuPadding;
    return corner + QPoint(message_menu::kWidth / 2,
                           menuTop + index * MessageContextMenu::kItemHeight + MessageContextMenu::kItemHeight / 2);
}

// Where a right click opens the menu of the last bubble of `side`.
QPoint onLastBubble(const QImage &image, QChar side) {
    const QList<BubbleRun> runs = bubbleRuns(image);
    for (qsizetype i = runs.size() - 1; i >= 0; --i)
        if (runs[i].side == side)
            return QPoint(side == QLatin1Char('o') ? kConversationArea.right() - 40 : kConversationArea.left() + 19,
                          runs[i].middle());
    return {};
}

// A click with the pointer brought there first and the button held a moment:
// the window sees the pointer arrive over a layer that has just opened.
void pressAndRelease(Client &c, const QString &display, QPoint at, int button) {
    c.stage->show(c.window.id);
    const QString id = c.window.id;
    xdotool(display, {"mousemove", "--window", id, QString::number(at.x() - 2), QString::number(at.y())});
    QTest::qWait(150);
    xdotool(display, {"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(150);
    xdotool(display, {"mousedown", QString::number(button)});
    QTest::qWait(150);
    xdotool(display, {"mouseup", QString::number(button)});
    QTest::qWait(150);
}

// The blue of the quote strip in another's bubble: its 3 px bar and the
// quoted sender's name.
constexpr QRgb kIncomingQuoteAccent = 0xFF1E9AFE;

// Pixels of that blue in the left part of the conversation's last bubble
// from another.
int quoteAccentPixelsInLastIncomingBubble(const QImage &image) {
    const QList<BubbleRun> runs = bubbleRuns(image);
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        if (runs[i].side != QLatin1Char('i')) continue;
        int n = 0;
        for (int y = runs[i].top; y <= runs[i].bottom; ++y)
            for (int x = kConversationArea.left(); x <= kConversationArea.left() + 200; ++x)
                n += nearColour(image.pixel(x, y), kIncomingQuoteAccent) ? 1 : 0;
        return n;
    }
    return 0;
}

// The rows covered by the 👍's yellow at the left of the conversation, below
// its last bubble: a large emoji drawn without a bubble spans tens of rows,
// one in a line of text about a dozen.
int thumbsUpInkRowsUnderLastBubble(const QImage &image) {
    const QList<BubbleRun> runs = bubbleRuns(image);
    if (runs.isEmpty()) return 0;
    const QRect area = kConversationArea.intersected(image.rect());
    int top = -1, bottom = -1;
    for (int y = runs.last().bottom + 1; y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.left() + 160; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 140 && qBlue(c) < 110) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    return top < 0 ? 0 : bottom - top + 1;
}

// The composer's emoji button (the second button from the bar's right end)
// and, in the panel it opens, the first cell of the recently used section:
// 👍 while nothing has been picked yet.
const QPoint kEmojiButton(1200 - 12 - 1 - 4 - 44 - 22, 800 - 10 - 1 - 23);
QPoint firstRecentEmojiCell() {
    const int left = kEmojiButton.x() - 22 + 44 + 20 - 380;
    const int top = kEmojiButton.y() - 23 - 10 - 360;
    const int cell = (380 - 108) / 8;
    return QPoint(left + 12 + cell / 2, top + 44 + 6 + 32 + cell / 2);
}

const testserver::Message *lastServerMessage(testserver::TestServer &server, qint64 a, qint64 b) {
    testserver::Chat *chat = server.store().privateChatBetween(a, b);
    return chat && !chat->messages.empty() ? &chat->messages.back() : nullptr;
}

// Alice sends `text` through her window: the server's copy once their chat
// holds one more text and it is hers, or null.
const testserver::Message *sendAsAlice(testserver::TestServer &server, ChatInTwoWindows &w, qint64 alice, qint64 brian,
                                       const QString &text) {
    const qsizetype before = serverTexts(server, alice, brian).size();
    send(w.a, LiruneProcess::e2eDisplay(), text);
    if (!testserver::TestServer::waitUntil([&] { return serverTexts(server, alice, brian).size() == before + 1; }, 15000))
        return nullptr;
    const testserver::Message *sent = lastServerMessage(server, alice, brian);
    return sent && sent->senderId == alice ? sent : nullptr;
}

} // namespace

class ConversationE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;

private Q_SLOTS:
    void initTestCase() { startSeededServer(_server, _users); }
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
        ChatInTwoWindows w;
        QVERIFY2(w.open(_server, alice, brian, theme, QStringLiteral("出发前再确认一下")), qPrintable(w.failure));
        const QImage bBefore = w.b.shot(display, QStringLiteral("conversation_%1_before_b").arg(theme));

        const QString hello = QStringLiteral("hello brian %1").arg(theme);
        const qsizetype before = serverTexts(_server, alice.id, brian.id).size();
        send(w.a, display, hello);
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, alice.id, brian.id).size() == before + 1; }, 15000));
        QCOMPARE(serverTexts(_server, alice.id, brian.id).last(), qMakePair(alice.id, hello));

        // Brian's open conversation and his chat list change with it.
        const QImage bArrived = shotWhen(w.b, display, QStringLiteral("conversation_%1_arrived_b").arg(theme),
                                         [&](const QImage &i) {
                                             return differs(i, bBefore, kConversationArea) &&
                                                    differs(i, bBefore, kChatListArea);
                                         });
        QVERIFY(differs(bArrived, bBefore, kConversationArea));
        QVERIFY(differs(bArrived, bBefore, kChatListArea));

        const QString reply = QStringLiteral("hi alice %1").arg(theme);
        send(w.b, display, reply);
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, alice.id, brian.id).size() == before + 2; }, 15000));
        const auto texts = serverTexts(_server, alice.id, brian.id);
        QCOMPARE(texts.at(texts.size() - 2), qMakePair(alice.id, hello));
        QCOMPARE(texts.last(), qMakePair(brian.id, reply));

        // Both windows as they end: brian's, then alice's.
        // Newest at the bottom: for brian alice's text and then his reply,
        // for alice the same two seen from her side.
        QTest::qWait(1000);
        const QImage bEnd = shotWhen(w.b, display, QStringLiteral("conversation_%1_b").arg(theme),
                                     [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1String("io")); });
        QVERIFY(!bEnd.isNull());
        QVERIFY2(bubbleSides(bEnd).endsWith(QLatin1String("io")), qPrintable(bubbleSides(bEnd)));
        w.quit(w.b);
        const QImage aEnd = shotWhen(w.a, display, QStringLiteral("conversation_%1_a").arg(theme),
                                     [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1String("oi")); });
        QVERIFY(!aEnd.isNull());
        QVERIFY2(bubbleSides(aEnd).endsWith(QLatin1String("oi")), qPrintable(bubbleSides(aEnd)));
        w.a.app.stop();
    }

    // Brian answers alice's text through the "回复" item of his message menu
    // and then sends 👍 from the emoji panel; alice's window shows his reply
    // with the quote of her text in it, and the 👍 large and without a bubble.
    void replyAndEmojiBetweenTwoWindows() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser alice = _users[0], brian = _users[1];
        ChatInTwoWindows w;
        QVERIFY2(w.open(_server, alice, brian, QStringLiteral("light"), QStringLiteral("回复之前")), qPrintable(w.failure));

        const QString question = QStringLiteral("when do we leave");
        const qsizetype before = serverTexts(_server, alice.id, brian.id).size();
        const testserver::Message *asked = sendAsAlice(_server, w, alice.id, brian.id, question);
        QVERIFY2(asked, "the server holds no new text of alice's");
        const QString questionId = asked->msgId;

        // Brian: a right click on her bubble, then the menu's first item.
        const QImage seen = shotWhen(w.b, display, QStringLiteral("reply_before_b"),
                                     [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1Char('i')); });
        const QPoint at = onLastBubble(seen, QLatin1Char('i'));
        QVERIFY2(!at.isNull(), qPrintable(bubbleSides(seen)));
        pressAndRelease(w.b, display, at, 3);
        QTest::qWait(600);
        const QImage menu = w.b.shot(display, QStringLiteral("reply_menu_b"));
        pressAndRelease(w.b, display, itemCentre(menuCorner(menu.size(), at, 6), 0), 1);
        QTest::qWait(500);
        w.b.shot(display, QStringLiteral("reply_mode_b"));

        const QString answer = QStringLiteral("half past eight downstairs");
        send(w.b, display, answer);
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return serverTexts(_server, alice.id, brian.id).size() == before + 2; }, 15000));
        const testserver::Message *replied = lastServerMessage(_server, alice.id, brian.id);
        QVERIFY(replied && replied->senderId == brian.id);
        QCOMPARE(QString::fromStdString(replied->content["text"].get<std::string>()), answer);
        QVERIFY2(replied->replyTo, "the reply went out without its quote");
        QCOMPARE(QString::fromStdString(replied->replyTo->value("msg_id", std::string())), questionId);

        // The emoji panel, and its first recent emoji: one pick, one message.
        pressAndRelease(w.b, display, kEmojiButton, 1);
        QTest::qWait(600);
        w.b.shot(display, QStringLiteral("emoji_panel_b"));
        pressAndRelease(w.b, display, firstRecentEmojiCell(), 1);
        const QString thumbsUp = QStringLiteral("👍");
        QVERIFY(testserver::TestServer::waitUntil(
            [&] {
                const auto texts = serverTexts(_server, alice.id, brian.id);
                return texts.size() == before + 3 && texts.last() == qMakePair(brian.id, thumbsUp);
            },
            15000));
        pressAndRelease(w.b, display, kComposerField, 1); // closes the panel
        w.b.shot(display, QStringLiteral("reply_and_emoji_b"));
        w.quit(w.b);

        const auto shown = [](const QImage &i) {
            return quoteAccentPixelsInLastIncomingBubble(i) > 60 && thumbsUpInkRowsUnderLastBubble(i) > 50;
        };
        const QImage aEnd = shotWhen(w.a, display, QStringLiteral("reply_and_emoji_a"), shown);
        QVERIFY2(shown(aEnd), qPrintable(QStringLiteral("%1 quote %2 emoji rows %3")
                                             .arg(bubbleSides(aEnd))
                                             .arg(quoteAccentPixelsInLastIncomingBubble(aEnd))
                                             .arg(thumbsUpInkRowsUnderLastBubble(aEnd))));
        w.a.app.stop();
    }

    // Brian puts 👍 on alice's text through his message menu and takes it
    // back the same way; alice's window shows the chip under her bubble and
    // then without it. Alice then recalls the text through her menu, and both
    // windows show the recall notice in its place.
    void reactionAndRecallBetweenTwoWindows() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser alice = _users[0], brian = _users[1];
        ChatInTwoWindows w;
        QVERIFY2(w.open(_server, alice, brian, QStringLiteral("light"), QStringLiteral("先看这条")), qPrintable(w.failure));

        const QString text = QStringLiteral("点个赞再撤回");
        const testserver::Message *sent = sendAsAlice(_server, w, alice.id, brian.id, text);
        QVERIFY2(sent, "the server holds no new text of alice's");
        const QString msgId = sent->msgId;
        const auto message = [&]() -> const testserver::Message * {
            testserver::Chat *c = _server.store().privateChatBetween(alice.id, brian.id);
            return c ? c->message(msgId) : nullptr;
        };
        const QString thumbsUp = message_menu::quickReactions().first();

        // A right click on the bubble, then the first quick reaction of the
        // menu (the menu of another's text has six items).
        const auto reactThroughMenu = [&](const QString &shotName) {
            const QImage seen = shotWhen(w.b, display, shotName,
                                         [](const QImage &i) { return bubbleSides(i).endsWith(QLatin1Char('i')); });
            const QPoint at = onLastBubble(seen, QLatin1Char('i'));
            if (at.isNull()) return false;
            pressAndRelease(w.b, display, at, 3);
            QTest::qWait(600);
            const QImage menu = w.b.shot(display, shotName + QStringLiteral("_menu"));
            pressAndRelease(w.b, display, reactionCentre(menuCorner(menu.size(), at, 6), 0), 1);
            return true;
        };

        QVERIFY(reactThroughMenu(QStringLiteral("reaction_before_b")));
        QVERIFY(testserver::TestServer::waitUntil(
            [&] {
                const testserver::Message *m = message();
                return m && m->reactions.size() == 1 && m->reactions.front().userId == brian.id &&
                       m->reactions.front().emoji == thumbsUp;
            },
            15000));
        const QImage aReacted = shotWhen(w.a, display, QStringLiteral("reaction_added_a"), [](const QImage &i) {
            return thumbsUpPixelsUnderLastOwnBubble(i) > 20;
        });
        QVERIFY2(thumbsUpPixelsUnderLastOwnBubble(aReacted) > 20, qPrintable(bubbleSides(aReacted)));

        QVERIFY(reactThroughMenu(QStringLiteral("reaction_added_b")));
        QVERIFY(testserver::TestServer::waitUntil(
            [&] {
                const testserver::Message *m = message();
                return m && m->reactions.empty();
            },
            15000));
        const QImage aCleared = shotWhen(w.a, display, QStringLiteral("reaction_removed_a"), [](const QImage &i) {
            return bubbleSides(i).endsWith(QLatin1Char('o')) && thumbsUpPixelsUnderLastOwnBubble(i) == 0;
        });
        QVERIFY2(bubbleSides(aCleared).endsWith(QLatin1Char('o')), qPrintable(bubbleSides(aCleared)));
        QCOMPARE(thumbsUpPixelsUnderLastOwnBubble(aCleared), 0);

        // Alice's own fresh text: reply, copy, forward, pin, edit, select,
        // recall (the seventh item) and delete.
        const QPoint at = onLastBubble(aCleared, QLatin1Char('o'));
        QVERIFY(!at.isNull());
        pressAndRelease(w.a, display, at, 3);
        QTest::qWait(600);
        const QImage aMenu = w.a.shot(display, QStringLiteral("recall_menu_a"));
        pressAndRelease(w.a, display, itemCentre(menuCorner(aMenu.size(), at, 8), 6), 1);
        QVERIFY(testserver::TestServer::waitUntil(
            [&] {
                const testserver::Message *m = message();
                return m && m->revoked;
            },
            15000));

        const QString seenByBrian = alice.nickname + QStringLiteral("撤回了一条消息");
        const QImage bRecalled = shotWhen(w.b, display, QStringLiteral("recall_b"),
                                          [&](const QImage &i) { return showsNotice(i, seenByBrian); });
        QVERIFY2(showsNotice(bRecalled, seenByBrian),
                 qPrintable(QStringLiteral("%1 %2").arg(bubbleSides(bRecalled)).arg(lastNoticeInkWidth(bRecalled))));
        w.quit(w.b);
        const QString seenByAlice = QStringLiteral("你撤回了一条消息");
        const QImage aRecalled = shotWhen(w.a, display, QStringLiteral("recall_a"),
                                          [&](const QImage &i) { return showsNotice(i, seenByAlice); });
        QVERIFY2(showsNotice(aRecalled, seenByAlice),
                 qPrintable(QStringLiteral("%1 %2").arg(bubbleSides(aRecalled)).arg(lastNoticeInkWidth(aRecalled))));
        w.a.app.stop();
    }
};

LIRUNE_TEST_MAIN(ConversationE2eTest)
#include "conversation_e2e_test.moc"
