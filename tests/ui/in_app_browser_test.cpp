// The in-app browser over a recording web view: the address pill and lock,
// progress and title from the page's events, the http/https allow-list,
// drag to close (springs back below the threshold), copy link, and the
// desktop's browser when there is no web view.
#include "core/platform/file_opener.h"
#include "core/platform/platform_registry.h"
#include "core/platform/web_view.h"
#include "core/ui/app_toast.h"
#include "core/ui/overlay_host.h"
#include "core/utils/link_utils.h"
#include "fake_scheduler.h"
#include "shared/widgets/in_app_browser.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPointer>

using namespace lirune;

namespace {

// Loads nothing itself: it keeps the event callbacks the browser handed over, so a test plays the
// page by calling `events.pageStarted`, `progress` or `pageFinished` directly.
class RecordingWebView final : public platform::WebView {
public:
    explicit RecordingWebView(QWidget *parent, platform::WebViewEvents e) : events(std::move(e)) {
        // The widget belongs to its Qt parent; this class keeps only a plain pointer and must not
        // delete it.
        view = new QWidget(parent);
    }
    QWidget *widget() override { return view; }
    void load(const QUrl &url) override { loaded << url; }
    void reload() override { ++reloads; }
    void goBack() override {}
    void goForward() override {}
    // Answered from a field, so a test has to set `back` before it fires the event that makes the
    // browser look again.
    bool canGoBack() const override { return back; }
    bool canGoForward() const override { return false; }
    QString title() const override { return pageTitle; }

    platform::WebViewEvents events;
    QWidget *view = nullptr;
    QList<QUrl> loaded;
    int reloads = 0;
    bool back = false;
    QString pageTitle;
};

class RecordingWebViewFactory final : public platform::WebViewFactory {
public:
    // With `refuse` set, the reason goes through `error` and the result is null, so the caller
    // must pass a valid string pointer.
    std::unique_ptr<platform::WebView> create(QWidget *parent, platform::WebViewEvents events, QString *error) override {
        if (refuse) {
            *error = QStringLiteral("engine missing");
            return nullptr;
        }
        auto v = std::make_unique<RecordingWebView>(parent, std::move(events));
        // The caller owns the view. `last` only observes it, so it may be used only while the
        // browser that asked for the view is alive, and it stays null until a creation succeeds.
        last = v.get();
        return v;
    }
    bool refuse = false;
    RecordingWebView *last = nullptr;
};

class RecordingUrlOpener final : public platform::FileOpener {
public:
    bool openFile(QString) override { return false; }
    bool showInFolder(QString) override { return false; }
    // Reports success without starting anything, so the test sees which links would have left the
    // app.
    bool openWebUrl(const QUrl &url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

class InAppBrowserTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<QWidget> _root;
    std::shared_ptr<RecordingWebViewFactory> _factory;

    // The QPointer turns null when the browser is deleted, which is how the drag test notices a
    // close. It is null from the start when no browser was opened.
    QPointer<InAppBrowser> openBrowser(const QString &url) { return InAppBrowser::open(_root.get(), url); }

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    void init() {
        // The clock is set up before any widget and released after them in cleanup(). Animations
        // move only when a test calls `advance`, so half-way positions can be checked without real
        // waiting.
        _clock = std::make_unique<FakeScheduler>();
        _root = std::make_unique<QWidget>();
        _root->resize(900, 700);
        new ui::OverlayHost(_root.get());
        _factory = std::make_shared<RecordingWebViewFactory>();
        // The test keeps its own reference as well, to flip `refuse` and to reach the last view.
        platform::registry().registerPlugin(_factory);
    }
    void cleanup() {
        // Widgets go first, while the registry and the clock they were built with still exist.
        // Clearing the registry then drops this test's plugins, including the opener that
        // withoutWebView() adds, before init() registers a new factory.
        _root.reset();
        platform::registry().clear();
        _clock.reset();
    }

    void domain_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("domain");
        QTest::newRow("leading www") << "https://www.example.com/a?b" << "example.com";
        QTest::newRow("www inside the host stays") << "https://bankwww.evil.io/" << "bankwww.evil.io";
        QTest::newRow("sub-domain") << "http://news.www.site.org" << "news.www.site.org";
        // Text without a usable host comes back unchanged instead of as an empty pill.
        QTest::newRow("not a URL") << "::not a url" << "::not a url";
    }
    void domain() {
        QFETCH(QString, url);
        QTEST(InAppBrowser::_getDomain(url), "domain");
    }

    void navigation_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://a.com/x" << true;
        QTest::newRow("http") << "http://a.com" << true;
        // The one address allowed here that is neither http nor https.
        QTest::newRow("blank page") << "about:blank" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("mail") << "mailto:a@b.c" << false;
        QTest::newRow("custom scheme") << "lirune://chat/1" << false;
    }
    // Only web pages load, whatever a page links to.
    void navigation() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(InAppBrowser::allowsNavigation(QUrl(url)), allowed);
        QPointer<InAppBrowser> b = openBrowser(QStringLiteral("https://a.com"));
        QVERIFY(b);
        // The same rule is checked through the callback given to the web view, since that is the
        // path a link inside a page takes.
        QCOMPARE(_factory->last->events.allowNavigation(QUrl(url)), allowed);
    }

    void opening_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("secure");
        QTest::newRow("www gets https") << "www.a.com/x" << "https://www.a.com/x" << true;
        QTest::newRow("capital scheme kept") << "HTTPS://a.com" << "HTTPS://a.com" << true;
        QTest::newRow("http") << "http://a.com" << "http://a.com" << false;
    }
    // The page loads the link; the lock shows only for an https address.
    void opening() {
        QFETCH(QString, link);
        QPointer<InAppBrowser> b = openBrowser(link);
        QVERIFY(b);
        QCOMPARE(_factory->last->loaded.size(), 1);
        QFETCH(QString, loaded);
        QCOMPARE(_factory->last->loaded.first().toString(), QUrl(loaded).toString());
        // No page event has fired yet, so loading with zero progress is the state that opening
        // itself sets.
        QVERIFY(b->isLoading());
        QCOMPARE(b->progress(), 0.0);
        QTEST(b->isSecure(), "secure");
        QVERIFY(!b->isHidden());
    }

    // Started, progress and finished events drive the state; the title is
    // read when the page finishes.
    void pageEvents() {
        // Starts on plain http, so the lock checked below can only come from the address in the
        // started event.
        QPointer<InAppBrowser> b = openBrowser(QStringLiteral("http://a.com"));
        RecordingWebView &v = *_factory->last;
        v.events.pageStarted(QUrl(QStringLiteral("https://www.b.org/p")));
        QVERIFY(b->isSecure());
        QCOMPARE(InAppBrowser::_getDomain(b->currentUrl()), QStringLiteral("b.org"));
        // The view reports whole percent and the browser keeps a fraction: 40 becomes 0.4.
        v.events.progress(40);
        QCOMPARE(b->progress(), 0.4);
        QVERIFY(b->isLoading());
        // Title and history are set before the finished event, because the browser reads them from
        // the view at that point.
        v.pageTitle = QStringLiteral("B page");
        v.back = true;
        v.events.progress(100);
        v.events.pageFinished(QUrl(QStringLiteral("https://www.b.org/p2")));
        QVERIFY(!b->isLoading());
        QCOMPARE(b->pageTitle(), QStringLiteral("B page"));
        QCOMPARE(b->currentUrl(), QStringLiteral("https://www.b.org/p2"));
        QVERIFY(b->findChild<QAbstractButton *>(QStringLiteral("browserBack"))->isEnabled());
        QVERIFY(!b->findChild<QAbstractButton *>(QStringLiteral("browserForward"))->isEnabled());
        // An empty title keeps the last one.
        v.pageTitle.clear();
        v.events.pageFinished(QUrl(QStringLiteral("https://www.b.org/p3")));
        QCOMPARE(b->pageTitle(), QStringLiteral("B page"));
    }

    // A drag closes when its offset is over 150 or its release is fast enough: 900 closes from
    // only 30 px, while 500 at exactly 150 does not.
    void drag_data() {
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("closes");
        QTest::newRow("120 springs back") << QList<double>{60, 60} << 100.0 << false;
        QTest::newRow("160 closes") << QList<double>{80, 80} << 0.0 << true;
        QTest::newRow("exactly 150 springs back") << QList<double>{150} << 500.0 << false;
        QTest::newRow("flick closes") << QList<double>{30} << 900.0 << true;
        // The upward move is held at 0, so the following 40 gives 40 and not -40.
        QTest::newRow("upwards never above its place") << QList<double>{-80, 40} << 0.0 << false;
        // 500 is cut to 400, then -300 leaves 100, which springs back. Without the cut it would be
        // 200 and close.
        QTest::newRow("clamped at 400") << QList<double>{500, -300} << 0.0 << false;
    }
    void drag() {
        QFETCH(QList<double>, moves);
        QFETCH(double, velocity);
        QFETCH(bool, closes);
        QPointer<InAppBrowser> b = openBrowser(QStringLiteral("https://a.com"));
        bool closedSignal = false;
        connect(b, &InAppBrowser::closed, this, [&] { closedSignal = true; });
        b->_onVerticalDragStart();
        double expected = 0;
        for (double dy : moves) {
            b->_onVerticalDragUpdate(dy);
            // Clamped after each move, not once on the sum, because the order of moves changes the
            // result.
            expected = std::clamp(expected + dy, 0.0, InAppBrowser::kMaxDragOffset);
            QCOMPARE(b->dragOffset(), expected);
        }
        b->_onVerticalDragEnd(velocity);
        QCOMPARE(closedSignal, closes);
        if (closes) {
            // The signal arrives at once but the deletion may come later, so this runs the event
            // loop until the pointer is null.
            QTRY_VERIFY(!b);
            return;
        }
        // Back to its place over 200 ms.
        if (expected > 0) {
            _clock->advance(InAppBrowser::kSpringBackMs / 2);
            QVERIFY(b->dragOffset() > 0 && b->dragOffset() < expected);
        }
        _clock->advance(InAppBrowser::kSpringBackMs);
        QCOMPARE(b->dragOffset(), 0.0);
        QVERIFY(!b->isHidden());
    }

    // The sheet rises from the bottom edge over 200 ms and then fills the
    // window (900 × 700).
    void slidesIn() {
        QPointer<InAppBrowser> b = openBrowser(QStringLiteral("https://a.com"));
        QVERIFY(b);
        auto *sheet = b->findChild<QWidget *>(QStringLiteral("browserSheet"));
        // A top edge equal to the window height puts the sheet just below the visible area.
        QCOMPARE(sheet->y(), 700);
        _clock->advance(InAppBrowser::kSlideInMs / 2);
        QVERIFY(sheet->y() > 0 && sheet->y() < 700 / 2); // ease-out: past half way at half time
        _clock->advance(2 * InAppBrowser::kSlideInMs);
        QCOMPARE(sheet->geometry(), QRect(0, 0, 900, 700));
    }

    // Dragged down, the sheet follows the pointer and shrinks about its centre
    // by offset / 2000, never below 95 %; back in place it is whole again.
    void dragShrinksTheSheet_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<QRect>("geometry");
        // 40 / 2000 leaves a scale of 0.98, so 882 × 686. Centring adds 9 at the left and 7 at the
        // top, and the drag adds 40 to the top: 47.
        QTest::newRow("40 px: 98 %") << 40.0 << QRect(9, 47, 882, 686);
        // At 0.95 the centring margins are 22.5 and 17.5; with the drag the top is 117.5. Halves
        // round up, giving 23 and 118.
        QTest::newRow("100 px: 95 %") << 100.0 << QRect(23, 118, 855, 665);
        // 150 / 2000 would give 92.5 %, so the 95 % floor applies: the size stays as at 100 px and
        // only the top moves on.
        QTest::newRow("150 px: still 95 %") << 150.0 << QRect(23, 168, 855, 665);
    }
    void dragShrinksTheSheet() {
        QFETCH(double, offset);
        QFETCH(QRect, geometry);
        QPointer<InAppBrowser> b = openBrowser(QStringLiteral("https://a.com"));
        // The slide-in has to be over first, or its own offset would be part of the measured
        // geometry.
        _clock->advance(2 * InAppBrowser::kSlideInMs);
        auto *sheet = b->findChild<QWidget *>(QStringLiteral("browserSheet"));
        b->_onVerticalDragStart();
        b->_onVerticalDragUpdate(offset);
        QCOMPARE(sheet->geometry(), geometry);
        // No offset in the table is over 150 and the release speed is 0, so each row springs back
        // and the browser stays open.
        b->_onVerticalDragEnd(0);
        _clock->advance(2 * InAppBrowser::kSpringBackMs); // past the spring's last frame
        QCOMPARE(sheet->geometry(), QRect(0, 0, 900, 700));
    }

    // The share button stands in for a share sheet: it copies the link.
    void shareCopiesTheLink() {
        QPointer<InAppBrowser> b = openBrowser(QStringLiteral("https://a.com/x"));
        // Emptied first, so text left from earlier cannot make the check pass.
        QApplication::clipboard()->clear();
        b->findChild<QAbstractButton *>(QStringLiteral("browserShare"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://a.com/x"));
        QVERIFY(ui::AppToast::current());
    }

    // Without a web view nothing is layered over the window (the link goes
    // to the desktop's browser); a link that is no web address opens nothing.
    void withoutWebView() {
        auto outside = std::make_shared<RecordingUrlOpener>();
        platform::registry().registerPlugin(outside);
        _factory->refuse = true;
        test::clearLog();
        QVERIFY(!openBrowser(QStringLiteral("https://a.com")));
        QCOMPARE(outside->opened, QList<QUrl>{QUrl(QStringLiteral("https://a.com"))});
        QVERIFY(test::logContains(QStringLiteral("[WebView] No web view (engine missing)")));
        QVERIFY(!_root->findChild<InAppBrowser *>());
        // The engine is available again, so the next link can fail to open only because of its
        // scheme.
        _factory->refuse = false;
        LinkUtils::openLink(_root.get(), QStringLiteral("javascript:alert(1)"));
        QVERIFY(!_root->findChild<InAppBrowser *>());
        LinkUtils::openLink(_root.get(), QStringLiteral("www.a.com"));
        QVERIFY(_root->findChild<InAppBrowser *>());
        QCOMPARE(_factory->last->loaded.first(), QUrl(QStringLiteral("https://www.a.com")));
        // Still one: neither the javascript link nor the one shown in the app was passed to the
        // desktop.
        QCOMPARE(outside->opened.size(), 1);
    }
};

LIRUNE_TEST_MAIN(InAppBrowserTest)
#include "in_app_browser_test.moc"
