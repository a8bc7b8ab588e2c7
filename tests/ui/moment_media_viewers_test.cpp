// The moments' picture pager (the search results' viewer and the detail
// page's preview) and the inline video player of a video moment: paging
// within bounds, the position text and dots, taps and keys, zoom limits,
// the touchpad, touchscreen and wheel zoom about their point with the pan
// kept over the window, the search card's picture flying into the viewer
// and back, pictures that fail or are still loading when the pager closes; the player
// from loading to ready or failed, its controls, progress bar and times,
// and a player gone before its video opened.
#include "core/platform/platform_registry.h"
#include "core/ui/animation.h"
#include "fake_media_playback.h"
#include "glass_probe.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_image_pager.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_search_page.h"
#include "features/moments/widgets/moment_search_results.h"
#include "features/moments/widgets/moment_video_player.h"
#include "moments_ui_rig.h"
#include "test_main.h"

#include <QGestureEvent>
#include <QNativeGestureEvent>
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
    // A search for a moment of `count` 600 × 400 pictures, its card's
    // pictures loaded; the page, and the moment's id.
    struct SearchCard {
        MomentSearchPage *page = nullptr;
        QString id;
        QStringList pictures;
        // A cell of the card in the coordinates of `to`.
        QRectF cell(int index, QWidget *to) const {
            ui::VirtualListView *list = page->resultList();
            const QRect at = page->resultRows()->geometryOf(0).cells.at(index).translated(
                list->rowRect(0).topLeft() + QPoint(MomentSearchResults::kGap, MomentSearchResults::kGap / 2));
            const QPoint inWindow = list->viewport()->mapTo(list->window(), at.topLeft());
            return QRectF(QRect(to->mapFrom(to->window(), inWindow), at.size()));
        }
    };
    SearchCard searchCard(int count) {
        SearchCard card;
        for (int i = 0; i < count; ++i) card.pictures << ui().picture(600, 400);
        card.id = ui().post(ui().rig.bob.id, QStringLiteral("照片"), card.pictures);
        (void)MomentNavigation::openSearch(ui().nav);
        ui().settle();
        card.page = ui().top<MomentSearchPage>();
        if (!card.page) return card;
        card.page->search(QStringLiteral("照片"));
        ui().waitUntil([&] { return !card.page->isLoading() && card.page->results().size() == 1; });
        const QSize px = MomentListCard::decodeSize(card.page->resultRows()->geometryOf(0));
        card.page->resultList()->viewport()->repaint(); // asks for the pictures
        ui().waitUntil([&] {
            for (const QString &path : card.pictures.mid(0, 9))
                if (NetworkImages::cached(server().origin() + path, px).isNull()) return false;
            return true;
        });
        return card;
    }
    MomentImagePager *tapCell(const SearchCard &card, int index) {
        QWidget *viewport = card.page->resultList()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, card.cell(index, viewport).center().toPoint());
        return ui().find<MomentImagePager>(QStringLiteral("momentImagePager"));
    }
    // A 600 × 400 picture fitted whole in the middle of the pager.
    static QRectF fittedIn(const QWidget *pager) {
        const double s = std::min(pager->width() / 600.0, pager->height() / 400.0);
        return QRectF(pager->width() / 2.0 - 300 * s, pager->height() / 2.0 - 200 * s, 600 * s, 400 * s);
    }
    static bool near(const QRectF &a, const QRectF &b) {
        return std::abs(a.left() - b.left()) < 0.5 && std::abs(a.top() - b.top()) < 0.5 &&
               std::abs(a.right() - b.right()) < 0.5 && std::abs(a.bottom() - b.bottom()) < 0.5;
    }
    static QString text(const QRectF &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // The picture's point (as fractions of it) under a point of the pager.
    static QPointF onPicture(MomentImagePager *pager, QPointF at) {
        const QRectF r = pager->pictureRect(pager->currentIndex());
        return {(at.x() - r.left()) / r.width(), (at.y() - r.top()) / r.height()};
    }
    // One zoom step by `factor` about `at`, as each input device sends it.
    enum class ZoomInput { touchpadPinch, touchscreenPinch, wheel, ctrlWheel };
    static void zoomStep(MomentImagePager *pager, ZoomInput input, double factor, QPointF at) {
        const QPointF global = pager->mapToGlobal(at);
        switch (input) {
        case ZoomInput::touchpadPinch: {
            QNativeGestureEvent zoom(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at, global,
                                     factor - 1.0, QPointF(), 1);
            QCoreApplication::sendEvent(pager, &zoom);
            break;
        }
        case ZoomInput::touchscreenPinch: {
            QPinchGesture pinch;
            pinch.setScaleFactor(factor);
            pinch.setCenterPoint(global);
            pinch.setLastCenterPoint(global);
            pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
            QGestureEvent event({&pinch});
            QCoreApplication::sendEvent(pager, &event);
            break;
        }
        case ZoomInput::wheel:
        case ZoomInput::ctrlWheel: {
            const int notches = int(std::lround(std::log(factor) / std::log(1.2)));
            QWheelEvent wheel(at, global, {}, QPoint(0, 120 * notches), Qt::NoButton,
                              input == ZoomInput::ctrlWheel ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QCoreApplication::sendEvent(pager, &wheel);
            break;
        }
        }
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

    // A touchpad pinch, a touchscreen pinch, the wheel and Ctrl with the
    // wheel each zoom about their point: the picture's point under it stays
    // there. The zoom stops at 4 and at 0.5; the pan never uncovers the
    // window, and at or below the picture's own size there is none.
    void zoomInputs_data() {
        QTest::addColumn<int>("input");
        QTest::newRow("touchpad pinch") << int(ZoomInput::touchpadPinch);
        QTest::newRow("touchscreen pinch") << int(ZoomInput::touchscreenPinch);
        QTest::newRow("wheel") << int(ZoomInput::wheel);
        QTest::newRow("ctrl and wheel") << int(ZoomInput::ctrlWheel);
    }
    void zoomInputs() {
        QFETCH(int, input);
        const auto how = ZoomInput(input);
        MomentImagePager *pager = openPager(2, 0);
        QVERIFY(ui().waitUntil([&] { return pager->isLoaded(0); }));
        const double step = std::pow(1.2, 4);
        const QPointF at(pager->width() * 0.375, pager->height() * 0.45);
        const QPointF under = onPicture(pager, at);
        zoomStep(pager, how, step, at);
        QVERIFY(std::abs(pager->zoom() - step) < 1e-9);
        const QPointF still = onPicture(pager, at);
        QVERIFY2(std::abs(still.x() - under.x()) < 1e-3 && std::abs(still.y() - under.y()) < 1e-3,
                 qPrintable(QStringLiteral("%1,%2 → %3,%4").arg(under.x()).arg(under.y()).arg(still.x()).arg(still.y())));

        // Near the corner the pan stops where the zoomed page meets the window's edges.
        for (int i = 0; i < 4; ++i) zoomStep(pager, how, step, QPointF(2, 2));
        QCOMPARE(pager->zoom(), MomentImagePager::kMaxZoom);
        const QPointF most((MomentImagePager::kMaxZoom - 1) * pager->width() / 2,
                           (MomentImagePager::kMaxZoom - 1) * pager->height() / 2);
        QVERIFY(std::abs(pager->pan().x()) <= most.x() + 1e-9 && std::abs(pager->pan().y()) <= most.y() + 1e-9);
        // A drag pans as far as that edge and no further.
        const QPoint middle = pager->rect().center();
        QTest::mousePress(pager, Qt::LeftButton, {}, middle);
        QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(-3000, -3000)),
                         pager->mapToGlobal(QPointF(middle + QPoint(-3000, -3000))), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(pager, &move);
        QTest::mouseRelease(pager, Qt::LeftButton, {}, middle + QPoint(-3000, -3000));
        QCOMPARE(pager->pan(), -most);
        QCOMPARE(pager->currentIndex(), 0); // panned, not paged
        QVERIFY(!pager->isClosing());

        for (int i = 0; i < 8; ++i) zoomStep(pager, how, 1 / step, at);
        QCOMPARE(pager->zoom(), MomentImagePager::kMinZoom);
        QCOMPARE(pager->pan(), QPointF());
    }

    // Fingers on a touchscreen: the first finger's press, then the pinch;
    // that press's moves and release neither turn the page nor close the
    // viewer. A double click is two taps: the first closes it, unzoomed.
    void pinchDuringAPressAndDoubleClick() {
        MomentImagePager *pager = openPager(3, 1);
        QVERIFY(ui().waitUntil([&] { return pager->isLoaded(1); }));
        const QPoint middle = pager->rect().center();
        QTest::mousePress(pager, Qt::LeftButton, {}, middle);
        zoomStep(pager, ZoomInput::touchscreenPinch, 2, middle);
        QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(-pager->width() / 2, 0)),
                         pager->mapToGlobal(QPointF(middle + QPoint(-pager->width() / 2, 0))), Qt::LeftButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(pager, &move);
        QTest::mouseRelease(pager, Qt::LeftButton, {}, middle + QPoint(-pager->width() / 2, 0));
        ui().rig.sched->advance(MomentImagePager::kSettleMs + 20);
        QCOMPARE(pager->currentIndex(), 1);
        QCOMPARE(pager->zoom(), 2.0);
        QVERIFY(!pager->isClosing());

        pager->zoomBy(0.5);
        QTest::mouseClick(pager, Qt::LeftButton, {}, middle);
        QVERIFY(pager->isClosing());
        QTest::mouseDClick(pager, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(pager, Qt::LeftButton, {}, middle);
        QCOMPARE(pager->zoom(), 1.0);
    }

    // The tapped search card picture flies into the viewer over the opening
    // fade, from its cell to its place fitted in the window, fast at first
    // and slowly at the end; closing flies it back the same way. The
    // flight's rectangle at chosen moments of either way.
    void heroFlight_data() {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<int>("ms");
        QTest::newRow("opening, early") << false << 48;
        QTest::newRow("opening, half way") << false << 128;
        QTest::newRow("opening, late") << false << 208;
        QTest::newRow("closing, early") << true << 48;
        QTest::newRow("closing, late") << true << 208;
    }
    void heroFlight() {
        QFETCH(bool, closing);
        QFETCH(int, ms);
        const SearchCard card = searchCard(3);
        QVERIFY(card.page);
        MomentImagePager *viewer = tapCell(card, 2);
        QVERIFY(viewer);
        const QRectF cell = card.cell(2, viewer);
        const QRectF fitted = fittedIn(viewer);
        if (closing) {
            ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
            QVERIFY(ui().waitUntil([&] { return viewer->isLoaded(2); }));
            viewer->close();
        }
        QCOMPARE(viewer->heroIndex(), 2);
        QVERIFY2(near(*viewer->heroFlightRect(), closing ? fitted : cell), qPrintable(text(*viewer->heroFlightRect())));
        ui().rig.sched->advance(ms);
        const double t = viewer->transition();
        QVERIFY(t > 0 && t < 1);
        // Opening runs the transition up, closing back down.
        const double progress = closing ? 1 - ui::curves::fastOutSlowIn(1 - t) : ui::curves::fastOutSlowIn(t);
        QCOMPARE(viewer->heroProgress(), progress);
        const auto mix = [&](double a, double b) { return a + (b - a) * progress; };
        const QRectF expected(QPointF(mix(cell.left(), fitted.left()), mix(cell.top(), fitted.top())),
                              QPointF(mix(cell.right(), fitted.right()), mix(cell.bottom(), fitted.bottom())));
        QVERIFY2(near(*viewer->heroFlightRect(), expected),
                 qPrintable(text(*viewer->heroFlightRect()) + QStringLiteral(" ≠ ") + text(expected)));
        QCOMPARE(card.page->resultRows()->hiddenPicture(), QStringLiteral("media_") + card.id + QStringLiteral("_2"));
        if (!closing && ms == 128) QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_image_viewer_flight"))));
    }

    // Where the flights end: the opening one in the viewer, the picture then
    // drawn in place while its cell stays empty; the closing one in the cell
    // of the picture shown then, which shows again once the viewer is gone.
    // A picture the card does not show (past its ninth) fades out in place.
    void heroFlightEnds() {
        const SearchCard card = searchCard(10);
        QVERIFY(card.page);
        MomentImagePager *viewer = tapCell(card, 2);
        QVERIFY(viewer);
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        QVERIFY(!viewer->heroFlightRect());
        QVERIFY(ui().waitUntil([&] { return viewer->isLoaded(2); }));
        QVERIFY(near(viewer->pictureRect(2), fittedIn(viewer)));
        const QString tag = QStringLiteral("media_") + card.id + QStringLiteral("_");
        QCOMPARE(card.page->resultRows()->hiddenPicture(), tag + QStringLiteral("2"));

        viewer->previous();
        ui().rig.sched->advance(MomentImagePager::kSettleMs + 20);
        QVERIFY(ui().waitUntil([&] { return viewer->isLoaded(1); }));
        viewer->zoomBy(2);
        const QRectF zoomed = viewer->pictureRect(1);
        viewer->close();
        QCOMPARE(viewer->heroIndex(), 1);
        QVERIFY(near(*viewer->heroFlightRect(), zoomed)); // from where it was shown
        QCOMPARE(card.page->resultRows()->hiddenPicture(), tag + QStringLiteral("1"));
        const QRectF cell = card.cell(1, viewer);
        ui().rig.sched->advance(MomentImagePager::kFadeMs - 10);
        QVERIFY(QLineF(viewer->heroFlightRect()->center(), cell.center()).length() < 3); // all but landed
        QPointer<MomentImagePager> gone = viewer;
        ui().rig.sched->advance(30);
        QVERIFY(ui().waitUntil([&] { return !gone; }));
        QCOMPARE(card.page->resultRows()->hiddenPicture(), QString());

        viewer = tapCell(card, 8);
        QVERIFY(viewer);
        ui().rig.sched->advance(MomentImagePager::kFadeMs + 20);
        viewer->next(); // the tenth: the card shows nine
        ui().rig.sched->advance(MomentImagePager::kSettleMs + 20);
        QCOMPARE(viewer->currentIndex(), 9);
        viewer->close();
        QCOMPARE(viewer->heroIndex(), -1);
        QVERIFY(!viewer->heroFlightRect());
        QCOMPARE(card.page->resultRows()->hiddenPicture(), QString()); // the ninth is back in its cell
    }

    // The preview's round close button blurs the picture under it: over a
    // fine checkerboard its glass is an even grey, while the picture beside
    // it stays sharp.
    void previewCloseButtonBlursThePicture() {
        const QString name = QString(32, QLatin1Char('c')) + QStringLiteral(".png");
        QVERIFY(test::checkerboard(ui().root->size()).save(QDir(server().uploadDir()).filePath(name), "PNG"));
        MomentImagePager *pager = MomentImagePager::open(ui().nav, {QStringLiteral("/uploads/") + name}, 0,
                                                         QStringLiteral("m10"), MomentImagePager::Form::preview);
        QVERIFY(pager);
        ui().rig.sched->advance(MomentImagePager::kFadeMs);
        QVERIFY(ui().waitUntil([&] { return pager->isLoaded(0); }));
        const QRectF close = pager->closeRect();
        // Inside the round glass, left of its cross; and the same patch left of the button.
        const QRect inGlass(int(close.left()) + 6, int(close.center().y()) - 4, 8, 8);
        const QRect beside = inGlass.translated(-int(close.width()) - 40, 0);
        QVERIFY(pager->pictureRect(0).contains(QRectF(beside)));
        const QImage shot = pager->grab().toImage();
        QVERIFY2(test::greySpread(shot, beside) > 100, qPrintable(QString::number(test::greySpread(shot, beside))));
        QVERIFY2(test::greySpread(shot, inGlass) < 40, qPrintable(QString::number(test::greySpread(shot, inGlass))));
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
