// The moment search page against the test backend: only a submit or a hot
// keyword searches, the latest answer replaces the results, a failed search
// keeps the ones shown, and clearing brings the hot keywords back.
#include "core/ui/virtual_list.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_search_page.h"
#include "features/moments/widgets/moment_search_results.h"
#include "moments_ui_rig.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStackedLayout>

using namespace lirune;

// Drives the search page as a user would and judges it by the requests the test backend logged,
// the moments the page holds and the object name of the layer on view. Every test function and
// data row starts from a fresh UI with the same three posts and an empty request log, then opens
// its own page. Answers come asynchronously, so a test waits for a state only the new answer can
// produce before it compares.
class MomentSearchPageTest : public QObject, test::MomentsUiCase {
    Q_OBJECT
    QStringList keywordsAsked() {
        // One entry per search request, repeats included, so the list shows both what was asked
        // and how often.
        QStringList out;
        for (const auto &r : server().requests(QStringLiteral("/moment/search"), "GET")) out << r.queryValue("keyword");
        return out;
    }
    MomentSearchPage *open() {
        (void)ui().nav->push(new MomentSearchPage(false), ui::PageKind::slide);
        // The page must be settled on the navigator before it is looked up as the top page.
        ui().settle();
        return ui().top<MomentSearchPage>();
    }
    static QStringList contents(const QList<Moment> &list) {
        QStringList out;
        for (const Moment &m : list) out << m.content;
        return out;
    }
    static QString shown(MomentSearchPage *page) {
        // A missing layout or current widget gives an empty name, so the comparison fails instead
        // of dereferencing null.
        auto *body = page->findChild<QStackedLayout *>();
        return body && body->currentWidget() ? body->currentWidget()->objectName() : QString();
    }
    // This is true at once when nothing is loading, so it proves an answer only if the search was
    // already marked as loading when the wait began.
    bool waitIdle(MomentSearchPage *page) { return ui().waitUntil([&] { return !page->isLoading(); }); }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() {
        QVERIFY(startUi());
        server().addContact(ui().rig.bob.id, ui().rig.alice.id);
        // The texts fix the result counts: 旅行 matches the first two posts, while 美食 and 音乐 match
        // one each.
        ui().post(ui().rig.bob.id, QStringLiteral("周末去旅行"), {ui().picture(), ui().picture()});
        ui().post(ui().rig.bob.id, QStringLiteral("旅行的美食"));
        ui().post(ui().rig.bob.id, QStringLiteral("今天听音乐"));
        // Keeps the setup out of the counts, which the tests compare as exact numbers.
        server().clearRequests();
    }
    void cleanup() { _ui.reset(); }

    // Typing sends nothing; Enter sends the text as typed (blanks kept), a
    // text of blanks sends nothing at all.
    void submitOnly() {
        MomentSearchPage *page = open();
        QVERIFY(page);
        QCOMPARE(shown(page), QStringLiteral("hotKeywords"));
        QTest::keyClicks(page->field(), QStringLiteral("   ")); // typed keys
        QTest::keyClick(page->field(), Qt::Key_Return);
        // A search that must not happen leaves nothing to wait for, so settling gives a wrongly
        // sent one time to reach the log.
        ui().settle();
        QVERIFY(keywordsAsked().isEmpty());
        QCOMPARE(shown(page), QStringLiteral("hotKeywords"));
        page->field()->clear();
        page->field()->insert(QStringLiteral(" 旅行 ")); // as an input method commits it
        ui().settle();
        QVERIFY(keywordsAsked().isEmpty());
        QTest::keyClick(page->field(), Qt::Key_Return);
        QVERIFY(waitIdle(page));
        QCOMPARE(keywordsAsked(), QStringList{" 旅行 "});
        QCOMPARE(shown(page), QStringLiteral("emptyResult")); // the server matches the blanks too
        page->field()->setText(QStringLiteral("旅行"));
        QTest::keyClick(page->field(), Qt::Key_Return);
        // The blank-padded search found nothing, so a size of 2 can only come from this answer.
        QVERIFY(ui().waitUntil([&] { return page->results().size() == 2; }));
        QCOMPARE(shown(page), QStringLiteral("momentSearchResults"));
        QCOMPARE(page->resultRows()->rowCount(), 2);
        ui().screenshot(QStringLiteral("moment_search_results"));
    }

    // A hot keyword fills the field bare and searches; each answer replaces
    // the results; a failed search keeps the results shown; an answer that
    // is no list counts as none found.
    void answersReplaceResults() {
        MomentSearchPage *page = open();
        ui().screenshot(QStringLiteral("moment_search_hot"));
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("hotSearch_美食")), Qt::LeftButton);
        QCOMPARE(page->field()->text(), QStringLiteral("美食"));
        QVERIFY(waitIdle(page));
        QCOMPARE(contents(page->results()), QStringList{"旅行的美食"});
        // findChild also finds hidden widgets, so the second keyword is reachable while the
        // results cover the hot keywords.
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("hotSearch_音乐")), Qt::LeftButton);
        QVERIFY(waitIdle(page));
        QCOMPARE(contents(page->results()), QStringList{"今天听音乐"});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(keywordsAsked(), (QStringList{"美食", "音乐"}));

        testserver::RouteScript fail;
        fail.method = "GET";
        fail.path = QStringLiteral("/moment/search");
        fail.status = 500;
        server().script(fail);
        page->search(QStringLiteral("旅行"));
        // A failure leaves the results as they were, so they cannot signal the end. The third
        // request after the two hot keywords, together with an idle page, does.
        QVERIFY(ui().waitUntil([&] { return keywordsAsked().size() == 3 && !page->isLoading(); }));
        QCOMPARE(contents(page->results()), QStringList{"今天听音乐"});
        QCOMPARE(shown(page), QStringLiteral("momentSearchResults"));

        testserver::RouteScript object;
        object.method = "GET";
        object.path = QStringLiteral("/moment/search");
        object.status = 200;
        // Status and code both report success; only the shape is off, with data an object around
        // the list instead of the list itself. Unlike the 500 above, this empties the results.
        object.body = QByteArray(R"({"code":0,"message":"ok","data":{"list":[]}})");
        server().script(object);
        page->search(QStringLiteral("旅行"));
        QVERIFY(ui().waitUntil([&] { return keywordsAsked().size() == 4 && !page->isLoading(); }));
        QVERIFY(page->results().isEmpty());
        QCOMPARE(shown(page), QStringLiteral("emptyResult"));
        ui().screenshot(QStringLiteral("moment_search_empty"));

        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("searchClear")), Qt::LeftButton);
        QVERIFY(page->field()->text().isEmpty());
        QVERIFY(!page->hasSearched());
        QCOMPARE(shown(page), QStringLiteral("hotKeywords"));
        // The four are two hot keywords, the failed search and the odd answer; clearing added
        // none.
        QCOMPARE(keywordsAsked().size(), 4);
    }

    // Only the latest search's answer applies, while the field holds its
    // text: a late answer for an earlier text changes nothing.
    void staleAnswersAreDropped_data() {
        QTest::addColumn<bool>("searchAgain"); // else the field is edited without a search
        QTest::newRow("a newer search") << true;
        QTest::newRow("the field edited") << false;
    }
    void staleAnswersAreDropped() {
        QFETCH(bool, searchAgain);
        MomentSearchPage *page = open();
        page->search(QStringLiteral("音乐"));
        QVERIFY(ui().waitUntil([&] { return page->results().size() == 1; }));
        server().delayNext("GET", QStringLiteral("/moment/search"), 400);
        page->search(QStringLiteral("美食"));
        QCOMPARE(page->field()->text(), QStringLiteral("美食"));
        // The delayed request must be at the server before the test goes on, so that the delay
        // falls on 美食 and not on the newer search.
        QVERIFY(server().waitForRequests(QStringLiteral("/moment/search"), 2));
        if (searchAgain) {
            page->search(QStringLiteral("旅行"));
            // Two results can only be the answer for 旅行, since 音乐 and 美食 give one each.
            QVERIFY(ui().waitUntil([&] { return page->results().size() == 2; }));
        } else {
            // The field no longer holds 美食, so its answer must be dropped and the 音乐 result stays.
            page->field()->setText(QStringLiteral("美"));
        }
        // A logged status of 0 marks a request not yet answered. Without this wait the check could
        // pass merely because the late answer had not come.
        QVERIFY(ui().waitUntil([&] {
            for (const auto &r : server().requests(QStringLiteral("/moment/search")))
                if (r.status == 0) return false;
            return true;
        }));
        QVERIFY(waitIdle(page));
        ui().settle();
        // Had the late answer been applied, both rows would show 旅行的美食 alone. The newer search
        // lists the later post first.
        QCOMPARE(contents(page->results()),
                 searchAgain ? QStringList({"旅行的美食", "周末去旅行"}) : QStringList{"今天听音乐"});
    }

    // A tap on a result card opens the moment.
    void cardOpensDetail() {
        MomentSearchPage *page = open();
        page->search(QStringLiteral("音乐"));
        QVERIFY(ui().waitUntil([&] { return page->results().size() == 1; }));
        ui::VirtualListView *list = page->resultList();
        // The row has an empty rectangle until it is laid out, and the click point is built from
        // it.
        QVERIFY(ui().waitUntil([&] { return !list->rowRect(0).isEmpty(); }));
        const MomentListCardGeometry g = page->resultRows()->geometryOf(0);
        // Goes from the row's corner to the card's corner, inset by a full gap across and half a
        // gap down, then to the middle of the card's text.
        const QPoint at = list->rowRect(0).topLeft() + QPoint(MomentSearchResults::kGap, MomentSearchResults::kGap / 2) +
                          g.text.center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(ui().waitUntil([&] { return ui().top<MomentDetailPage>() != nullptr; }));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file.
LIRUNE_TEST_MAIN(MomentSearchPageTest)
#include "moment_search_page_test.moc"
