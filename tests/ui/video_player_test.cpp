/*
 * Checks the full-screen video player and the video card of the chat bubble with fake players, so
 * no video is ever decoded. A new playback plugin and root widget are made for each slot;
 * openPage() lays a player page over the root, and load() reports a length, which takes the page
 * out of its waiting state. From then on the tests read the page's requests from the fake player's
 * call log and send position and buffering changes back through its events. Slots that depend on
 * delays create a FakeScheduler before the page, so that its timers land on that clock. The card
 * is tested by calling VideoBubble directly with a stub context.
 */
#include "bubble_context_stub.h"
#include "core/async/shared_future.h"
#include "core/platform/photo_saver.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_config.h"
#include "core/services/media_file_cache.h"
#include "core/ui/overlay_host.h"
#include "fake_media_playback.h"
#include "fake_scheduler.h"
#include "glass_probe.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/video_bubble.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QLineEdit>

using namespace lirune;
using lirune::test::FakeMediaPlayback;
using lirune::test::FakeMediaPlayer;

namespace {

// Stands in for the platform's photo saver and keeps a video save unfinished until the test
// completes `release`, so the page can be looked at while it is saving.
class HeldVideoSaver final : public platform::PhotoSaver {
public:
    QCoro::Task<bool> saveImage(QString) override { co_return false; }
    QCoro::Task<bool> saveVideo(QString file) override {
        // The path is noted before the first suspension, so a test sees it as soon as the save has
        // been started.
        saved << file;
        // Keeping the future in a local variable makes it part of the coroutine's frame, where it
        // lives as long as the wait.
        auto waiting = release.future();
        co_await waiting;
        co_return true;
    }
    QStringList saved;
    Completer<bool> release;
};

// The file has to exist, since the page takes a local copy only if it is there, but its content
// does not matter to the fake players. QFile writes out and closes the file when it goes out of
// scope at the return.
QString writeVideoBytes(const QString &dir, const QString &name) {
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("not really a video");
    return path;
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not stop the page from
    // painting.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

} // namespace

// The video bubble's card and the player page, with fake players.
class VideoPlayerTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeMediaPlayback> _playback;
    std::unique_ptr<QWidget> _root;

    // The specs in these tests begin with the address, the local copy and the still picture, in
    // that order; an empty entry means there is none.
    VideoPlayerPage *openPage(const VideoPlayerPage::Spec &spec) {
        VideoPlayerPage *page = VideoPlayerPage::open(_root.get(), spec);
        return page;
    }
    // The newest living player belongs to the page opened last. It is asked for afresh each time
    // because closing a page can end its player, and with none left the result is null.
    FakeMediaPlayer *player() const { return _playback->living.isEmpty() ? nullptr : _playback->living.last(); }
    // The player opened its source: length known, playback starts shortly after.
    void load(FakeMediaPlayer *p, qint64 length) {
        // The length is set before the event is sent, so a page that asks for it while handling
        // `loaded` gets the new value.
        p->length = length;
        p->events.loaded();
    }

private Q_SLOTS:
    // Sets the API host once for all slots; the card tests further down expect server paths to be
    // completed with it.
    void initTestCase() { ApiConfig::configure(QStringLiteral("media.example:8443"), QString()); }
    // The playback plugin is registered before any page is opened, as the page gets its player
    // from it. A new one for each slot also means that the call logs start empty.
    void init() {
        _playback = std::make_shared<FakeMediaPlayback>();
        platform::registry().registerPlugin(_playback);
        _root = std::make_unique<QWidget>();
        _root->resize(900, 700);
        // The host is created with a bare new because its parent _root deletes it, along with the
        // open pages, when cleanup() resets the root.
        new ui::OverlayHost(_root.get());
        _root->show();
    }
    void cleanup() { _root.reset(); }

    // Local copy first, then the media file cache, then the address itself.
    void sourceOrder() {
        QTemporaryDir dir;
        const QString local = writeVideoBytes(dir.path(), QStringLiteral("mine.mp4"));
        const QString url = QStringLiteral("https://media.example:8443/uploads/v.mp4");
        // Address and local copy are both given and the file exists, so the file must win.
        VideoPlayerPage *page = openPage({url, local, {}, {}, {}});
        QCOMPARE(page->source(), local);
        QCOMPARE(player()->sources, QStringList{local});
        QVERIFY(_playback->lastWithVideo);
        page->close();

        // The cache finishes its warm-up before a file is placed in its directory by hand.
        // _filenameFor() gives the name under which the page will look for this address.
        QCoro::waitFor(MediaFileCache::instance().warmup());
        const QString cachedUrl = QStringLiteral("https://media.example:8443/uploads/cached.mp4");
        const QString cached = MediaFileCache::instance()._cacheDir() + QLatin1Char('/') +
                               MediaFileCache::_filenameFor(cachedUrl);
        QFile f(cached);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("cached");
        f.close();
        // The local path names a file that does not exist, so the page has to pass over it and
        // find the cached copy. In the last case there is neither a local nor a cached file, and
        // the address itself remains.
        page = openPage({cachedUrl, QStringLiteral("/gone/x.mp4"), {}, {}, {}});
        QCOMPARE(page->source(), cached);
        page->close();

        page = openPage({url, QString(), {}, {}, {}});
        QCOMPARE(page->source(), url);
        page->close();
    }

    // The centre row and bottom bar wait for the video; the top bar is there
    // from the start; playback starts once the video is ready.
    void controlsAfterInitialization() {
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/v.mp4"), {}, {}, QStringLiteral("Ann"), {}});
        QVERIFY(page->controlsShown());
        QVERIFY(!page->showsCentreControls());
        QVERIFY(!page->initialized());
        load(player(), 42000);
        QVERIFY(page->initialized());
        QVERIFY(page->showsCentreControls());
        QCOMPARE(page->durationMs(), 42000.0);
        // No FakeScheduler is used here, so the delay before playback passes in real time and the
        // check has to wait for it.
        QTRY_VERIFY(player()->calls.contains(QStringLiteral("play")));
        QCOMPARE(player()->calls.first(), QStringLiteral("source"));
        QVERIFY(player()->calls.contains(QStringLiteral("seek 0")));
        // Hiding and showing the controls is tried after loading, because before it the centre row
        // is absent anyway.
        page->toggleControls();
        QVERIFY(!page->showsCentreControls());
        page->toggleControls();
        QVERIFY(page->showsCentreControls());
        page->togglePlayPause();
        QVERIFY(!player()->playing);
        page->togglePlayPause();
        QVERIFY(player()->playing);
    }

    // The glass pieces blur the picture under them: over a fine checkerboard
    // the back button's glass is an even grey, while the picture beside it
    // (under the bar's shade only) stays sharp.
    void glassBlursThePictureBehind() {
        QTemporaryDir dir;
        // The picture has exactly the size of the page. Scaling could already even out the fine
        // squares, and then the grey under the button would prove nothing about the glass.
        const QImage board = test::checkerboard(_root->size());
        const QString still = dir.filePath(QStringLiteral("board.png"));
        QVERIFY(board.save(still));
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/v.mp4"), {}, still, {}, {}});
        QCOMPARE(page->size(), _root->size());
        const QRectF back = page->backButtonRect();
        // Inside the round glass, left of its icon; and the same patch beside the button.
        const QRect inGlass(int(back.left()) + 6, int(back.center().y()) - 4, 8, 8);
        // The second patch lies at the same height, 40 px and a button's width further right, so
        // the bar's shade is the same and the glass is the one difference.
        const QRect beside = inGlass.translated(int(back.width()) + 40, 0);
        // The still loads after the page has opened. On a page still plain the spread would be
        // small everywhere and the glass check would pass without any blur, so the sharp patch
        // must be seen first.
        QTRY_VERIFY(test::greySpread(page->grab().toImage(), beside) > 100); // the still is shown
        const QImage shot = page->grab().toImage();
        QVERIFY2(test::greySpread(shot, inGlass) < 40, qPrintable(QString::number(test::greySpread(shot, inGlass))));
    }

    // Playback starts a moment after the video is ready. A page closed within
    // that moment takes its start with it: nothing stays waiting to run.
    void startWaitsForThePage_data() {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("page open") << false;
        QTest::newRow("page closed first") << true;
    }
    void startWaitsForThePage() {
        QFETCH(bool, closedFirst);
        FakeScheduler clock;
        QTemporaryDir dir;
        const QString local = writeVideoBytes(dir.path(), QStringLiteral("start.mp4"));
        QPointer<VideoPlayerPage> page = openPage({QStringLiteral("https://h/start.mp4"), local, {}, {}, {}});
        load(player(), 42000);
        // The video is ready but the clock stands still, so playback must not have begun.
        QVERIFY(!player()->calls.contains(QStringLiteral("play")));
        if (closedFirst) {
            // The pointer is kept because player() may give null or another player after close().
            // Below it is dereferenced only if it is still the newest living one.
            FakeMediaPlayer *closing = player();
            page->close();
            // Covers both timers the page may have running: the start of playback and the progress
            // indicator.
            QCOMPARE(clock.pendingTimers(), 0);
            clock.advance(VideoPlayerPage::kStartDelayMs);
            if (player() == closing) QVERIFY(!closing->calls.contains(QStringLiteral("play")));
            QTRY_VERIFY(!page);
            return;
        }
        clock.advance(VideoPlayerPage::kStartDelayMs);
        // Exactly one call is expected, so a start that was set off twice would be noticed.
        QCOMPARE(player()->calls.filter(QStringLiteral("play")).size(), 1);
        QVERIFY(player()->playing);
    }

    // While the video is not open yet, or buffers, the progress indicator
    // turns one frame per step of its timer: with the clock standing still
    // the page is not painted again. Once the video plays its timer is gone.
    void progressIndicatorTurnsByItsTimer() {
        FakeScheduler clock;
        QTemporaryDir dir;
        const QString local = writeVideoBytes(dir.path(), QStringLiteral("slow.mp4"));
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/slow.mp4"), local, {}, {}, {}});
        PaintCounter paints(page);
        QVERIFY(QTest::qWaitForWindowExposed(_root.get()));
        // Opening causes some paints of its own. They get 50 ms of real time to finish before the
        // counter is set to 0, and the next 150 ms must then bring none.
        QTest::qWait(50);
        paints.count = 0;
        QTest::qWait(150);
        QCOMPARE(paints.count, 0);
        clock.advance(VideoPlayerPage::kSpinnerFrameMs);
        QTRY_VERIFY(paints.count > 0);

        load(player(), 42000);
        clock.advance(VideoPlayerPage::kStartDelayMs);
        // Neither the indicator's timer nor the start delay may be left once playback has begun.
        QCOMPARE(clock.pendingTimers(), 0);
        player()->buffering = true;
        // The change to buffering repaints the page by itself, so the counter is again cleared
        // after a short wait before the quiet time is measured.
        player()->events.bufferingChanged(true);
        QTest::qWait(50);
        paints.count = 0;
        QTest::qWait(150);
        QCOMPARE(paints.count, 0);
        clock.advance(VideoPlayerPage::kSpinnerFrameMs);
        QTRY_VERIFY(paints.count > 0);
        page->close();
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // Esc closes the player whichever widget of the window holds the focus.
    void escapeClosesThePlayer() {
        auto *field = new QLineEdit(_root.get());
        // Focus takes effect in an active window only, so setFocus() below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QTemporaryDir dir;
        const QString local = writeVideoBytes(dir.path(), QStringLiteral("esc.mp4"));
        QPointer<VideoPlayerPage> page = openPage({QStringLiteral("https://h/esc.mp4"), local, {}, {}, {}});
        // The field is a child of the root and not of the page, and gets the focus after the page
        // has opened; the key press therefore starts outside the player.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(page->isClosing());
        QTRY_VERIFY(!page);
    }

    // Jumps stay within the video; nothing moves before it is ready.
    void jumps_data() {
        // The target is the position plus the jump, held between 0 and the length of 60000 ms.
        // From 10000 a jump of -15 s gives -5000 and becomes 0; from 55000 a jump of 15 s gives
        // 70000 and becomes 60000.
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("target");
        QTest::newRow("back at 10 s") << qint64(10000) << -15 << qint64(0);
        QTest::newRow("back at 40 s") << qint64(40000) << -15 << qint64(25000);
        QTest::newRow("forward 5 s before the end") << qint64(55000) << 15 << qint64(60000);
        QTest::newRow("forward in the middle") << qint64(20000) << 15 << qint64(35000);
    }
    void jumps() {
        QFETCH(qint64, position);
        QFETCH(int, seconds);
        QFETCH(qint64, target);
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/v.mp4"), {}, {}, {}, {}});
        player()->pos = position;
        page->seekBy(seconds);
        // No seek may be sent before the video is ready. The row with target 0 is exempt, because
        // a "seek 0" is also part of the page's own start, as controlsAfterInitialization shows.
        QVERIFY(!player()->calls.contains(QStringLiteral("seek %1").arg(target)) || target == 0);
        load(player(), 60000);
        // The calls made on loading are removed so that the comparison sees the jump alone. No
        // event loop runs in between, so the delayed play cannot slip into the log.
        player()->calls.clear();
        player()->pos = position;
        page->seekBy(seconds);
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek %1").arg(target)});
    }

    // Times: padded, hours when needed, the remaining time never negative;
    // a length of 0 gives a slider of maximum 1 at 0.
    void times_data() {
        // Elapsed time is cut to whole seconds: 43500 ms reads 00:43. The remaining time there
        // would be -1500 ms and is held at 0, and the slider stops at its maximum of 42000.
        // 3723000 ms are 3600 + 120 + 3 s, so 01:02:03, while the elapsed text beside it stays
        // without hours. The maximum of 1 for length 0 keeps the slider's range from being empty.
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<double>("sliderMax");
        QTest::addColumn<double>("sliderValue");
        QTest::newRow("42 s at start") << qint64(42000) << qint64(0) << "00:00" << "-00:42" << 42000.0 << 0.0;
        QTest::newRow("42 s at end") << qint64(42000) << qint64(42000) << "00:42" << "-00:00" << 42000.0 << 42000.0;
        QTest::newRow("past the end") << qint64(42000) << qint64(43500) << "00:43" << "-00:00" << 42000.0 << 42000.0;
        QTest::newRow("an hour") << qint64(3723000) << qint64(0) << "00:00" << "-01:02:03" << 3723000.0 << 0.0;
        QTest::newRow("length 0") << qint64(0) << qint64(0) << "00:00" << "-00:00" << 1.0 << 0.0;
    }
    void times() {
        QFETCH(qint64, length);
        QFETCH(qint64, position);
        QFETCH(QString, elapsed);
        QFETCH(QString, remaining);
        QFETCH(double, sliderMax);
        QFETCH(double, sliderValue);
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/v.mp4"), {}, {}, {}, {}});
        load(player(), length);
        // The player's own position and the reported one are set alike, so the result does not
        // depend on which of them the page reads.
        player()->pos = position;
        player()->events.positionChanged(position);
        QCOMPARE(page->elapsedText(), elapsed);
        QCOMPARE(page->remainingText(), remaining);
        QCOMPARE(page->sliderMaximum(), sliderMax);
        QCOMPARE(page->sliderValue(), sliderValue);
    }

    // While the slider is dragged the elapsed time follows the thumb; the
    // release seeks there. Position reports below 250 ms apart change nothing.
    void sliderDrag() {
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/v.mp4"), {}, {}, {}, {}});
        load(player(), 60000);
        player()->pos = 1000;
        player()->events.positionChanged(1000);
        QCOMPARE(page->positionMs(), 1000.0);
        // 1200 is just 200 ms after the last accepted position, so the page stays at 1000.
        player()->pos = 1200;
        player()->events.positionChanged(1200);
        QCOMPARE(page->positionMs(), 1000.0);
        page->sliderDragStart();
        page->sliderDragUpdate(30000);
        // The report of 5000 is far enough from 1000 to be accepted, but the thumb is held at
        // 30000, so the text must remain 00:30.
        player()->pos = 5000;
        player()->events.positionChanged(5000);
        QCOMPARE(page->elapsedText(), QStringLiteral("00:30"));
        page->sliderDragEnd();
        QCOMPARE(player()->calls.last(), QStringLiteral("seek 30000"));
    }

    // The limit is strict: 300 does not close, 301 does. The sign counts as well, since -900 is
    // fast but goes to the left.
    void swipeToClose_data() {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("closes");
        QTest::newRow("fast right") << 301.0 << true;
        QTest::newRow("slow right") << 300.0 << false;
        QTest::newRow("fast left") << -900.0 << false;
    }
    void swipeToClose() {
        QFETCH(double, velocity);
        QFETCH(bool, closes);
        VideoPlayerPage *page = openPage({QStringLiteral("https://h/v.mp4"), {}, {}, {}, {}});
        page->horizontalSwipeEnd(velocity);
        QCOMPARE(page->isClosing(), closes);
        // Closing must also let go of the player, which happens once the event loop has run, hence
        // the waiting check.
        if (closes) QTRY_VERIFY(_playback->living.isEmpty());
    }

    // A save with the local copy hands it over without downloading; a second
    // save while one runs does nothing.
    void saveUsesTheLocalCopyOnce() {
        auto saver = std::make_shared<HeldVideoSaver>();
        platform::registry().registerPlugin(saver);
        QTemporaryDir dir;
        const QString local = writeVideoBytes(dir.path(), QStringLiteral("keep.mp4"));
        VideoPlayerPage *page = openPage({QStringLiteral("https://unreachable.invalid/v.mp4"), local, {}, {}, {}});
        page->saveVideo();
        QVERIFY(page->isSaving());
        page->saveVideo();
        // Two calls to saveVideo() have been made and the first is held by the saver, so a single
        // entry shows that the second was turned away. The address cannot be reached, so a
        // download could not have supplied the path.
        QCOMPARE(saver->saved, QStringList{local});
        saver->release.complete(true);
        QTRY_VERIFY(!page->isSaving());
        // Checked again after the end, so a second save that had merely been queued would show up.
        QCOMPARE(saver->saved, QStringList{local});
    }

    // The "more" sheet's one entry saves the video.
    void moreSheetEntrySaves() {
        auto saver = std::make_shared<HeldVideoSaver>();
        platform::registry().registerPlugin(saver);
        QTemporaryDir dir;
        const QString local = writeVideoBytes(dir.path(), QStringLiteral("more.mp4"));
        VideoPlayerPage *page = openPage({QStringLiteral("https://unreachable.invalid/v.mp4"), local, {}, {}, {}});
        page->showMoreMenu();
        QWidget *entry = nullptr;
        // The entry is searched within the waiting condition itself, because it does not exist
        // until the sheet has been built.
        QTRY_VERIFY((entry = _root->findChild<QWidget *>(QStringLiteral("saveToGalleryEntry"))) && entry->isVisible());
        // The sheet has come up.
        QTRY_VERIFY(_root->rect().contains(QRect(entry->mapTo(_root.get(), QPoint()), entry->size())));
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        QTRY_COMPARE(saver->saved, QStringList{local});
        // The save is let through before the slot ends, so it does not outlive the temporary
        // directory or the page.
        saver->release.complete(true);
        QTRY_VERIFY(!page->isSaving());
    }

    // Missing sizes and a height of 0 both fall back to 16:9, which also avoids a division by 0.
    // Other ratios are held between 0.5 and 2: 100 by 1000 gives 0.1 and becomes 0.5, 1000 by 100
    // gives 10 and becomes 2, and 1080 by 1920 stays at 0.5625.
    void cardAspect_data() {
        QTest::addColumn<std::optional<qint64>>("w");
        QTest::addColumn<std::optional<qint64>>("h");
        QTest::addColumn<double>("ratio");
        using O = std::optional<qint64>;
        QTest::newRow("no sizes") << O() << O() << 16.0 / 9.0;
        QTest::newRow("height 0") << O(640) << O(0) << 16.0 / 9.0;
        QTest::newRow("portrait") << O(1080) << O(1920) << 0.5625;
        QTest::newRow("tall strip") << O(100) << O(1000) << 0.5;
        QTest::newRow("wide strip") << O(1000) << O(100) << 2.0;
    }
    void cardAspect() {
        QFETCH(std::optional<qint64>, w);
        QFETCH(std::optional<qint64>, h);
        QFETCH(double, ratio);
        MessageItem m;
        m.type = MessageItemType::video;
        m.width = w;
        m.height = h;
        QCOMPARE(VideoBubble::aspectRatio(m), ratio);
        test::BubbleContextStub ctx;
        BubbleSpec spec;
        spec.message = &m;
        const auto l = VideoBubble().layout(spec, 800, ctx);
        // With 800 px on offer the card still takes no more than its greatest width; the height
        // then follows from the ratio.
        QCOMPARE(l->size.width(), VideoBubble::kMaxWidth);
        QVERIFY(qAbs(l->size.height() - VideoBubble::kMaxWidth / ratio) < 0.01);
        // A caption goes under the card.
        m.content = QStringLiteral("  look  ");
        // The spec holds a pointer to m, so a new layout() sees the text just set, while `l` keeps
        // the size without a caption.
        QVERIFY(VideoBubble().layout(spec, 800, ctx)->size.height() > l->size.height());
    }

    // Stills: server paths on the API host; a local path only for own messages.
    void stillSource_data() {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("location");
        using K = MediaPictureSource::Kind;
        QTest::newRow("uploads") << "/uploads/v/1.jpg" << false << int(K::network)
                                 << "https://media.example:8443/uploads/v/1.jpg";
        QTest::newRow("bare") << "thumbs/1.jpg" << false << int(K::network)
                              << "https://media.example:8443/thumbs/1.jpg";
        QTest::newRow("absolute") << "https://cdn.example/t.jpg" << false << int(K::network)
                                  << "https://cdn.example/t.jpg";
        QTest::newRow("own local") << "/home/me/.cache/t.jpg" << true << int(K::file) << "/home/me/.cache/t.jpg";
        // The same form of path that is a file for an own message is completed to an address on
        // the API host here. What another person sends must not make the client open a file on
        // this computer.
        QTest::newRow("another's local") << "/etc/passwd" << false << int(K::network)
                                         << "https://media.example:8443/etc/passwd";
        QTest::newRow("none") << "" << false << int(K::none) << "";
    }
    void stillSource() {
        QFETCH(QString, thumbnail);
        QFETCH(bool, mine);
        QFETCH(int, kind);
        QFETCH(QString, location);
        MessageItem m;
        m.isMine = mine;
        // The row "none" leaves the thumbnail unset instead of setting an empty text.
        if (!thumbnail.isEmpty()) m.thumbnail = thumbnail;
        const MediaPictureSource s = VideoBubble::stillSource(m);
        QCOMPARE(int(s.kind), kind);
        QCOMPARE(s.location, location);
    }

    // A tap without an address does nothing; with one it opens the player
    // with the API host's address and, for others' messages, no local path.
    void tapOpensThePlayer() {
        MessageItem m;
        m.type = MessageItemType::video;
        m.senderName = QStringLiteral("Ann");
        test::BubbleContextStub ctx(_root.get());
        BubbleSpec spec;
        spec.message = &m;
        // The message has no address yet, so this tap must not open a page.
        VideoBubble().activate(VideoBubble::kCardSpot, spec, ctx);
        QVERIFY(!_root->findChild<QWidget *>(QStringLiteral("videoPlayerPage")));
        m.mediaUrl = QStringLiteral("/uploads/v.mp4");
        // m is not marked as the user's own, so this path must not reach the player's spec, as
        // checked below.
        m.localPath = QStringLiteral("/tmp/peer.mp4");
        VideoBubble().activate(VideoBubble::kCardSpot, spec, ctx);
        auto *page = static_cast<VideoPlayerPage *>(_root->findChild<QWidget *>(QStringLiteral("videoPlayerPage")));
        QVERIFY(page);
        QCOMPARE(page->spec().videoUrl, QStringLiteral("https://media.example:8443/uploads/v.mp4"));
        QVERIFY(page->spec().localPath.isEmpty());
        QCOMPARE(page->spec().title, QStringLiteral("Ann"));
    }

    // Pressing shrinks the card towards 0.95 and the button to 54 px; a
    // release part-way returns from where the card was, and the card stops
    // asking for frames once it is back.
    void pressFeedback() {
        FakeScheduler clock;
        MessageItem m;
        m.type = MessageItemType::video;
        test::BubbleContextStub ctx(_root.get());
        BubbleSpec spec;
        spec.message = &m;
        // The bubble object is const and the sizes are read from ctx, so the progress of the press
        // is kept with the context and not in the bubble.
        const VideoBubble kind;
        clock.advance(1000);
        QCOMPARE(VideoBubble::cardScale(ctx), 1.0);
        QVERIFY(!kind.animates(spec, ctx));
        kind.pressChanged(VideoBubble::kCardSpot, true, spec, ctx);
        QVERIFY(ctx.repaints > 0);
        QVERIFY(kind.animates(spec, ctx));
        // The card shrinks evenly over 100 ms: halfway it stands at 1 - 0.05 × 0.5 = 0.975.
        // Another 100 ms take it past the end, where it rests at 0.95.
        clock.advance(50);
        QVERIFY(qAbs(VideoBubble::cardScale(ctx) - 0.975) < 1e-9);
        clock.advance(100);
        QCOMPARE(VideoBubble::cardScale(ctx), VideoBubble::kPressedScale);
        QCOMPARE(VideoBubble::buttonSide(ctx), VideoBubble::kPressedButton);
        QVERIFY(!kind.animates(spec, ctx)); // held down and settled
        kind.pressChanged(VideoBubble::kCardSpot, false, spec, ctx);
        clock.advance(50);
        QVERIFY(qAbs(VideoBubble::cardScale(ctx) - 0.975) < 1e-9);
        // 100 ms after the release the card is back, but the button takes longer, so animates()
        // must stay true until both have arrived.
        clock.advance(50);
        QCOMPARE(VideoBubble::cardScale(ctx), 1.0);
        QVERIFY(VideoBubble::buttonSide(ctx) < VideoBubble::kButton); // the button still grows
        QVERIFY(kind.animates(spec, ctx));
        // Pressed and let go after 20 ms: back from 0.99, not from 0.95.
        clock.advance(1000);
        kind.pressChanged(VideoBubble::kCardSpot, true, spec, ctx);
        // After 20 of 100 ms the card is at 1 - 0.05 × 0.2 = 0.99. The way back runs at the same
        // speed, so it takes 20 ms as well and not the full 100.
        clock.advance(20);
        kind.pressChanged(VideoBubble::kCardSpot, false, spec, ctx);
        QVERIFY(qAbs(VideoBubble::cardScale(ctx) - 0.99) < 1e-9);
        clock.advance(20);
        QCOMPARE(VideoBubble::cardScale(ctx), 1.0);
        // Waiting the button's whole duration is enough from any starting size; after it nothing
        // moves and no more frames are asked for.
        clock.advance(VideoBubble::kButtonMs);
        QCOMPARE(VideoBubble::buttonSide(ctx), VideoBubble::kButton);
        QVERIFY(!kind.animates(spec, ctx));
    }
};

LIRUNE_TEST_MAIN(VideoPlayerTest)
#include "video_player_test.moc"
