// The call page over a call service driven through its states.
#include "call_rig.h"
#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/ui/navigator.h"
#include "features/call/pages/call_page.h"
#include "features/call/widgets/call_control_button.h"
#include "features/call/widgets/call_format.h"
#include "test_main.h"
#include "ui/shown_texts.h"

#include <QLabel>
#include <QtTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// The rig's service as the application's call service, and a navigator with
// a page below the call page.
struct CallPageRig {
    // Declared first and so destroyed last: the container hands out this rig's call service and
    // the navigator's pages use it.
    CallRig r;
    AppContainer container;
    std::unique_ptr<ui::Navigator> nav;
    QWidget *below = nullptr;

    // CallPage takes no arguments and finds its service through the current container, so the
    // container is made current before any page exists.
    CallPageRig() { AppContainer::setCurrent(&container); }
    // The order matters: pages still open go first, while service and container are alive, then
    // pending work is run out, and only then is the container withdrawn.
    ~CallPageRig() {
        nav.reset();
        r.settle();
        AppContainer::setCurrent(nullptr);
    }
    // Must succeed before open() is called. The service override comes before any page is created,
    // and the window's 1280 x 800 is the size the panel check calculates with.
    bool start() {
        if (!r.start()) return false;
        container.override(callServiceProvider, r.calls);
        nav = std::make_unique<ui::Navigator>();
        nav->resize(1280, 800);
        nav->show();
        below = new QWidget();
        (void)nav->push(below, ui::PageKind::none);
        return true;
    }
    // Returns after the page has had its first events, so a page that closes itself straight away
    // comes back as null. The QPointer also lets tests see a later deletion.
    QPointer<CallPage> open() {
        QPointer<CallPage> page = new CallPage();
        const QString route = QStringLiteral("/call");
        (void)nav->push(page, ui::PageKind::none, ui::RouteSettings{QStringLiteral("call"), route, route, route});
        r.settle();
        return page;
    }
    bool isOpen(const QPointer<CallPage> &page) const { return page && nav->topPage() == page; }
};

// The labels come in the order of the widget tree, and the expected lists are compared in that
// order too.
QStringList controlLabels(QWidget *page) {
    QStringList out;
    for (auto *b : page->findChildren<QAbstractButton *>())
        if (dynamic_cast<CallControlButton *>(b)) out << b->text(); // not the title-bar buttons
    return out;
}
// Null when the page has no control of that name, or when the button found is of another class.
CallControlButton *control(QWidget *page, const char *name) {
    return dynamic_cast<CallControlButton *>(page->findChild<QAbstractButton *>(QString::fromLatin1(name)));
}
// The same label shows the waiting text and, once connected, the running time.
QString status(QWidget *page) { return page->findChild<QLabel *>(QStringLiteral("callPageStatus"))->text(); }

} // namespace

// Each test builds its own CallPageRig, so no call or page is shared. Tests bring the service into
// a state through p.r, open the page, and then read its widgets, the navigator's top page and the
// recorded requests. Time is moved by hand through the rig's scheduler, so the counts do not
// depend on the machine's speed.
class CallPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutCallTheEmptyPageCloses() {
        // No call is placed, so the service is idle and the settling inside open() is enough for
        // the page to close.
        CallPageRig p;
        QVERIFY(p.start());
        QPointer<CallPage> page = p.open();
        QVERIFY(!page); // closed after the first frame
        QCOMPARE(p.nav->topPage(), p.below);
    }

    // The last label depends on the state: 取消 while a placed call is unanswered, 挂断 after that.
    // The speaker button appears in voice calls only, and a connected video call puts mute before
    // video.
    void controlsPerCallTypeAndState_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("voice, placed") << "place voice" << QStringList{"扬声器", "视频", "静音", "取消"};
        QTest::newRow("voice, connecting") << "answer voice" << QStringList{"扬声器", "视频", "静音", "挂断"};
        QTest::newRow("video, connecting") << "answer video" << QStringList{"视频", "静音", "挂断"};
        QTest::newRow("voice, connected") << "connect voice" << QStringList{"扬声器", "视频", "静音", "挂断"};
        QTest::newRow("video, connected") << "connect video" << QStringList{"静音", "视频", "挂断"};
    }
    void controlsPerCallTypeAndState() {
        QFETCH(QString, how);
        QFETCH(QStringList, labels);
        CallPageRig p;
        QVERIFY(p.start());
        // "connect video" splits into the step "connect" and the type "video".
        const QString type = how.section(' ', 1);
        const QString step = how.section(' ', 0, 0);
        if (step == "place") QVERIFY(p.r.place(type == "video" ? CallType::video : CallType::voice));
        else if (step == "answer") QVERIFY(p.r.answer(type));
        else QVERIFY(p.r.connectIncoming(type));
        QPointer<CallPage> page = p.open();
        QVERIFY(p.isOpen(page));
        QCOMPARE(controlLabels(page), labels);
        // The panel is at most its size, 24 px inside the window.
        const QSize most = how == "connect video" ? CallPage::kVideoPanel : CallPage::kVoicePanel;
        // The window less 24 px on each side leaves 1232 x 752, and boundedTo() takes the smaller
        // value for width and height separately. Only a connected video call uses the larger
        // layout's size; a connecting one still has the voice panel.
        QCOMPARE(page->panelRect().size(), most.boundedTo(QSize(1280 - 48, 800 - 48)));
        // Mute is highlighted and relabelled in the voice layout, highlighted only in the video one.
        p.r.calls->toggleMute();
        QVERIFY(control(page, "callPageMute")->isHighlighted());
        QCOMPARE(control(page, "callPageMute")->text(),
                 how == "connect video" ? QStringLiteral("静音") : QStringLiteral("取消静音"));
    }

    // Opened in English or Traditional Chinese, or switched to it during the
    // call, the page shows no text of another language: status and controls.
    void noTextOfAnotherLanguage_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("live");
        // Two states, two languages and two ways of getting there make eight rows. The language
        // travels as an int and is cast back in the test.
        for (const char *how : {"place voice", "connect video"})
            for (const auto language : {i18n::AppLanguage::en, i18n::AppLanguage::zhTW})
                for (const bool live : {false, true})
                    QTest::addRow("%s, %s %s", how, qPrintable(i18n::AppLanguage(language).code()),
                                  live ? "live" : "opened")
                        << QString::fromLatin1(how) << int(language) << live;
    }
    void noTextOfAnotherLanguage() {
        QFETCH(QString, how);
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        CallPageRig p;
        QVERIFY(p.start());
        auto languages = p.container.read(i18n::languageProvider);
        // Waits for the asynchronous change to finish and then settles, so an open page has taken
        // up the new language before its texts are read.
        const auto setLanguage = [&](i18n::AppLanguage l) {
            QCoro::waitFor(languages->setLanguage(l));
            p.r.settle();
        };
        // Live rows start in Simplified Chinese, so the page is built with those texts and has to
        // replace them when the language changes under it.
        setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn);
        if (how.startsWith(QLatin1String("place"))) QVERIFY(p.r.place(CallType::voice));
        else QVERIFY(p.r.connectIncoming(QStringLiteral("video")));
        QPointer<CallPage> page = p.open();
        QVERIFY(p.isOpen(page));
        if (live) setLanguage(shownIn);
        // Texts are collected before and after muting, because the voice layout's mute button
        // changes its label and both versions must be translated.
        QStringList texts = test::shownTexts(page);
        p.r.calls->toggleMute();
        texts << test::shownTexts(page);
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        // Goes back to Chinese before the check, as a failing QVERIFY2 leaves the function at once
        // and other tests compare Chinese labels.
        setLanguage(i18n::AppLanguage::zhCN);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    void endControlWithdrawsOrEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("withdraws");
        QTest::newRow("placed call is withdrawn") << "place" << true;
        QTest::newRow("connecting call is ended") << "answer" << false;
        QTest::newRow("connected call is ended") << "connect" << false;
    }
    void endControlWithdrawsOrEnds() {
        QFETCH(QString, how);
        QFETCH(bool, withdraws);
        CallPageRig p;
        QVERIFY(p.start());
        if (how == "place") QVERIFY(p.r.place());
        else if (how == "answer") QVERIFY(p.r.answer());
        else QVERIFY(p.r.connectIncoming());
        // Read while the call still exists, as the request path is checked after the service has
        // gone idle.
        const qint64 id = p.r.state().callInfo->callId;
        QPointer<CallPage> page = p.open();
        QVERIFY(p.isOpen(page));
        control(page, "callPageHangup")->click();
        // The click only starts the hang-up, so the state is polled, with pending work run on each
        // try.
        QVERIFY(p.r.until([&] { p.r.settle(); return p.r.state().state == CallState::idle; }));
        p.r.settle();
        // A placed call is withdrawn with DELETE on its own path, an answered one is ended through
        // /call/end. Checking both counts shows that exactly one of the two requests was sent.
        QCOMPARE(p.r.requests(QStringLiteral("/call/%1").arg(id), "DELETE").size(), withdraws ? 1 : 0);
        QCOMPARE(p.r.requests("/call/end").size(), withdraws ? 0 : 1);
        if (!withdraws) QCOMPARE(p.r.lastBody("/call/end")["reason"].get<std::string>(), std::string("hangup"));
        QVERIFY(!page); // the page went with the call
        QCOMPARE(p.nav->topPage(), p.below);
    }

    void countStartsWithThePageTimer() {
        CallPageRig p;
        QVERIFY(p.start());
        QVERIFY(p.r.connectIncoming());
        // 125 seconds pass here. A count taken from the moment of connecting would open at 02:05,
        // but the page has to open at 00:00.
        p.r.sched->advance(125'000); // the call ran a while before the page opened
        QPointer<CallPage> page = p.open();
        QCOMPARE(status(page), QStringLiteral("00:00"));
        p.r.sched->advance(2000);
        QCOMPARE(status(page), QStringLiteral("00:02"));
    }

    void countStartsWhenTheCallConnects() {
        CallPageRig p;
        QVERIFY(p.start());
        // Answering alone leaves the call connecting: the other side has not joined the media yet.
        QVERIFY(p.r.answer());
        QPointer<CallPage> page = p.open();
        QVERIFY(!page->isCounting());
        QVERIFY(status(page).startsWith(QStringLiteral("语音通话")) || status(page).startsWith(QStringLiteral("正在连接")));
        // These 5 seconds pass while connecting and must not show up: after the join the status is
        // 00:00, and 3 seconds later 00:03.
        p.r.sched->advance(5000);
        p.r.engine()->userJoined(42);
        p.r.settle();
        QCOMPARE(p.r.state().state, CallState::connected);
        QVERIFY(page->isCounting());
        QCOMPARE(status(page), QStringLiteral("00:00"));
        p.r.sched->advance(3000);
        QCOMPARE(status(page), QStringLiteral("00:03"));
    }

    void waitingStatusCountsItsDots() {
        CallPageRig p;
        QVERIFY(p.start());
        QVERIFY(p.r.place());
        QPointer<CallPage> page = p.open();
        // Each distinct text is kept once, in order of first appearance, over ten readings 100 ms
        // apart. The comparison therefore fails on a wrong order, a missing step or an extra text
        // such as one without dots.
        QStringList seen;
        for (int i = 0; i < 10; ++i) {
            if (!seen.contains(status(page))) seen << status(page);
            p.r.sched->advance(100);
        }
        QCOMPARE(seen, (QStringList{"正在呼叫.", "正在呼叫..", "正在呼叫..."}));
    }

    void peerEndingTheCallClosesThePage() {
        CallPageRig p;
        QVERIFY(p.start());
        QVERIFY(p.r.connectIncoming());
        const qint64 id = p.r.state().callInfo->callId;
        QPointer<CallPage> page = p.open();
        QVERIFY(p.isOpen(page));
        // Plays the server's message that the other side hung up, with the id of the current call.
        // The page must close without any action of its own, and the service must not keep
        // callbacks into a deleted page.
        p.r.deliver(QStringLiteral("call_ended"), Json{{"call_id", id}, {"reason", "hangup"}});
        QVERIFY(p.r.until([&] { p.r.settle(); return !page; }));
        QCOMPARE(p.nav->topPage(), p.below);
        // The page's callbacks went with it.
        QVERIFY(!p.r.calls->onCallEnded);
        QVERIFY(!p.r.calls->onCallConnected);
    }

    void minimiseClosesThePageAndKeepsTheCall() {
        CallPageRig p;
        QVERIFY(p.start());
        QVERIFY(p.r.connectIncoming());
        QPointer<CallPage> page = p.open();
        page->findChild<QAbstractButton *>(QStringLiteral("callPageMinimise"))->click();
        p.r.settle();
        // A widget released with deleteLater() goes only when its deferred delete event is
        // handled, so those events are sent now for the QPointer to become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page);
        QCOMPARE(p.nav->topPage(), p.below);
        QCOMPARE(p.r.state().state, CallState::connected);
        // Closing the page this way must not hang up, so no end request may have been sent.
        QCOMPARE(p.r.requests("/call/end").size(), 0);
    }

    // Minutes are not carried into hours: 3725 seconds are 62 minutes and 5 seconds, shown as
    // 62:05, and 6000 seconds take a third minute digit.
    void durationReadsMinutesAndSeconds_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        QTest::newRow("under a minute") << qint64(59) << "00:59";
        QTest::newRow("over an hour") << qint64(3725) << "62:05";
        QTest::newRow("over 100 minutes") << qint64(6000) << "100:00";
    }
    void durationReadsMinutesAndSeconds() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatCallDuration(seconds), text);
    }
};

// The test class is declared in this source file, so its moc output is included right after the
// main macro.
LIRUNE_TEST_MAIN(CallPageTest)
#include "call_page_test.moc"
