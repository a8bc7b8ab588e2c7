// The moments' picture pager (the search results' viewer and the detail
// page's preview) and the inline video player of a video moment: paging
// within bounds, the position text and dots, taps and keys, zoom limits,
// pictures that fail or are still loading when the pager closes; the player
// from loading to ready or failed, its controls, progress bar and times,
// and a player gone before its video opened.
#include "core/platform/platform_registry.h"
#include "fake_media_playback.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_image_pager.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_search_page.h"
#include "features/moments/widgets/moment_search_results.h"
#include "features/moments/widgets/moment_video_player.h"
#include "moments_ui_rig.h"
#include "test_main.h"

#include <QPointer>

using namespace lirune;
using lirune::test::FakeMediaPlayback;
using lirune::test::FakeMediaPlayer;

class MomentMediaViewersTest : public QObject, test::MomentsUiCase {
    Q_OBJECT
    std::shared_ptr<FakeMediaPlayback> _playback;

    MomentImagePager *openPager(int count, int index, MomentImagePager::Form form = MomentImagePager::Form::viewer) {
        QStringList paths;
        for (int i = 0; i < count; ++i) paths << ui().picture(600, 400);
        MomentImagePager *pager = MomentImagePager::open(ui().nav, paths, index, QStringLiteral("m7"), form);
        ui().rig.sched->advance(MomentImagePager::kFadeMs);
        ui().settle();
        return pager;
    }
    // A drag across the pager by dx pixels, then the settle animation.
    void drag(MomentImagePager *pager, int dx) {
        const QPoint from(pager->width() / 2, pager->height() / 2);
        QTest::mousePress(pager, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 4, 0)),
                             pager->mapToGlobal(QPointF(from + QPoint(dx * step / 4, 0))), Qt::LeftButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(pager, &move);
        }
        QTest::mouseRelease(pager, Qt::LeftButton, {}, from + QPoint(dx, 0));
        ui().rig.sched->advance(MomentImagePager::kSettleMs + 20);
        ui().settle();
    }
    FakeMediaPlayer *player() const { return _playback->living.isEmpty() ? nullptr : _playback->living.last(); }
    MomentVideoPlayer *openVideo(QString thumb = {}) {
        auto *w = new MomentVideoPlayer(server().origin() + QStringLiteral("/uploads/clip.mp4"),
                                        thumb.isEmpty() ? std::nullopt : std::optional<QString>(thumb), ui().root.get());
        w->setGeometry(0, 0, 400, w->heightForWidth(400));
        w->show();
        ui().settle();
        return w;
    }
    void ready(FakeMediaPlayer *p, qint64 length, QSize frame = {640, 360}) {
        p->length = length;
        p->events.loaded();
        QImage img(frame, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        p->events.frame(img);
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() {
        QVERIFY(startUi());
        _playback = std::make_shared<FakeMediaPlayback>();
        platform::registry().registerPlugin(_playback);
    }
    void cleanup() { _ui.reset(); }

    // The pager never leaves its pictures: it opens on the asked picture
    // (clamped), turns one page per drag past a fifth of the width, gives way
    // only a little past either end, and the arrow keys stop at the ends.
    void pagerBounds_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("moves"); // d = drag to the next, b = drag back, s = short drag, > < keys
        QTest::addColumn<int>("index");
        QTest::newRow("one picture, dragged both ways") << 1 << 0 << "db><" << 0;
        QTest::newRow("opened past the end") << 3 << 7 << "" << 2;
        QTest::newRow("back past the first") << 3 << 0 << "bb<" << 0;
        QTest::newRow("next past the last") << 3 << 1 << "dd>>" << 2;
        QTest::newRow("a short drag stays") << 3 << 1 << "s" << 1;
        QTest::newRow("there and back") << 4 << 0 << "dd>b<" << 1;
    }
    void pagerBounds() {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(QString, moves);
        MomentImagePager *pager = openPager(count, start);
        QVERIFY(pager);
        const int w = pager->width();
        for (QChar m : moves) {
            if (m == QLatin1Char('d')) drag(pager, -w / 3);
            else if (m == QLatin1Char('b')) drag(pager, w / 3);
            else if (m == QLatin1Char('s')) drag(pager, -w / 10);
            else {
                QTest::keyClick(pager, m == QLatin1Char('>') ? Qt::Key_Right : Qt::Key_Left);
                ui().rig.sched->advance(MomentImagePager::kSettleMs + 20);
                ui().settle();
            }
            QVERIFY(pager->currentIndex() >= 0 && pager->currentIndex() < count);
        }
        QTEST(pager->currentIndex(), "index");
        QVERIFY(!pager->isClosing()); // drags never close it
    }

    // The position text and dots of the viewer, the counter of the preview.
    void pagerChrome_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dots");
        QTest::newRow("viewer, one picture") << 0 << 1 << 0 << "" << false;
        QTest::newRow("viewer, second of two") << 0 << 2 << 1 << "2 / 2" << true;
        QTest::newRow("preview, one picture") << 1 << 1 << 0 << "" << false;
        QTest::newRow("preview, third of five") << 1 << 5 << 2 << "3 / 5" << false;
    }
    void pagerChrome() {
        QFETCH(int, form);
        QFETCH(int, count);
        QFETCH(int, start);
        MomentImagePager *pager = openPager(count, start, MomentImagePager::Form(form));
        QTEST(pager->positionText(), "text");
        QTEST(pager->showsDots(), "dots");
        QCOMPARE(pager->heroTag(start), QStringLiteral("media_m7_%1").arg(start));
        if (pager->showsDots()) {
            for (int i = 0; i < count; ++i)
                QCOMPARE(pager->dotRect(i).size(), i == start ? QSizeF(20, 8) : QSizeF(8, 8));
        }
        QVERIFY(ui().waitUntil([&] { return pager->isLoaded(start); }));
        const QRectF picture = pager->pictureRect(start);
        QVERIFY(QRectF(pager->rect()).adjusted(-1, -1, 1, 1).contains(picture)); // fitted whole
        QCOMPARE(picture.center(), QRectF(pager->rect()).center());
        QVERIFY(!pager->isLoaded(start + 2)); // only near pages load
    }

    // A tap on the picture or the close button closes it; the viewer's
    // three dots do nothing; Escape closes; the wheel zooms within 0.5 … 4.
    void pagerTapsKeysAndZoom() {
        MomentImagePager *viewer = openPager(3, 0);
        QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->moreRect().center().toPoint());
        QVERIFY(!viewer->isClosing());
        for (int i = 0; i < 20; ++i) {
            QWheelEvent up(QPointF(100, 100), viewer->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton,
                           {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewer, &up);
        }
        QCOMPARE(viewer->zoom(), MomentImagePager::kMaxZoom);
        for (int i = 0; i < 40; ++i) {
            QWheelEvent down(QPointF(100, 100), viewer->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120),
                             Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewer, &down);
        }
        QCOMPARE(viewer->zoom(), MomentImagePager::kMinZoom);
        QPointer<MomentImagePager> gone = viewer;
        QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->rect().center());
        QVERIFY(viewer->isClosing());
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        QVERIFY(ui().waitUntil([&] { return !gone; }));

        MomentImagePager *preview = openPager(2, 0, MomentImagePager::Form::preview);
        gone = preview;
        QTest::mouseClick(preview, Qt::LeftButton, {}, preview->closeRect().center().toPoint());
        QVERIFY(preview->isClosing());
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        QVERIFY(ui().waitUntil([&] { return !gone; }));

        preview = openPager(2, 0, MomentImagePager::Form::preview);
        gone = preview;
        QTest::keyClick(preview, Qt::Key_Escape);
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        QVERIFY(ui().waitUntil([&] { return !gone; }));
    }

    // A search result's picture opens the viewer on that picture, with all
    // the moment's pictures to page through.
    void searchResultPictureOpensTheViewer() {
        const QStringList pictures{ui().picture(), ui().picture(), ui().picture()};
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("三张照片"), pictures);
        (void)MomentNavigation::openSearch(ui().nav);
        ui().settle();
        auto *page = ui().top<MomentSearchPage>();
        QVERIFY(page);
        page->search(QStringLiteral("三张"));
        QVERIFY(ui().waitUntil([&] { return !page->isLoading() && page->results().size() == 1; }));
        ui::VirtualListView *list = page->resultList();
        const QRect row = list->rowRect(0);
        const QRect cell = page->resultRows()->geometryOf(0).cells.at(2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          row.topLeft() + QPoint(MomentSearchResults::kGap, MomentSearchResults::kGap / 2) + cell.center());
        ui().settle();
        auto *viewer = ui().find<MomentImagePager>(QStringLiteral("momentImagePager"));
        QVERIFY(viewer);
        QCOMPARE(viewer->form(), MomentImagePager::Form::viewer);
        QCOMPARE(viewer->count(), 3);
        QCOMPARE(viewer->currentIndex(), 2);
        QCOMPARE(viewer->positionText(), QStringLiteral("3 / 3"));
        QCOMPARE(viewer->heroTag(2), QStringLiteral("media_") + id + QStringLiteral("_2"));
        QCOMPARE(viewer->urls().last(), server().origin() + pictures.last());
    }

    // A picture that fails shows its glyph while the others load; a pager
    // closed while its pictures are still on the way ignores them.
    void pagerFailuresAndClosingWhileLoading() {
        const QStringList paths{ui().picture(), QStringLiteral("/uploads/%1.jpg").arg(QString(32, QLatin1Char('f'))),
                                ui().picture()};
        MomentImagePager *pager = MomentImagePager::open(ui().nav, paths, 1, QStringLiteral("m8"),
                                                         MomentImagePager::Form::viewer);
        QVERIFY(ui().waitUntil([&] { return pager->hasFailed(1) && pager->isLoaded(0) && pager->isLoaded(2); }));

        const QString slow = ui().picture();
        server().delayNext("GET", slow, 400);
        QPointer<MomentImagePager> gone = MomentImagePager::open(ui().nav, {slow}, 0, QStringLiteral("m9"),
                                                                 MomentImagePager::Form::preview);
        QVERIFY(gone->isLoading(0));
        gone->close();
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        QVERIFY(ui().waitUntil([&] { return !gone; }));
        QVERIFY(ui().waitUntil([&] { return server().requestCount(slow, "GET") == 1; }));
        ui().waitUntil([&] { return false; }, 600); // the late answer lands on nothing
    }

    // Loading: the 200 high box with the still picture; then the video at its
    // own aspect ratio, never started by itself, the controls shown.
    void playerLoadsWithoutStarting() {
        const QString thumb = server().origin() + ui().picture(720, 1280);
        MomentVideoPlayer *w = openVideo(thumb);
        FakeMediaPlayer *p = player();
        QVERIFY(p);
        QCOMPARE(p->sources, QStringList{server().origin() + QStringLiteral("/uploads/clip.mp4")});
        QVERIFY(_playback->lastWithVideo);
        QVERIFY(!w->isInitialized());
        QCOMPARE(w->heightForWidth(400), MomentVideoPlayer::kBoxHeight);
        QVERIFY(!w->showsPlayButton());
        ready(p, 30000, {640, 480});
        QVERIFY(w->isInitialized());
        QCOMPARE(w->heightForWidth(400), 300);
        QVERIFY(!p->calls.contains(QStringLiteral("play")));
        QVERIFY(!w->isPlaying());
        QVERIFY(w->controlsShown() && w->showsPlayButton() && w->showsBar());
    }

    // A still picture that cannot load: on the black box, under the spinner,
    // the camera glyph crossed out: its slash runs out to the glyph's top
    // left corner (where the plain camera paints nothing) and is cut free
    // of the camera's body on both sides.
    void playerStillPictureFails() {
        const QString thumb = server().origin() + QStringLiteral("/uploads/no-such-still.jpg");
        MomentVideoPlayer *w = openVideo(thumb);
        QVERIFY(ui().waitUntil([&] { return NetworkImages::failed(thumb, QSize(400, 400)); }));
        QVERIFY(!w->isInitialized() && !w->hasError());
        const QImage shot = w->grab().toImage();
        // The 48 px glyph is centred in the box, on a 24-unit grid (2 px a unit).
        const QPointF glyph = QRectF(w->rect()).center() - QPointF(24, 24);
        const auto at = [&](double gx, double gy) { return shot.pixelColor((glyph + QPointF(gx, gy) * 2).toPoint()); };
        QVERIFY2(at(4.5, 4.5).lightness() > 40, "no slash past the camera");
        QVERIFY2(at(8, 8).lightness() > 40, "no slash across the camera");
        QVERIFY2(at(5, 14).lightness() > 40, "no camera body");
        QVERIFY2(at(9.5, 7.5).lightness() < 20, "the slash is not cut free of the body");
        QVERIFY2(at(7.5, 9.5).lightness() < 20, "the slash is not cut free of the body");
    }

    // Controls: the play button toggles playback; a tap elsewhere hides or
    // shows the controls; while paused the button stays with them hidden;
    // while playing a tap with them hidden brings the button and the bar back.
    void playerControls() {
        MomentVideoPlayer *w = openVideo();
        FakeMediaPlayer *p = player();
        ready(p, 60000);
        w->resize(400, w->heightForWidth(400));
        QTest::mouseClick(w, Qt::LeftButton, {}, w->playButtonRect().center());
        QVERIFY(w->isPlaying());
        QCOMPARE(p->calls.count(QStringLiteral("play")), 1);
        QVERIFY(w->controlsShown()); // the button does not hide them
        const QPoint elsewhere(20, 20);
        QTest::mouseClick(w, Qt::LeftButton, {}, elsewhere);
        QVERIFY(!w->controlsShown() && !w->showsPlayButton() && !w->showsBar());
        QTest::mouseClick(w, Qt::LeftButton, {}, elsewhere);
        QVERIFY(w->controlsShown() && w->showsPlayButton() && w->showsBar());
        QTest::mouseClick(w, Qt::LeftButton, {}, elsewhere);
        QVERIFY(!w->controlsShown());
        p->setPlaying(false); // paused from elsewhere (or at the end)
        QVERIFY(!w->isPlaying());
        QVERIFY(w->showsPlayButton() && !w->showsBar()); // paused: the button stays
        // The slider seeks at once while dragged, within the video.
        QTest::mouseClick(w, Qt::LeftButton, {}, elsewhere);
        const QRect slider = w->sliderRect();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(slider.left() + 8 + (slider.width() - 16) / 2, slider.center().y()));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(slider.left() + 8 + (slider.width() - 16) / 2, slider.center().y()));
        QCOMPARE(p->calls.last(), QStringLiteral("seek 30000"));
        w->seekTo(90000);
        QCOMPARE(p->calls.last(), QStringLiteral("seek 60000"));
    }

    // The progress bar's range and the times.
    void playerProgress_data() {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("positionText");
        QTest::addColumn<QString>("durationText");
        QTest::newRow("no duration") << qint64(0) << qint64(0) << qint64(1) << qint64(0) << "0:00" << "0:00";
        QTest::newRow("position past the duration") << qint64(5000) << qint64(7000) << qint64(5000) << qint64(5000)
                                                     << "0:07" << "0:05";
        QTest::newRow("75 minutes") << qint64(75 * 60000) << qint64(59999) << qint64(75 * 60000) << qint64(59999)
                                     << "0:59" << "75:00";
        QTest::newRow("62:05") << qint64((62 * 60 + 5) * 1000 + 999) << qint64(61000) << qint64((62 * 60 + 5) * 1000 + 999)
                               << qint64(61000) << "1:01" << "62:05";
    }
    void playerProgress() {
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        MomentVideoPlayer *w = openVideo();
        FakeMediaPlayer *p = player();
        ready(p, duration);
        p->pos = position;
        QTEST(w->sliderMaximum(), "maximum");
        QTEST(w->sliderValue(), "value");
        QTEST(w->positionText(), "positionText");
        QTEST(w->durationText(), "durationText");
    }

    // A video that cannot be opened: "视频加载失败" for good, logged; a player
    // gone before its video opened releases it and hears nothing more.
    void playerFailureAndGoneWhileOpening() {
        MomentVideoPlayer *w = openVideo();
        player()->events.failed(QStringLiteral("no such file"));
        QVERIFY(w->hasError());
        QCOMPARE(w->heightForWidth(400), MomentVideoPlayer::kBoxHeight);
        QVERIFY(_playback->living.isEmpty()); // released
        QVERIFY(test::logContains(QStringLiteral("[Video] Initialize error: no such file")));
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QVERIFY(w->hasError() && !w->isInitialized());

        QPointer<MomentVideoPlayer> gone = openVideo();
        const platform::MediaPlayerEvents events = player()->events;
        delete gone;
        QVERIFY(_playback->living.isEmpty());
        if (events.loaded) events.loaded(); // a late answer of the released player
    }

    // The detail page of a video moment plays it in place, with the first
    // media URL and the still picture.
    void detailPageEmbedsThePlayer() {
        const QString thumb = ui().picture(720, 1280);
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("视频"), {QStringLiteral("/uploads/clip.mp4")}, 3, 1,
                                     {}, thumb);
        Moment m;
        m.id = id;
        m.userId = QString::number(ui().rig.bob.id);
        m.contentType = MomentContentType::video;
        m.mediaUrls = std::make_shared<const QStringList>(QStringList{QStringLiteral("/uploads/clip.mp4")});
        m.videoThumbnail = thumb;
        (void)MomentNavigation::openDetail(ui().nav, m, false);
        ui().settle();
        auto *w = ui().find<MomentVideoPlayer>(QStringLiteral("momentVideoPlayer"));
        QVERIFY(w);
        QCOMPARE(w->videoUrl(), server().origin() + QStringLiteral("/uploads/clip.mp4"));
        ready(player(), 8000);
        QVERIFY(w->isInitialized() && !w->isPlaying());
        ui().waitUntil([&] { return false; }, 300);
        QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_video_player"))));
    }

    void screenshots() {
        MomentImagePager *viewer = openPager(3, 1);
        QVERIFY(ui().waitUntil([&] { return viewer->isLoaded(1); }));
        QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_image_viewer"))));
        viewer->close();
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        MomentImagePager *preview = openPager(5, 2, MomentImagePager::Form::preview);
        QVERIFY(ui().waitUntil([&] { return preview->isLoaded(2); }));
        QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_image_preview"))));
    }
};

LIRUNE_TEST_MAIN(MomentMediaViewersTest)
#include "moment_media_viewers_test.moc"
