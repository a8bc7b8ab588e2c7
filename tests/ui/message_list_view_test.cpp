#include <QObject>

#include "core/async/scheduler.h"
#include "core/async/shared_future.h"
#include "core/services/api/api_config.h"
#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/ui/frame_ticker.h"
#include "core/ui/virtual_list.h"
#include "fake_scheduler.h"
#include "features/chat/pages/chat_scroll_watcher.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "shared/widgets/avatar_images.h"
#include "test_main.h"

#include <QScreen>
#include <QCoroTask>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace lirune;

namespace {

const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(18, 0)));

// Message `n` of a chat (higher n = newer), 3 minutes apart, from two senders.
MessageItem message(int n, MessageItemType type = MessageItemType::text) {
    MessageItem m;
    m.id = QStringLiteral("m%1").arg(n);
    m.chatId = QStringLiteral("chat");
    m.senderId = (n / 3) % 2 ? QStringLiteral("bob") : QStringLiteral("me");
    m.senderName = m.senderId == QLatin1String("me") ? QStringLiteral("我") : QStringLiteral("Bob");
    m.isMine = m.senderId == QLatin1String("me");
    m.type = type;
    m.content = n % 5 ? QStringLiteral("message %1").arg(n)
                      : QStringLiteral("a longer message %1 that wraps over more than one line of the bubble in "
                                       "a list of this width, to give the rows different heights").arg(n);
    m.createdAt = kNow + (qint64(n) - 10000) * 180 * 1000000;
    m.seq = n;
    return m;
}

// Messages first..last, newest first.
QList<MessageItem> messages(int first, int last, MessageItemType type = MessageItemType::text) {
    QList<MessageItem> out;
    for (int n = last; n >= first; --n) out.append(message(n, type));
    return out;
}

// A bubble kind whose per-message state counts its live instances.
struct CountedState final : BubbleState {
    static inline int alive = 0;
    CountedState() { ++alive; }
    ~CountedState() override { --alive; }
};
class CountingKind final : public BubbleKind {
public:
    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &, double, BubbleContext &ctx) const override {
        ctx.state<CountedState>();
        auto l = std::make_unique<BubbleLayout>();
        l->size = QSizeF(120, 40);
        return l;
    }
    void paint(QPainter &, const QPointF &, const BubbleLayout &, const BubbleSpec &, BubbleContext &ctx) const override {
        ctx.state<CountedState>();
    }
};
const BubbleKinds::Registration countingKindRegistration({MessageItemType::poll},
                                                         [] { return std::make_unique<CountingKind>(); });

// A kind that is one spot and notes the presses and taps it is told of.
class PressRecordingKind final : public BubbleKind {
public:
    static inline QStringList events;
    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &, double, BubbleContext &) const override {
        auto l = std::make_unique<BubbleLayout>();
        l->size = QSizeF(120, 40);
        l->spots.append({0, QRectF(0, 0, 120, 40)});
        return l;
    }
    void paint(QPainter &, const QPointF &, const BubbleLayout &, const BubbleSpec &, BubbleContext &) const override {}
    void pressChanged(int spotId, bool down, const BubbleSpec &spec, BubbleContext &) const override {
        events << QStringLiteral("%1 %2 %3").arg(down ? "down" : "up", spec.message->id).arg(spotId);
    }
    void activate(int spotId, const BubbleSpec &spec, BubbleContext &) const override {
        events << QStringLiteral("tap %1 %2").arg(spec.message->id).arg(spotId);
    }
};
const BubbleKinds::Registration pressRecordingKindRegistration({MessageItemType::location},
                                                               [] { return std::make_unique<PressRecordingKind>(); });

// A kind that moves for a while after its first paint, as a picture fades
// in, and notes when each message was last painted.
struct MovingState final : BubbleState {
    qint64 since = -1; // the first paint
};
class MovingKind final : public BubbleKind {
public:
    static constexpr qint64 kMovesMs = 200;
    static inline QHash<QString, qint64> lastPaint;
    std::unique_ptr<BubbleLayout> layout(const BubbleSpec &, double, BubbleContext &) const override {
        auto l = std::make_unique<BubbleLayout>();
        l->size = QSizeF(120, 40);
        return l;
    }
    void paint(QPainter &, const QPointF &, const BubbleLayout &, const BubbleSpec &spec, BubbleContext &ctx) const override {
        MovingState &s = ctx.state<MovingState>();
        const qint64 now = scheduler().nowMs();
        if (s.since < 0) s.since = now;
        lastPaint[spec.message->id] = now;
    }
    bool animates(const BubbleSpec &, BubbleContext &ctx) const override {
        const MovingState &s = ctx.state<MovingState>();
        return s.since >= 0 && scheduler().nowMs() - s.since < kMovesMs;
    }
};
const BubbleKinds::Registration movingKindRegistration({MessageItemType::gif},
                                                       [] { return std::make_unique<MovingKind>(); });

// What can change about shown rows after they were laid out and painted.
enum class ShownRowChange {
    confirmed,       // the server numbered the own message: time and check instead of the spinner
    read,            // its status went on to read
    edited,          // the edited label comes before the time
    contentEdited,   // another text, another size
    reactionCounted, // a second 👍: the chip shows "2"
    reactionAdded,   // chips where there were none
    reactionsGone,   // no chips any more
    senderRenamed,   // another initial on the placeholder avatar
    dark,            // the theme went dark
    colours,         // other bubble colours
    language,        // English chosen: the day divider and the edited label
};

// The rows of a group chat that every kind of change above touches: Bob's
// message (the last of his group, so with his avatar) and an own message the
// server has not numbered yet.
QList<MessageItem> shownRows(std::optional<ShownRowChange> change) {
    MessageItem bob = message(2);
    bob.senderId = QStringLiteral("bob");
    bob.senderName = QStringLiteral("Bob");
    bob.isMine = false;
    bob.content = QStringLiteral("see you at nine");
    auto thumbs = std::make_shared<QList<MessageReaction>>();
    thumbs->append({QStringLiteral("👍"), QStringLiteral("me"), QStringLiteral("我"), bob.createdAt});
    bob.reactions = thumbs;
    MessageItem mine = message(3);
    mine.senderId = QStringLiteral("me");
    mine.senderName = QStringLiteral("我");
    mine.isMine = true;
    mine.content = QStringLiteral("ok");
    mine.seq = 0;
    mine.status = MessageStatus::sending;
    mine.reactions = {};
    if (change) switch (*change) {
    case ShownRowChange::confirmed:
        mine.seq = 3;
        mine.status = MessageStatus::sent;
        break;
    case ShownRowChange::read:
        mine.seq = 3;
        mine.status = MessageStatus::read;
        break;
    case ShownRowChange::edited: bob.isEdited = true; break;
    case ShownRowChange::contentEdited: bob.content = QStringLiteral("see you at nine, at the station by the river"); break;
    case ShownRowChange::reactionCounted: {
        auto two = std::make_shared<QList<MessageReaction>>(*thumbs);
        two->append({QStringLiteral("👍"), QStringLiteral("amy"), QStringLiteral("Amy"), bob.createdAt});
        bob.reactions = two;
        break;
    }
    case ShownRowChange::reactionAdded: {
        auto heart = std::make_shared<QList<MessageReaction>>();
        heart->append({QStringLiteral("❤"), QStringLiteral("bob"), QStringLiteral("Bob"), mine.createdAt});
        mine.reactions = heart;
        break;
    }
    case ShownRowChange::reactionsGone: bob.reactions = {}; break;
    case ShownRowChange::senderRenamed: bob.senderName = QStringLiteral("Zed"); break;
    case ShownRowChange::language: bob.isEdited = true; break; // the same rows before and after
    case ShownRowChange::dark:
    case ShownRowChange::colours: break;
    }
    return {mine, bob};
}

// A list of the rows above, in a view of its own.
struct ShownRowsList {
    MessageListView list;
    explicit ShownRowsList(std::optional<ShownRowChange> change) {
        list.resize(420, 300);
        list.setChatType(ChatType::group);
        list.show();
        apply(change);
    }
    void apply(std::optional<ShownRowChange> change) {
        list.setMessages(shownRows(change));
        if (change == ShownRowChange::dark) list.setDark(true);
        if (change == ShownRowChange::colours) list.setBubbleColors(0xFF2B5278, 0xFF182533);
    }
    QImage picture() { return list.grab().toImage(); }
};

struct ListFixture {
    FakeScheduler clock{kNow};
    MessageListView list;
    explicit ListFixture(const QList<MessageItem> &items, ChatType type = ChatType::group) {
        list.resize(420, 600);
        list.setChatType(type);
        list.show();
        list.setMessages(items);
    }
    QPoint center(const QString &id) const {
        const QRect r = list.messageRect(id);
        return list.view()->viewport()->mapFrom(&list, r.center());
    }
};

// What the list's window shows now, as painted so far (not a fresh paint).
QImage listShown(QWidget &list) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return list.screen()->grabWindow(list.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class MessageListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noWidgetPerMessage() {
        ListFixture small(messages(1, 10));
        ListFixture large(messages(1, 500));
        QCOMPARE(large.list.findChildren<QWidget *>().size(), small.list.findChildren<QWidget *>().size());
        // Only rows near the view are laid out.
        QVERIFY(large.list.view()->measuredRowCount() < 60);
    }

    void opensAtTheNewestEnd() {
        ListFixture f(messages(1, 500));
        QCOMPARE(f.list.offset(), 0);
        const QRect newest = f.list.messageRect(QStringLiteral("m500"));
        QVERIFY(!newest.isEmpty());
        // The newest row sits above the newest-end padding (12 px with no bottom area).
        QVERIFY(qAbs(newest.bottom() + 1 - (f.list.height() - MessageListView::kEdgePadding)) <= 8);
        f.list.setNewestPadding(100);
        QVERIFY(qAbs(f.list.messageRect(QStringLiteral("m500")).bottom() + 1 -
                     (f.list.height() - 100 - MessageListView::kEdgePadding)) <= 8);
    }

    // Scrolling to the top of 500 rows asks for one older page; scroll events
    // while it loads ask for none; the page it brings does not move the view.
    void scrolledToTheTopLoadsOneOlderPage() {
        ListFixture f(messages(101, 600));
        int loads = 0;
        std::optional<Completer<bool>> pending;
        ChatScrollWatcher watcher(
            f.list,
            [&]() -> QCoro::Task<void> {
                ++loads;
                pending.emplace();
                co_await pending->future();
            },
            {});
        MessageListView::Handlers handlers;
        handlers.scrolled = [&] { watcher.onScroll(); };
        f.list.setHandlers(handlers);
        QScrollBar *bar = f.list.view()->verticalScrollBar();
        for (int step = 0; step < 400 && bar->value() > 0; ++step) bar->setValue(std::max(0, bar->value() - 300));
        QCOMPARE(bar->value(), 0);
        for (int i = 0; i < 5; ++i) { // more scroll events at the top
            bar->setValue(20);
            bar->setValue(0);
        }
        QCOMPARE(loads, 1);
        QVERIFY(watcher.isLoadingMore());
        QVERIFY(watcher.showScrollToBottom());

        // The older page arrives: the rows on screen stay where they were.
        const QRect before = f.list.messageRect(QStringLiteral("m102"));
        QVERIFY(!before.isEmpty());
        f.list.setMessages(messages(71, 600));
        QCOMPARE(f.list.messageRect(QStringLiteral("m102")), before);
        pending->complete(true);
        QVERIFY(!watcher.isLoadingMore());
        QCOMPARE(loads, 1); // no scroll event, no load
        bar->setValue(bar->value() - 1);
        bar->setValue(0);
        QCOMPARE(loads, 2);
        pending->complete(true); // the second page arrives while the watcher lives
        QVERIFY(!watcher.isLoadingMore());
    }

    // An older page put in at the oldest end leaves the list as making every
    // row again does: the same rows in the same places, wherever it stood.
    void olderPageInsertMatchesARebuild_data() {
        QTest::addColumn<int>("offset"); // from the newest end; -1: the oldest end
        QTest::newRow("at the newest end") << 0;
        QTest::newRow("in the middle") << 3000;
        QTest::newRow("at the oldest end") << -1;
    }
    void olderPageInsertMatchesARebuild() {
        QFETCH(int, offset);
        ListFixture inserted(messages(101, 300));
        ListFixture rebuilt(messages(101, 300));
        for (ListFixture *f : {&inserted, &rebuilt}) f->list.jumpToOffset(offset < 0 ? f->list.maxOffset() : offset);
        QCOMPARE(inserted.list.offset(), rebuilt.list.offset());
        inserted.list.appendOlderMessages(messages(71, 300), 30);
        rebuilt.list.setMessages(messages(71, 300));
        QVERIFY(inserted.list.messages() == rebuilt.list.messages());
        QCOMPARE(inserted.list.offset(), rebuilt.list.offset());
        QCOMPARE(inserted.list.maxOffset(), rebuilt.list.maxOffset());
        int shown = 0;
        for (int n = 71; n <= 300; ++n) {
            const QString id = QStringLiteral("m%1").arg(n);
            QCOMPARE(inserted.list.messageRect(id), rebuilt.list.messageRect(id));
            shown += !rebuilt.list.messageRect(id).isEmpty();
        }
        QVERIFY(shown > 3);
    }

    // A list read where it lies, as the conversation screen reads its
    // notifier's: older pages appended to it in place, then a change
    // published as a new list (the one it replaces kept until the view has
    // seen it). An edit to a message of the oldest page shows in its row as
    // in a list made from scratch; a message dropped leaves nothing behind.
    void followedListShowsChangesToOlderPages() {
        const auto published = std::make_shared<MessageItems>(MessageItems::fromList(messages(201, 300)));
        ListFixture f({});
        f.list.followMessages(published);
        for (int first = 171; first >= 111; first -= 30) {
            published->append(messages(first, first + 29));
            f.list.followMessages(published, 30);
        }
        QCOMPARE(f.list.messages().size(), 190);
        f.list.jumpToOffset(f.list.maxOffset());
        f.list.jumpToOffset(f.list.maxOffset()); // the estimate above settles
        const auto publish = [&](MessageItems next) {
            const MessageItems replaced = std::exchange(*published, std::move(next));
            f.list.followMessages(published);
        };

        MessageItems edited = *published;
        MessageItem &m113 = edited[300 - 113];
        QCOMPARE(m113.id, QStringLiteral("m113"));
        m113.content = QStringLiteral("edited: a longer text that takes more than one line of a bubble in a list "
                                      "of this width, so the row grows");
        m113.isEdited = true;
        const QRect before = f.list.messageRect(QStringLiteral("m113"));
        QVERIFY(!before.isEmpty());
        publish(edited);
        ListFixture fresh(edited.toList());
        for (ListFixture *l : {&f, &fresh}) {
            l->list.jumpToOffset(l->list.maxOffset());
            l->list.jumpToOffset(l->list.maxOffset());
        }
        const QRect after = f.list.messageRect(QStringLiteral("m113"));
        QVERIFY(after.height() > before.height());
        QCOMPARE(after, fresh.list.messageRect(QStringLiteral("m113")));
        QCOMPARE(f.list.grab(after).toImage(), fresh.list.grab(after).toImage());

        QList<MessageItem> dropped = published->toList();
        dropped.removeAt(300 - 113);
        publish(MessageItems::fromList(dropped));
        QVERIFY(f.list.messageRect(QStringLiteral("m113")).isEmpty());
        QVERIFY(!f.list.hasBubbleState(QStringLiteral("m113")));
        QVERIFY(f.list.messages() == dropped);
        QVERIFY(!f.list.messageRect(QStringLiteral("m112")).isEmpty());
    }

    void jumpButtonFollowsTheOffset() {
        ListFixture f(messages(1, 300));
        ChatScrollWatcher watcher(f.list, {}, {});
        std::vector<bool> changes;
        auto sub = watcher.onShowScrollToBottomChanged([&](bool v) { changes.push_back(v); });
        MessageListView::Handlers handlers;
        handlers.scrolled = [&] { watcher.onScroll(); };
        f.list.setHandlers(handlers);
        f.list.jumpToOffset(200);
        QVERIFY(!watcher.showScrollToBottom());
        f.list.jumpToOffset(201);
        QVERIFY(watcher.showScrollToBottom());
        f.list.jumpToOffset(1000);
        f.list.jumpToOffset(0);
        QCOMPARE(changes, (std::vector<bool>{true, false})); // written only on change
    }

    void composerLosesFocusAfterScrolling() {
        ListFixture f(messages(1, 300));
        bool focused = true;
        int unfocused = 0;
        ChatScrollWatcher watcher(f.list, {}, {[&] { return focused; }, [&] {
                                                     focused = false;
                                                     ++unfocused;
                                                 }});
        MessageListView::Handlers handlers;
        handlers.scrolled = [&] { watcher.onScroll(); };
        f.list.setHandlers(handlers);
        f.list.jumpToOffset(100);
        f.clock.advance(200);
        f.list.jumpToOffset(150); // restarts the 300 ms
        f.clock.advance(299);
        QCOMPARE(unfocused, 0);
        f.clock.advance(1);
        QCOMPARE(unfocused, 1);
    }

    // A new incoming message at the newest end grows in over 220 ms; own
    // messages, rows before the first load and rebuilt rows show at once.
    void arrival_data() {
        QTest::addColumn<bool>("loadDone");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("animates");
        QTest::newRow("incoming") << true << false << true;
        QTest::newRow("own") << true << true << false;
        QTest::newRow("before the first load") << false << false << false;
    }
    void arrival() {
        QFETCH(bool, loadDone);
        QFETCH(bool, mine);
        QFETCH(bool, animates);
        ListFixture f(messages(1, 40));
        f.list.setInitialLoadDone(loadDone);
        QList<MessageItem> next = messages(1, 40);
        MessageItem fresh = message(41);
        fresh.isMine = mine;
        fresh.senderId = mine ? QStringLiteral("me") : QStringLiteral("bob");
        next.prepend(fresh);
        f.list.setMessages(next);
        if (!animates) {
            QCOMPARE(f.list.arrivalFraction(QStringLiteral("m41")), 1.0);
            return;
        }
        QVERIFY(f.list.arrivalFraction(QStringLiteral("m41")) < 0.01);
        const int full = f.list.messageRect(QStringLiteral("m40")).height();
        f.clock.advance(110);
        const double mid = f.list.arrivalFraction(QStringLiteral("m41"));
        QVERIFY2(mid > 0.5 && mid < 1.0, qPrintable(QString::number(mid))); // ease-out: past half at half time
        QVERIFY(f.list.isTicking());
        f.clock.advance(120);
        QCOMPARE(f.list.arrivalFraction(QStringLiteral("m41")), 1.0);
        f.clock.advance(32);
        QVERIFY(!f.list.isTicking()); // an idle list holds no timer
        QVERIFY(full > 0);
        // A message arrives only once: the same list again does not replay it.
        f.list.setMessages(messages(1, 40));
        f.list.setMessages(next);
        QCOMPARE(f.list.arrivalFraction(QStringLiteral("m41")), 1.0);
    }

    void rebuildDuringAnArrivalShowsTheRowAtOnce() {
        ListFixture f(messages(1, 40));
        f.list.setInitialLoadDone(true);
        QList<MessageItem> next = messages(1, 41);
        next[0].isMine = false;
        next[0].senderId = QStringLiteral("bob");
        f.list.setMessages(next);
        f.clock.advance(50);
        QVERIFY(f.list.arrivalFraction(QStringLiteral("m41")) < 1.0);
        next[1].isRead = true; // any change of the list
        f.list.setMessages(next);
        QCOMPARE(f.list.arrivalFraction(QStringLiteral("m41")), 1.0);
    }

    void flashFadesAndRestarts() {
        ListFixture f(messages(1, 40));
        const QString id = QStringLiteral("m38");
        f.list.setHighlight(std::make_pair(id, 1));
        QCOMPARE(f.list.flashValue(id), 1.0);
        f.clock.advance(600);
        const double half = f.list.flashValue(id);
        QVERIFY(half > 0.0 && half < 0.6);
        f.list.setHighlight(std::make_pair(id, 2)); // the same row again: from full strength
        QCOMPARE(f.list.flashValue(id), 1.0);
        f.clock.advance(1200);
        QCOMPARE(f.list.flashValue(id), 0.0);
        // Flashing another row ends the first at once.
        f.list.setHighlight(std::make_pair(id, 3));
        f.list.setHighlight(std::make_pair(QStringLiteral("m39"), 4));
        QCOMPARE(f.list.flashValue(id), 0.0);
        QCOMPARE(f.list.flashValue(QStringLiteral("m39")), 1.0);
        f.list.setHighlight(std::nullopt);
        QCOMPARE(f.list.flashValue(QStringLiteral("m39")), 0.0);
    }

    // A picture fades in over several frames; the frame that comes after the
    // fade ended still paints it, so it never stays half transparent.
    void pictureEndsFullyFadedIn() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("red.png"));
        QImage red(400, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(file));
        QList<MessageItem> items = messages(1, 6);
        MessageItem &picture = items[0];
        picture.type = MessageItemType::image;
        picture.isMine = false;
        picture.senderId = QStringLiteral("bob");
        picture.content.clear();
        picture.localPath = file;
        picture.width = 400;
        picture.height = 300;
        ListFixture f(items);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        // Frames go by until nothing in the list moves any more: the picture
        // was decoded off the UI thread meanwhile and has faded in.
        QTRY_VERIFY((f.clock.advance(ui::FrameTicker::kFrameMs), listShown(f.list), !f.list.isTicking()));
        const QImage shown = listShown(f.list);
        const QPoint middle = f.list.messageRect(picture.id).center();
        QCOMPARE(QColor(shown.pixel(middle)), QColor(Qt::red));
        QCOMPARE(shown, f.list.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // A bubble that moves by itself is painted on every frame until it
    // stops, and once more as it stops; then the list stops ticking. Its
    // row scrolled far away takes the state along, and nothing ticks for it.
    void movingBubblePaintsUntilItStops_data() {
        QTest::addColumn<bool>("scrollAway");
        QTest::newRow("in view") << false;
        QTest::newRow("scrolled away while moving") << true;
    }
    void movingBubblePaintsUntilItStops() {
        QFETCH(bool, scrollAway);
        QList<MessageItem> items = messages(1, 200);
        MessageItem &moving = items[1]; // m199
        moving.type = MessageItemType::gif;
        MovingKind::lastPaint.clear();
        ListFixture f(items);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        listShown(f.list);
        QVERIFY(MovingKind::lastPaint.contains(moving.id));
        const qint64 firstPaint = MovingKind::lastPaint.value(moving.id);
        QVERIFY(f.list.isTicking());
        if (scrollAway) {
            f.list.jumpToOffset(f.list.maxOffset());
            f.list.jumpToOffset(f.list.maxOffset());
            listShown(f.list);
            QVERIFY(!f.list.hasBubbleState(moving.id));
        }
        for (int frame = 0; frame < 40 && f.list.isTicking(); ++frame) {
            f.clock.advance(ui::FrameTicker::kFrameMs);
            listShown(f.list);
            if (!scrollAway) {
                // Painted on every frame while it moves.
                QCOMPARE(MovingKind::lastPaint.value(moving.id), f.clock.nowMs());
            }
        }
        QVERIFY(!f.list.isTicking());
        if (scrollAway) {
            QVERIFY(MovingKind::lastPaint.value(moving.id) < firstPaint + MovingKind::kMovesMs);
        } else {
            QVERIFY(MovingKind::lastPaint.value(moving.id) >= firstPaint + MovingKind::kMovesMs);
            QVERIFY(f.list.hasBubbleState(moving.id));
        }
    }

    // The spinner of an own message being sent turns (the list ticks and
    // paints it) until the server confirms the message.
    void sendingSpinnerTurnsUntilConfirmed() {
        QList<MessageItem> items = messages(1, 30);
        MessageItem &mine = items[0]; // m30
        mine.isMine = true;
        mine.senderId = QStringLiteral("me");
        mine.status = MessageStatus::sending;
        ListFixture f(items);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        listShown(f.list);
        QVERIFY(!f.list.hasBubbleState(mine.id));
        for (int frame = 0; frame < 20; ++frame) {
            f.clock.advance(ui::FrameTicker::kFrameMs);
            listShown(f.list);
            QVERIFY(f.list.isTicking());
        }
        mine.status = MessageStatus::sent;
        mine.seq = 30;
        f.list.setMessages(items);
        for (int frame = 0; frame < 4; ++frame) {
            f.clock.advance(ui::FrameTicker::kFrameMs);
            listShown(f.list);
        }
        QVERIFY(!f.list.isTicking());
    }

    // State a bubble keeps (loads, playback) lives only while its row is near
    // the view: scrolled far away or removed from the list, it is gone.
    void bubbleStateLeavesWithItsRow() {
        CountedState::alive = 0;
        {
            ListFixture f(messages(1, 400, MessageItemType::poll));
            QVERIFY(CountedState::alive > 0);
            QVERIFY(CountedState::alive < 80);
            QCOMPARE(CountedState::alive, f.list.bubbleStateCount());
            QVERIFY(f.list.bubbleStateCount() > 0);
            QVERIFY(f.list.hasBubbleState(QStringLiteral("m400")));
            const int atNewest = CountedState::alive;
            f.list.jumpToOffset(f.list.maxOffset());
            f.list.jumpToOffset(f.list.maxOffset()); // the estimate above settles
            QCOMPARE(f.list.offset(), f.list.maxOffset());
            QVERIFY(CountedState::alive <= atNewest + 40);
            // The newest rows are far away now: their state is gone.
            QVERIFY(f.list.messageRect(QStringLiteral("m400")).isEmpty());
            QVERIFY(!f.list.hasBubbleState(QStringLiteral("m400")));
            QVERIFY(f.list.hasBubbleState(QStringLiteral("m1")));
            f.list.setMessages(messages(1, 10, MessageItemType::poll));
            QVERIFY(CountedState::alive <= 10);
            f.list.setMessages({});
            QCOMPARE(CountedState::alive, 0);
        }
        QCOMPARE(CountedState::alive, 0);
    }

    void gestures() {
        QList<MessageItem> items = messages(1, 30);
        items[1].isDeleted = true; // m29: an own recalled text
        items[1].senderId = QStringLiteral("me");
        items[1].isMine = true;
        ListFixture f(items);
        QList<QString> menus, reEdits, toggles;
        int pressed = 0;
        MessageListView::Handlers h;
        h.openMenu = [&](const MessageItem &m, QPoint) { menus << m.id; };
        h.reEdit = [&](const MessageItem &m) { reEdits << m.id; };
        h.toggleSelection = [&](const QString &id) { toggles << id; };
        h.pressed = [&] { ++pressed; };
        f.list.setHandlers(h);
        QWidget *vp = f.list.view()->viewport();
        const QRect bubbleRow = f.list.messageRect(QStringLiteral("m30"));
        // A right press on the bubble opens the menu at once.
        const QPoint onBubble = vp->mapFrom(&f.list, QPoint(bubbleRow.right() - 30, bubbleRow.center().y()));
        QTest::mousePress(vp, Qt::RightButton, {}, onBubble);
        QTest::mouseRelease(vp, Qt::RightButton, {}, onBubble);
        QCOMPARE(menus, QList<QString>{QStringLiteral("m30")});
        // A long press (500 ms) opens it too; a short click does not.
        QTest::mousePress(vp, Qt::LeftButton, {}, onBubble);
        f.clock.advance(499);
        QCOMPARE(menus.size(), 1);
        f.clock.advance(1);
        QCOMPARE(menus.size(), 2);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, onBubble);
        QTest::mouseClick(vp, Qt::LeftButton, {}, onBubble);
        QCOMPARE(menus.size(), 2);
        QVERIFY(pressed >= 3);
        // The recall notice offers the edit link.
        const QRect recall = f.list.messageRect(QStringLiteral("m29"));
        QVERIFY(!recall.isEmpty());
        bool found = false;
        for (int x = recall.left(); x < recall.right() && !found; x += 4) {
            QTest::mouseClick(vp, Qt::LeftButton, {}, vp->mapFrom(&f.list, QPoint(x, recall.center().y())));
            found = !reEdits.isEmpty();
        }
        QCOMPARE(reEdits, QList<QString>{QStringLiteral("m29")});
        // In multi-select mode a tap anywhere on a bubble row toggles it and opens nothing.
        f.list.setSelection(true, {});
        const QRect row = f.list.messageRect(QStringLiteral("m28"));
        QTest::mouseClick(vp, Qt::LeftButton, {}, vp->mapFrom(&f.list, QPoint(row.left() + 4, row.center().y())));
        QTest::mousePress(vp, Qt::RightButton, {}, vp->mapFrom(&f.list, row.center()));
        QCOMPARE(toggles, QList<QString>{QStringLiteral("m28")});
        QCOMPARE(menus.size(), 2);
    }

    // A kind hears when a press on its spot begins and ends: before the tap
    // on a click, and without a tap when the pointer moves away or a long
    // press opens the menu.
    void spotPresses() {
        ListFixture f(messages(1, 10, MessageItemType::location));
        QWidget *vp = f.list.view()->viewport();
        const QRect own = f.list.messageRect(QStringLiteral("m2")); // an own message: kept to the right
        QVERIFY(!own.isEmpty());
        const QPoint at = vp->mapFrom(&f.list, QPoint(own.right() - 30, own.center().y()));
        PressRecordingKind::events.clear();
        QTest::mouseClick(vp, Qt::LeftButton, {}, at);
        QCOMPARE(PressRecordingKind::events, (QStringList{"down m2 0", "up m2 0", "tap m2 0"}));
        PressRecordingKind::events.clear();
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseMove(vp, at + QPoint(0, 40));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(0, 40));
        QCOMPARE(PressRecordingKind::events, (QStringList{"down m2 0", "up m2 0"}));
        PressRecordingKind::events.clear();
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        f.clock.advance(MessageListView::kLongPressMs);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
        QCOMPARE(PressRecordingKind::events, (QStringList{"down m2 0", "up m2 0"}));
    }

    // Revealing a row puts its lower edge at 0.35 of the free height above
    // the list's lower edge.
    void revealPlacesTheRow() {
        ListFixture f(messages(1, 300));
        const QString id = QStringLiteral("m150");
        QVERIFY(!f.list.isRowBuilt(id));
        const auto target = f.list.offsetToReveal(id, 0.35);
        QVERIFY(target);
        bool done = false;
        f.list.animateToOffset([&] { return *f.list.offsetToReveal(id, 0.35); }, 300, nullptr, [&] { done = true; });
        f.clock.advance(150);
        QVERIFY(!done);
        f.clock.advance(200);
        QVERIFY(done);
        QVERIFY(f.list.isRowBuilt(id));
        const QRect r = f.list.messageRect(id);
        const double vh = f.list.view()->viewport()->height();
        QVERIFY2(qAbs((vh - (r.bottom() + 1)) - (vh - r.height()) * 0.35) <= 1.5,
                 qPrintable(QStringLiteral("%1 %2").arg(r.bottom()).arg(r.height())));
        QVERIFY(!f.list.offsetToReveal(QStringLiteral("absent"), 0.35));
    }
    // Rows already laid out and painted that change (their message, the
    // theme, the colours) paint exactly as rows first shown that way: no
    // time, initial, chip or size from before the change is left.
    void changedRowsPaintAsNew_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("server numbered the message") << int(ShownRowChange::confirmed);
        QTest::newRow("read") << int(ShownRowChange::read);
        QTest::newRow("edited label") << int(ShownRowChange::edited);
        QTest::newRow("text edited") << int(ShownRowChange::contentEdited);
        QTest::newRow("reaction counted") << int(ShownRowChange::reactionCounted);
        QTest::newRow("reaction added") << int(ShownRowChange::reactionAdded);
        QTest::newRow("reactions removed") << int(ShownRowChange::reactionsGone);
        QTest::newRow("sender renamed") << int(ShownRowChange::senderRenamed);
        QTest::newRow("dark theme") << int(ShownRowChange::dark);
        QTest::newRow("bubble colours") << int(ShownRowChange::colours);
        QTest::newRow("language") << int(ShownRowChange::language);
    }
    void changedRowsPaintAsNew() {
        QFETCH(int, change);
        FakeScheduler clock(kNow);
        // A language change keeps the rows and switches the language the
        // container holds; every other change is one of the rows'.
        const bool language = ShownRowChange(change) == ShownRowChange::language;
        std::optional<AppContainer> container;
        if (language) AppContainer::setCurrent(&container.emplace());
        const auto setLanguage = [&](i18n::AppLanguage l) {
            QCoro::waitFor(container->read(i18n::languageProvider)->setLanguage(l));
        };
        const auto restore = qScopeGuard([&] {
            if (!language) return;
            setLanguage(i18n::AppLanguage::zhCN);
            AppContainer::setCurrent(nullptr);
        });
        ShownRowsList changed(language ? std::optional(ShownRowChange::language) : std::nullopt);
        const QImage before = changed.picture();
        if (language) setLanguage(i18n::AppLanguage::en);
        else changed.apply(ShownRowChange(change));
        ShownRowsList fresh{ShownRowChange(change)};
        const QImage after = changed.picture();
        QVERIFY(after != before); // the change shows
        QVERIFY(after == fresh.picture());
        if (ShownRowChange(change) == ShownRowChange::senderRenamed) {
            // Bob's avatar (bottom left of his row) shows the new initial;
            // lists of one process share drawn placeholders, so it is
            // checked against the picture from before.
            const QRect row = changed.list.messageRect(QStringLiteral("m2"));
            const QRect avatar(MessageListView::kSideMargin + int(MessageBubble::kSidePadding),
                               row.bottom() + 1 - int(MessageBubble::kGroupGap + MessageBubble::kAvatarSize),
                               int(MessageBubble::kAvatarSize), int(MessageBubble::kAvatarSize));
            QVERIFY(after.copy(avatar) != before.copy(avatar));
        }
    }

    // An avatar picture that arrives after its row was painted shows in that
    // row at once, and the rest of the list stays as it was; also a picture
    // another list decoded already, which arrives while the row paints.
    void avatarShowsInItsRowWhenLoaded_data() {
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("decodedBefore");
        QTest::newRow("sender avatar") << false << false;
        QTest::newRow("contact card") << true << false;
        QTest::newRow("sender avatar decoded before") << false << true;
        QTest::newRow("contact card decoded before") << true << true;
    }
    void avatarShowsInItsRowWhenLoaded() {
        QFETCH(bool, card);
        QFETCH(bool, decodedBefore);
        QTemporaryDir dir;
        const QString file = dir.filePath(card ? QStringLiteral("card.png") : QStringLiteral("bob.png"));
        QImage red(96, 96, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(file));
        const QString url = QStringLiteral("http://avatars.test/%1.png").arg(card ? u"card" : u"bob");
        AvatarFileMemo::instance().put(ApiConfig::getMediaUrl(url), file);

        QList<MessageItem> items = messages(1, 12);
        MessageItem &bob = items[1]; // m11, the newest of Bob's group: with his avatar
        QCOMPARE(bob.senderId, QStringLiteral("bob"));
        if (card) {
            bob.type = MessageItemType::contact;
            bob.contactUserId = QStringLiteral("carol");
            bob.contactName = QStringLiteral("Carol");
            bob.contactAvatar = url;
        } else {
            bob.senderAvatar = url;
        }
        QList<MessageItem> plain = items;
        plain[1].senderAvatar.reset();
        plain[1].contactAvatar.reset();
        const auto redIn = [](const QImage &image, const QRect &r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixel(x, y) == qRgb(255, 0, 0)) return true;
            return false;
        };
        if (decodedBefore) {
            MessageListView earlier;
            earlier.resize(420, 600);
            earlier.setChatType(ChatType::group);
            earlier.setMessages(items);
            earlier.show();
            QVERIFY(QTest::qWaitForWindowExposed(&earlier));
            QTRY_VERIFY(redIn(listShown(earlier), earlier.messageRect(bob.id)));
        }
        MessageListView without;
        without.resize(420, 600);
        without.setChatType(ChatType::group);
        without.setMessages(plain);
        without.show();
        MessageListView list;
        list.resize(420, 600);
        list.setChatType(ChatType::group);
        list.setMessages(items);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect row = list.messageRect(bob.id);
        QVERIFY(!row.isEmpty());
        const QImage before = without.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!redIn(before, row));
        QImage after;
        QTRY_VERIFY((after = listShown(list), redIn(after, row)));
        QCOMPARE(after, list.grab().toImage().convertToFormat(QImage::Format_RGB32));
        // Nothing outside the row differs from the list without the picture.
        QImage outside = after;
        QImage outsideBefore = before;
        QPainter(&outside).fillRect(row, Qt::black);
        QPainter(&outsideBefore).fillRect(row, Qt::black);
        QVERIFY(outside == outsideBefore);
    }
};

LIRUNE_TEST_MAIN(MessageListViewTest)
#include "message_list_view_test.moc"
