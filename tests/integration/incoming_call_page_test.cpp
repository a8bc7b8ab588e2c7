// The incoming-call page and its navigation over a call service that rings.
#include "call_rig.h"
#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/services/notification_sound_service.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "features/call/call_navigation.h"
#include "features/call/pages/incoming_call_page.h"
#include "features/call/widgets/call_control_button.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "ui/shown_texts.h"

#include <QLabel>
#include <QtTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// A window with a navigator on top of the call rig. The plain page "below" is the bottom of the
// stack at depth 1, so an opened incoming-call page makes it 2. start() must succeed before the
// helpers are used, because it creates the window, the navigator and that page.
struct IncomingRig {
    CallRig r;
    AppContainer container;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child, so it is valid only from start() until the window is
    // reset.
    ui::Navigator *nav = nullptr;
    QWidget *below = nullptr;

    IncomingRig() { AppContainer::setCurrent(&container); }
    // The window goes first, while the call rig and the container its pages may use still exist.
    // Work left over is then settled, and the current container is cleared before the member
    // itself is destroyed.
    ~IncomingRig() {
        window.reset();
        r.settle();
        AppContainer::setCurrent(nullptr);
    }
    bool start() {
        if (!r.start()) return false;
        // Code that reads the provider from this container gets the very service that the rig
        // makes ring.
        container.override(callServiceProvider, r.calls);
        window = std::make_unique<QWidget>();
        window->resize(1100, 760);
        nav = new ui::Navigator(window.get());
        nav->resize(window->size());
        new ui::OverlayHost(window.get()); // message bars
        window->show();
        below = new QWidget();
        (void)nav->push(below, ui::PageKind::none);
        return true;
    }
    // Rings, opens the page and lets its fade-in finish.
    QPointer<IncomingCallPage> ringAndOpen(const QString &type = QStringLiteral("voice")) {
        r.ring(type);
        // callInfo is dereferenced here, so the ring must come first.
        CallNavigation::openIncomingCallPage(*nav, *r.state().callInfo);
        r.sched->advance(400);
        return dynamic_cast<IncomingCallPage *>(nav->topPage());
    }
    // The page went: it left the stack (without moving the clock), then its
    // fade-out ran.
    bool closed(const QPointer<IncomingCallPage> &page) {
        // Depth 1 means that only "below" is left. As the clock stands still in this loop, a page
        // that left only after a timer would fail here.
        if (!r.until([&] {
                r.settle();
                return nav->depth() == 1;
            }))
            return false;
        r.sched->advance(400);
        r.settle();
        // deleteLater() takes effect only when control returns to the event loop, which does not
        // happen inside a test function. Sending these events by hand deletes the page now, so the
        // null check below is meaningful.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !page && nav->topPage() == below;
    }
};

} // namespace

class IncomingCallPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rung in English or Traditional Chinese, or switched to it while it
    // rings, the page shows no text of another language.
    void noTextOfAnotherLanguage_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("live");
        // Two kinds of call, two languages and two moments of switching give eight rows.
        for (const char *type : {"voice", "video"})
            for (const auto language : {i18n::AppLanguage::en, i18n::AppLanguage::zhTW})
                for (const bool live : {false, true})
                    QTest::addRow("%s, %s %s", type, qPrintable(i18n::AppLanguage(language).code()),
                                  live ? "live" : "opened")
                        << QString::fromLatin1(type) << int(language) << live;
    }
    void noTextOfAnotherLanguage() {
        QFETCH(QString, type);
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        IncomingRig p;
        QVERIFY(p.start());
        auto languages = p.container.read(i18n::languageProvider);
        // A live row opens the page in Simplified Chinese and switches afterwards, so texts
        // already on screen have to change. The other rows have the target language set before the
        // page is built.
        QCoro::waitFor(languages->setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn));
        QPointer<IncomingCallPage> page = p.ringAndOpen(type);
        QVERIFY(page);
        if (live) QCoro::waitFor(languages->setLanguage(shownIn));
        p.r.settle();
        const QStringList foreign = test::textsForeignTo(test::shownTexts(page), shownIn);
        // The language is put back before the check, because a failed QVERIFY2 leaves the function
        // at once and other tests here compare Simplified Chinese texts.
        QCoro::waitFor(languages->setLanguage(i18n::AppLanguage::zhCN));
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    void showsTheCallerAndTheKindOfCall_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("acceptIcon");
        QTest::newRow("voice") << "voice" << "语音来电..." << int(CallIcon::phone);
        QTest::newRow("video") << "video" << "视频来电..." << int(CallIcon::videocam);
    }
    void showsTheCallerAndTheKindOfCall() {
        QFETCH(QString, type);
        QFETCH(QString, line);
        QFETCH(int, acceptIcon);
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen(type);
        QVERIFY(page);
        // The labels are found by object name, so the page has to keep these names.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("incomingCallName"))->text(), QStringLiteral("Bob"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("incomingCallKind"))->text(), line);
        QCOMPARE(int(page->acceptButton()->callIcon()), acceptIcon);
        QCOMPARE(page->acceptButton()->text(), QStringLiteral("接听"));
        QCOMPARE(page->rejectButton()->text(), QStringLiteral("拒绝"));
    }

    void noPageOverTheCallPages_data() {
        QTest::addColumn<QString>("top");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("incoming-call page on top") << "/incoming_call" << false;
        QTest::newRow("call page on top") << "/call" << false;
        QTest::newRow("another page on top") << "/home" << true;
    }
    void noPageOverTheCallPages() {
        QFETCH(QString, top);
        QFETCH(bool, pushed);
        IncomingRig f;
        QVERIFY(f.start());
        // A plain widget stands in for each top page, and the rows differ only in the route names
        // given to it. The decision to open therefore has to follow the route, not the widget's
        // class.
        auto *topPage = new QWidget();
        (void)f.nav->push(topPage, ui::PageKind::none, ui::RouteSettings{top, top, top, top});
        f.r.ring();
        CallNavigation::openIncomingCallPage(*f.nav, *f.r.state().callInfo);
        f.r.sched->advance(400);
        // Two pages are on the stack before the call. "/home" lets the third one in, while the two
        // call routes keep the depth at 2.
        QCOMPARE(f.nav->depth(), pushed ? 3 : 2); // below, the top page, the incoming-call page
        // Depth does not tell which page is on top. In the "/incoming_call" row the top is still
        // the plain widget, so the cast must give null there too.
        QCOMPARE(dynamic_cast<IncomingCallPage *>(f.nav->topPage()) != nullptr, pushed);
    }

    // The ringtone has a player of its own: a message sound or a sound
    // preview in the settings plays beside it and leaves it ringing.
    void ringtoneOutlastsOtherSounds() {
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        QVERIFY(page->isRinging());
        NotificationSoundService sounds(f.r.client);
        QCoro::waitFor(sounds.playNotification(NotificationType::privateMessage));
        // Makes sure the other sound really started; otherwise the ringtone's survival would prove
        // nothing.
        QVERIFY(sounds.isPlaying());
        QCoro::waitFor(sounds.previewSound(SoundOption::crisp));
        f.r.settle();
        QVERIFY(page->isRinging());
        QVERIFY(f.r.platform().sound->playing(QString::fromLatin1(IncomingCallPage::kRingtone)));
        QVERIFY(f.r.platform().sound->playing(QStringLiteral("sounds/coin.mp3")));
        page->rejectButton()->click();
        // The click may already have removed the page, so a null pointer counts as silent. The
        // next check asks the sound platform itself.
        QVERIFY(!page || !page->isRinging());
        QVERIFY(!f.r.platform().sound->playing(QString::fromLatin1(IncomingCallPage::kRingtone)));
    }

    void liesAboveOpenLayers_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("bottom sheet") << int(ui::ModalRoute::Kind::bottomSheet);
        QTest::newRow("dialog") << int(ui::ModalRoute::Kind::dialog);
        QTest::newRow("menu") << int(ui::ModalRoute::Kind::popup);
    }
    // A call that rings while a sheet, dialog or menu is open comes above
    // it: answer and decline take the click. The layer is back on top once
    // the page went.
    void liesAboveOpenLayers() {
        QFETCH(int, kind);
        IncomingRig f;
        QVERIFY(f.start());
        auto *content = new QWidget();
        content->setMinimumSize(300, 300);
        ui::ModalOptions options;
        switch (ui::ModalRoute::Kind(kind)) {
        case ui::ModalRoute::Kind::bottomSheet: (void)ui::showBottomSheet(f.below, content, options); break;
        case ui::ModalRoute::Kind::dialog: (void)ui::showDialog(f.below, content, options); break;
        case ui::ModalRoute::Kind::popup: (void)ui::showPopup(f.below, content, options); break;
        }
        // The layer gets its 400 ms to open before the call rings, so the page is tested against a
        // layer that is fully up.
        f.r.sched->advance(400);
        // Gives the widget that a click at the target's centre would reach. If the layer covered
        // the button, this would be one of the layer's widgets. Global coordinates bridge the
        // nesting between target and window.
        const auto hit = [&](QWidget *target) {
            const QPoint at = f.window->mapFromGlobal(target->mapToGlobal(target->rect().center()));
            return f.window->childAt(at);
        };
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        QVERIFY(page);
        QCOMPARE(hit(page->acceptButton()), page->acceptButton());
        QCOMPARE(hit(page->rejectButton()), page->rejectButton());
        // Spaces in the row's name become underscores, as in "incoming_call_over_bottom_sheet".
        QVERIFY(!test::saveGrab(f.window.get(), QStringLiteral("incoming_call_over_%1").arg(QTest::currentDataTag()).replace(' ', '_')).isEmpty());
        // Opening the call page must not have dismissed the layer below it.
        QVERIFY(ui::ModalRoute::of(content));
        page->rejectButton()->click();
        // closed() expects depth 1 although the layer is still open, so layers do not count as
        // pages of the navigator.
        QVERIFY(f.closed(page));
        QVERIFY(ui::ModalRoute::of(f.window->childAt(f.window->rect().center()))); // the layer's barrier or content
    }

    void answerClosesThePageAndIgnoresALateDecline() {
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        page->acceptButton()->click();
        // The page is marked as acting within the click itself, before any reply can arrive; this
        // is what the late decline runs into.
        QVERIFY(page->isActing());
        page->rejectButton()->click(); // while the answer travels
        QVERIFY(f.closed(page));
        QCOMPARE(f.r.state().state, CallState::connecting);
        // The request counts show that the second click sent nothing, which the closed page alone
        // would not prove.
        QCOMPARE(f.r.requests("/call/accept").size(), 1);
        QCOMPARE(f.r.requests("/call/reject").size(), 0);
        QCOMPARE(ui::MessageBar::currentText(f.window.get()), QString());
    }

    void declineRejectsAndCloses() {
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        page->rejectButton()->click();
        QVERIFY(f.closed(page));
        QCOMPARE(f.r.requests("/call/reject").size(), 1);
        // The reason tells the server a decline by hand from an expired call, which sends
        // "timeout".
        QCOMPARE(f.r.lastBody("/call/reject")["reason"].get<std::string>(), std::string("decline"));
        QCOMPARE(f.r.requests("/call/accept").size(), 0);
        QCOMPARE(f.r.state().state, CallState::idle);
    }

    void failedAnswerShowsItsMessageAndCloses_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("caller withdrew") << QByteArray(R"({"code":404,"message":"call cancelled","data":null})")
                                         << "对方已取消通话";
        QTest::newRow("other refusal") << QByteArray(R"({"code":400,"message":"通话状态异常","data":null})")
                                       << "通话状态异常";
    }
    // Both rows fail the request with the same 400 and differ only in the body. Code 404 replaces
    // the server's "call cancelled" with a text of the app's own, while code 400 shows the
    // server's message unchanged.
    void failedAnswerShowsItsMessageAndCloses() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        // Set up before the click, so that the accept request is the one that meets the failure.
        f.r.server().failNext("POST", QStringLiteral("/call/accept"), 400, answer);
        page->acceptButton()->click();
        QVERIFY(f.closed(page));
        QCOMPARE(ui::MessageBar::currentText(f.window.get()), shown);
        QCOMPARE(f.r.state().state, CallState::idle);
        QCOMPARE(f.r.requests("/call/reject").size(), 0); // the page does not reject
    }

    void callerWithdrawingClosesThePageSilently() {
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        // The event names the call by its id, so the id is read while the call is still ringing.
        const qint64 id = f.r.state().callInfo->callId;
        f.r.deliver(QStringLiteral("call_cancelled"), Json{{"call_id", id}});
        QVERIFY(f.closed(page));
        // Unlike a failed answer, a withdrawal the user did not act on leaves no message, and
        // there is no call left to reject.
        QCOMPARE(ui::MessageBar::currentText(f.window.get()), QString());
        QCOMPARE(f.r.requests("/call/reject").size(), 0);
    }

    void unansweredCallClosesThePageAfterItsTimeOut() {
        IncomingRig f;
        QVERIFY(f.start());
        QPointer<IncomingCallPage> page = f.ringAndOpen();
        // ringAndOpen() has already moved the clock 400 ms past the ring, so one more full
        // time-out is sure to reach the limit. closed() then needs no further time for the page to
        // leave the stack.
        f.r.sched->advance(CallService::kIncomingTimeoutMs);
        QVERIFY(f.closed(page));
        QCOMPARE(f.r.lastBody("/call/reject")["reason"].get<std::string>(), std::string("timeout"));
    }
};

LIRUNE_TEST_MAIN(IncomingCallPageTest)
#include "incoming_call_page_test.moc"
