/*
 * Checks the contacts page against the rig's server: letter sections, filter, letter index, title
 * bar, languages, and what clicks open. Each test adds contacts on the server, opens the page in a
 * window of its own and waits until the expected sections have arrived before it reads geometry or
 * clicks. Replies are awaited by settling the rig repeatedly, while animations and timers move
 * only as the test advances the rig's scheduler. The current container, the theme and the language
 * reach beyond a single page, so the rig or the test that changes one puts it back.
 */
#include "../integration/chat_list_rig.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "features/contacts/pages/contacts_page.h"
#include "features/contacts/widgets/alphabet_index_bar.h"
#include "features/contacts/widgets/contact_rows.h"
#include "features/contacts/widgets/contacts_page_parts.h"
#include "features/contacts/widgets/contacts_title_bar.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/search_input.h"
#include "shown_texts.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

using namespace lirune;
using namespace lirune::test;

namespace {

// Alice signed in with her contacts page in a window (with an overlay host for message bars).
struct ContactsRig {
    // Declared first and so destroyed last, after the window and the page that use its container.
    ChatListRig rig;
    std::unique_ptr<QWidget> window;
    // Turns null when the window deletes the page, which loaded() checks before it reads the
    // sections.
    QPointer<ContactsPage> page;

    // The container becomes the current one only after the rig has started, so a failed start
    // leaves the current one as it was.
    bool start() {
        if (!rig.start()) return false;
        AppContainer::setCurrent(rig.c.get());
        return true;
    }
    // The window goes first, while the container it uses is alive and current. Settling then lets
    // work left behind by the page finish, and the current container is cleared last because the
    // rig destroys it right after this body.
    ~ContactsRig() {
        window.reset();
        rig.settle();
        AppContainer::setCurrent(nullptr);
    }
    // Writes straight to the server, past the page, so the tests call it before open() and the
    // contacts arrive with the page's first load.
    void addContact(const QString &username, const QString &nickname) {
        const auto u = rig.server().createUser(username, QStringLiteral("secret123"), nickname);
        rig.server().addContact(rig.alice.id, u.id);
    }
    // The window owns both the page and the overlay host, so neither is deleted by hand. There is
    // no layout: the page gets its size explicitly, and the geometry checks rely on the default of
    // 400 × 640.
    ContactsPage *open(bool desktop, QSize size = QSize(400, 640)) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        page = new ContactsPage(*rig.c, desktop, window.get());
        page->resize(size);
        new ui::OverlayHost(window.get());
        window->show();
        rig.settle();
        return page;
    }
    // Counts letter sections, not contacts, and asks for the exact number: Bob and bella together
    // make one section. A page that has been deleted never counts as loaded.
    bool loaded(int sections) {
        return ChatListRig::waitUntil([&] {
            rig.settle();
            return page && page->sections().size() == sections;
        });
    }
    // Blocks until the change has completed, then settles so that the page has taken it in before
    // the caller reads its texts.
    void setLanguage(i18n::AppLanguage language) {
        QCoro::waitFor(rig.c->read(i18n::languageProvider)->setLanguage(language));
        rig.settle();
    }
    QStringList letters() const {
        QStringList out;
        for (const ContactSection &s : page->sections()) out << s.letter;
        return out;
    }
};

} // namespace

class ContactsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    // Four contacts give three sections: 张三 is filed under Z by its reading, Bob and bella share
    // B, and 8号, which starts with a digit, goes under #, which comes last.
    void sectionsFilterAndEmptyState() {
        ContactsRig f;
        QVERIFY(f.start());
        f.addContact(QStringLiteral("eight"), QStringLiteral("8号"));
        f.addContact(QStringLiteral("zhang"), QStringLiteral("张三"));
        f.rig.server().addContact(f.rig.alice.id, f.rig.bob.id);
        f.addContact(QStringLiteral("bella"), QStringLiteral("bella"));
        auto *page = f.open(false);
        QVERIFY(f.loaded(3));
        QCOMPARE(f.letters(), (QStringList{"B", "Z", "#"}));
        // The index offers just the letters that have a section, in the same order as the list.
        QCOMPARE(page->indexBar()->letters(), f.letters());
        QVERIFY(page->indexBar()->isVisible());
        QCOMPARE(page->sections()[0].contacts.size(), 2); // Bob and bella share B
        // Three contacts fill a part of the window, and the list still scrolls.
        QVERIFY(page->list()->contentHeight() < page->list()->viewport()->height());
        // The header above the rows scrolls along with them, so there is a way to go even when the
        // rows alone would fit.
        QVERIFY(page->list()->scrollMaximum() > 0);
        QTest::qWait(20);
        QVERIFY(page->grab().save(artifactPath(QStringLiteral("contacts_page"))));

        // The sections are read right after setText without settling, so the filter has to take
        // effect within the call.
        page->filterField()->field()->setText(QStringLiteral("张"));
        QCOMPARE(f.letters(), QStringList{"Z"});
        page->filterField()->field()->setText(QStringLiteral("nobody here"));
        QVERIFY(page->sections().isEmpty());
        // With no match the empty view takes over and the index goes. The hint stays empty,
        // because adding a friend is suggested only to a user who has no contacts at all.
        QVERIFY(page->emptyView()->isVisible());
        QVERIFY(!page->indexBar()->isVisible());
        QCOMPARE(page->emptyView()->line(), QStringLiteral("未找到联系人"));
        QCOMPARE(page->emptyView()->hint(), QString());
        // Clearing goes through the field's own button and has to bring back every section, not
        // just empty the text.
        page->filterField()->clearButton()->click();
        QCOMPARE(page->filterField()->text(), QString());
        QCOMPARE(f.letters(), (QStringList{"B", "Z", "#"}));
    }

    // The letter index lies 2 px from the right edge, its letters centred on
    // the page above a 70 px margin at the bottom, but never over the filter
    // field: a column too tall for that starts below the field, as the list's
    // scroll bar does, and the field's clear button stays free. The scroll bar
    // runs beside the index, never under a letter.
    void indexBarLiesBesideTheScrollBar_data() {
        QTest::addColumn<int>("contacts");
        QTest::addColumn<bool>("everyLetter"); // a contact under each letter, else all under M
        QTest::addColumn<bool>("scrollBar");   // only rows taller than the page show one
        QTest::newRow("rows fit the window") << 2 << false << false;
        QTest::newRow("rows scroll") << 24 << false << true;
        QTest::newRow("every letter") << 27 << true << true;
    }
    // Measures everything in page coordinates at 400 × 640. The filter is filled in first, so that
    // the clear button, the index and the scroll bar compete for the right edge at once.
    void indexBarLiesBesideTheScrollBar() {
        QFETCH(int, contacts);
        QFETCH(bool, everyLetter);
        QFETCH(bool, scrollBar);
        ContactsRig f;
        QVERIFY(f.start());
        for (int i = 0; i < contacts; ++i) {
            // The number is padded to two digits, as in "Member 07". With a contact under each
            // letter, 0 to 25 become "A member" to "Z member" and 26 becomes "9 member" for the #
            // section, which makes 27 sections.
            const QString name = !everyLetter ? QStringLiteral("Member %1").arg(i, 2, 10, QLatin1Char('0'))
                                 : i < 26   ? QChar(u'A' + i) + QStringLiteral(" member")
                                            : QStringLiteral("9 member");
            f.addContact(QStringLiteral("user%1").arg(i), name);
        }
        auto *page = f.open(false);
        QVERIFY(f.loaded(everyLetter ? 27 : 1));
        // A query all of them match shows the field's clear button.
        page->filterField()->field()->setText(QStringLiteral("user"));
        // The query matches the user names, user0 and so on, as the nicknames don't contain it; so
        // the filtered list still holds every contact.
        f.rig.settle();
        auto *index = page->indexBar();
        QVERIFY(index->isVisible());
        QCOMPARE(index->x(), 400 - 2 - AlphabetIndexBar::kWidth);
        QCOMPARE(index->width(), AlphabetIndexBar::kWidth);
        QVERIFY(index->geometry().bottom() < 640 - 70);
        // The square of one letter in page coordinates. cellCentre() answers in the index's own
        // coordinates, hence the mapping; half a cell is then taken off to get from the centre to
        // the top left corner.
        const auto letterCell = [&](int i) {
            return QRect(index->mapTo(page, index->cellCentre(i)) - QPoint(AlphabetIndexBar::kCell / 2, AlphabetIndexBar::kCell / 2),
                         QSize(AlphabetIndexBar::kCell, AlphabetIndexBar::kCell));
        };
        const int letters = int(index->letters().size());
        QCOMPARE(letters, everyLetter ? 27 : 1);
        // The first and last cells bound the column, so checking these two shows that all letters
        // lie inside the index.
        QVERIFY(index->geometry().contains(letterCell(0)) && index->geometry().contains(letterCell(letters - 1)));
        // bottom() is the last pixel inside the cell, so 1 is added to get the edge. A single cell
        // of 16 px, say, from 277 to 292 gives (277 + 292 + 1) / 2 = 285, the middle of the 570 px
        // above the margin.
        const int columnMiddle = (letterCell(0).top() + letterCell(letters - 1).bottom() + 1) / 2;
        if (everyLetter) QVERIFY(columnMiddle > (640 - 70) / 2); // pushed down by the field
        else QCOMPARE(columnMiddle, (640 - 70) / 2);

        const QRect field = page->filterField()->geometry();
        QVERIFY2(!index->geometry().intersects(field),
                 qPrintable(QStringLiteral("index from y %1, field to y %2").arg(index->y()).arg(field.bottom())));
        // childAt() below returns the topmost visible child at a point, so an index reaching over
        // the field's right end would be found in place of this button.
        IconButton *clear = page->filterField()->clearButton();
        QVERIFY(clear->isVisible());
        // The clear button takes a tap up to the field's right end.
        QCOMPARE(page->childAt(QPoint(field.right(), field.center().y())), clear);
        if (everyLetter) QVERIFY(!test::saveGrab(f.window.get(), QStringLiteral("contacts_index_below_filter")).isEmpty());
        QScrollBar *bar = page->list()->floatingScrollBar();
        QCOMPARE(bar->isVisible(), scrollBar);
        // The scroll bar isn't placed in page coordinates, so its corner is mapped before it is
        // compared with the index. The position is checked also in the row where the bar is
        // hidden.
        const QRect barOnPage(bar->mapTo(page, QPoint(0, 0)), bar->size());
        QVERIFY2(!barOnPage.intersects(index->geometry()),
                 qPrintable(QStringLiteral("bar x %1..%2, index from x %3").arg(barOnPage.left()).arg(barOnPage.right()).arg(index->x())));
        QVERIFY(page->rect().contains(barOnPage));
    }

    // Opened in English or Traditional Chinese, or switched to it, the page
    // shows no text of another language: title, filter, action rows, the
    // contacts' status lines and the empty view.
    void noTextOfAnotherLanguage_data() {
        test::addLanguageColumns();
        test::addLanguageRows();
    }
    // A live row opens the page in simplified Chinese and switches afterwards, which catches texts
    // that are set once and never renewed. The other rows open it in the target language from the
    // start.
    void noTextOfAnotherLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        ContactsRig f;
        QVERIFY(f.start());
        f.rig.server().addContact(f.rig.alice.id, f.rig.bob.id);
        f.addContact(QStringLiteral("bella"), QStringLiteral("bella"));
        f.setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn);
        auto *page = f.open(false);
        QVERIFY(f.loaded(1));
        if (live) f.setLanguage(shownIn);
        // The title and the contacts' status lines are asked for from the code that words them and
        // join the texts collected from the page. The status depends on the time, so the rig's
        // clock is passed in.
        QStringList texts = test::shownTexts(page) << ContactsTitleBar::title();
        for (const ContactSection &s : page->sections())
            for (const ContactItem &c : s.contacts) texts << ContactRows::statusText(c, f.rig.sched->now(), nullptr, i18n::currentTexts());
        // One picture is enough: English, opened directly.
        if (shownIn.value() == i18n::AppLanguage::en && !live)
            QVERIFY(!test::saveGrab(f.window.get(), QStringLiteral("contacts_page_en")).isEmpty());
        // The empty view's line is worded for a search without a match, so such a search is made
        // before its text joins the list.
        page->filterField()->field()->setText(QStringLiteral("nobody here"));
        texts << page->emptyView()->line();
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
        // Back to the language in which the other tests spell out the texts they expect.
        f.setLanguage(i18n::AppLanguage::zhCN);
    }

    void noContactsShowsTheAddHint() {
        ContactsRig f;
        QVERIFY(f.start());
        auto *page = f.open(false);
        // Waiting for zero sections would succeed at once, before anything has loaded. The request
        // for the list is awaited instead, and the settling after it lets the reply reach the
        // page.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.rig.settle();
            return f.rig.requests(QStringLiteral("/contact/list")) > 0;
        }));
        f.rig.settle();
        QVERIFY(page->emptyView()->isVisible());
        QCOMPARE(page->emptyView()->line(), QStringLiteral("还没有联系人"));
        QCOMPARE(page->emptyView()->hint(), QStringLiteral("点击右上角添加新朋友"));
        QVERIFY(!page->indexBar()->isVisible());
        QVERIFY(page->grab().save(artifactPath(QStringLiteral("contacts_page_empty"))));
    }

    // Hiding the window hides the page in it, and the timer has to follow. Five minutes pass while
    // it is hidden, and showing the window again has to start the timer afresh.
    void minuteTimerRunsOnlyWhileShown() {
        ContactsRig f;
        QVERIFY(f.start());
        f.rig.server().addContact(f.rig.alice.id, f.rig.bob.id);
        auto *page = f.open(true);
        QVERIFY(f.loaded(1));
        QVERIFY(page->isPageVisible());
        QVERIFY(page->isMinuteTimerActive());
        f.window->hide();
        QVERIFY(!page->isPageVisible());
        QVERIFY(!page->isMinuteTimerActive());
        f.rig.sched->advance(5 * ContactsPage::kMinuteMs);
        f.window->show();
        QVERIFY(page->isPageVisible());
        QVERIFY(page->isMinuteTimerActive());
    }

    // Ninety contacts in three sections of thirty make a list far longer than the window, so that
    // the last section isn't laid out at first. The numbers are padded to two digits to keep the
    // names in order.
    void scrollToLetterOnlyForALaidOutSection() {
        ContactsRig f;
        QVERIFY(f.start());
        for (int i = 0; i < 30; ++i)
            f.addContact(QStringLiteral("a%1").arg(i), QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < 30; ++i)
            f.addContact(QStringLiteral("m%1").arg(i), QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < 30; ++i)
            f.addContact(QStringLiteral("z%1").arg(i), QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')));
        auto *page = f.open(false);
        QVERIFY(f.loaded(3));
        auto *list = page->list();
        f.rig.settle();
        QCOMPARE(list->scrollValue(), qint64(0));
        const int zHeader = page->rows()->headerRowOf(QStringLiteral("Z"));
        QVERIFY(zHeader > 0);
        // Sixty contacts lie above this header, so the list has not measured it yet and can't know
        // exactly where it is; the call below must then leave the list alone.
        QVERIFY(!list->isMeasured(zHeader));
        // Far below what is laid out: nothing moves.
        page->scrollToLetter(QStringLiteral("Z"));
        QCOMPARE(list->scrollValue(), qint64(0));
        // A section in the laid-out margin scrolls to the top of the view, through the index bar.
        const int mHeader = page->rows()->headerRowOf(QStringLiteral("M"));
        // Puts the header 40 px below the visible part, near enough to be laid out. With a view of
        // 640 px and the header at 2000, the list scrolls to 1320, and the header then lies at
        // 680.
        list->setScrollValue(list->rowTop(mHeader) - list->viewport()->height() - 40);
        f.rig.settle();
        QVERIFY(list->isMeasured(mHeader));
        auto *bar = page->indexBar();
        // Cell 1 is M, as the letters are A, M and Z.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->cellCentre(1));
        QCOMPARE(page->previewLetter(), std::optional<QString>(QStringLiteral("M")));
        // One frame more than the animation lasts, so its last step has run and the header sits
        // exactly at the top.
        f.rig.sched->advance(ContactsPage::kScrollToLetterMs + ui::Animator::kFrameMs);
        QCOMPARE(list->rowRect(mHeader).top(), 0);
        // A tap leaves the preview up for a while after the button is released; it goes only when
        // this time has passed too.
        f.rig.sched->advance(AlphabetIndexBar::kTapHideMs);
        QCOMPARE(page->previewLetter(), std::nullopt);
    }

    // The title bar stays at the top while the filter field, the action rows
    // and then the rows scroll on under it and show through it blurred.
    void rowsScrollUnderTheTranslucentTitleBar_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowsScrollUnderTheTranslucentTitleBar() {
        QFETCH(bool, dark);
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        // A destructor puts the light theme back, so this happens also when a failed check returns
        // early. It is declared before the rig and therefore runs after the window is gone.
        struct LightAgain {
            ~LightAgain() { theme::AppTheme::apply(theme::AppTheme::light()); }
        } lightAgain;
        ContactsRig f;
        QVERIFY(f.start());
        for (int i = 0; i < 24; ++i)
            f.addContact(QStringLiteral("user%1").arg(i), QStringLiteral("Member %1").arg(i, 2, 10, QLatin1Char('0')));
        auto *page = f.open(false);
        QVERIFY(f.loaded(1));
        auto *list = page->list();
        auto *bar = page->titleBar();
        const QColor surface = theme::AppTheme::active().colors.surface;
        const QPoint overAvatar(36, 20); // left of the title's end, where the rows' pictures pass
        // Grabs the bar afresh at each call, so the colour belongs to the current scroll position.
        auto barPixel = [&] { return bar->grab().toImage().pixelColor(overAvatar); };
        // The largest difference in any one channel: (250, 250, 250) against (240, 248, 250) gives
        // 10.
        auto distance = [](const QColor &a, const QColor &b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        };
        const QRect barRect(0, 0, 400, ContactsPage::kBarHeight);

        QCOMPARE(bar->geometry(), barRect);
        QCOMPARE(page->filterField()->y(), ContactsPage::kFilterTop);
        QCOMPARE(page->actionRows()->y(), ContactsPage::kActionsTop);
        QCOMPARE(list->rowRect(0).top(), ContactsPage::kHeaderHeight);
        // The list's scroll bar runs below the filter field, never over its right end.
        const auto scrollBarBesideField = [&]() -> QString {
            QScrollBar *scroll = list->floatingScrollBar();
            const QRect barOnPage(scroll->mapTo(page, QPoint(0, 0)), scroll->size());
            const QRect field = page->filterField()->geometry();
            // An empty string means the bar is in place. A hidden bar counts as a failure too, so
            // the check can't pass for want of a bar; otherwise the answer carries both rectangles
            // for the failure message.
            if (scroll->isVisible() && !barOnPage.intersects(field)) return {};
            return QStringLiteral("bar %1,%2 %3x%4 (shown %5), field %6,%7 %8x%9")
                .arg(barOnPage.x()).arg(barOnPage.y()).arg(barOnPage.width()).arg(barOnPage.height())
                .arg(scroll->isVisible()).arg(field.x()).arg(field.y()).arg(field.width()).arg(field.height());
        };
        QVERIFY2(scrollBarBesideField().isEmpty(), qPrintable(scrollBarBesideField()));
        QVERIFY(!test::saveGrab(f.window.get(), dark ? QStringLiteral("contacts_top_bar_rest_dark")
                                                     : QStringLiteral("contacts_top_bar_rest_light"))
                     .isEmpty());

        // Part of the way up, the field still clear of the scroll bar.
        list->setScrollValue(30);
        f.rig.settle();
        // The field moves pixel for pixel with the list: 30 px of scrolling puts it 30 px higher.
        QCOMPARE(page->filterField()->y(), ContactsPage::kFilterTop - 30);
        QVERIFY2(scrollBarBesideField().isEmpty(), qPrintable(scrollBarBesideField()));

        // The filter field and the action rows go up with the rows.
        list->setScrollValue(100);
        f.rig.settle();
        QVERIFY2(scrollBarBesideField().isEmpty(), qPrintable(scrollBarBesideField()));
        // Only the bar keeps its place; the field, the action rows and the first row have all
        // moved by the same 100 px.
        QCOMPARE(bar->geometry(), barRect);
        QCOMPARE(page->filterField()->y(), ContactsPage::kFilterTop - 100);
        QCOMPARE(page->actionRows()->y(), ContactsPage::kActionsTop - 100);
        QCOMPARE(list->rowRect(0).top(), ContactsPage::kHeaderHeight - 100);

        // Past them, a row lies under the bar and shows through.
        list->setScrollValue(ContactsPage::kHeaderHeight + 40);
        f.rig.settle();
        QCOMPARE(bar->geometry(), barRect);
        // The action rows have left the page completely, so what shows through the bar can't be
        // theirs.
        QVERIFY(page->actionRows()->geometry().bottom() < 0);
        // Makes sure a row lies under the sampled point, since without one the bar would have just
        // the plain surface behind it.
        QVERIFY(list->rowAt(overAvatar) >= 0);
        const QColor through = barPixel();
        // Some channel has to differ from the surface colour by more than 6, which a bar that
        // hides the row completely would not reach.
        QVERIFY2(distance(through, surface) > 6, qPrintable(through.name() + QLatin1Char(' ') + surface.name()));
        QVERIFY(!test::saveGrab(f.window.get(), dark ? QStringLiteral("contacts_top_bar_dark")
                                                     : QStringLiteral("contacts_top_bar_light"))
                     .isEmpty());

        // The wheel over the bar scrolls the list under it.
        const qint64 before = list->scrollValue();
        // One wheel notch towards the user, an angle of -120, which scrolls down. The event is
        // sent to the bar itself, so the list moves only if the bar passes it on.
        QWheelEvent wheel(QPointF(200, 20), bar->mapToGlobal(QPointF(200, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        QVERIFY(list->scrollValue() > before);
    }

    void indexBarDragFollowsTheLetters() {
        ContactsRig f;
        QVERIFY(f.start());
        f.rig.server().addContact(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addContact(f.rig.alice.id, f.rig.carol.id);
        auto *page = f.open(false);
        QVERIFY(f.loaded(2));
        auto *bar = page->indexBar();
        QStringList shown;
        // The assignment takes the place of any callback set before, so the test sees each letter
        // the bar reports.
        bar->onLetterShown = [&](const QString &l) { shown << l; };
        const QPoint b = bar->cellCentre(0), c = bar->cellCentre(1);
        // The press lands 6 px above the centre and still picks B. The press and the three moves
        // then report two letters, because a move within the same cell reports nothing new.
        QTest::mousePress(bar, Qt::LeftButton, {}, b - QPoint(0, 6));
        QTest::mouseMove(bar, b);
        QCOMPARE(bar->activeLetter(), std::optional<QString>(QStringLiteral("B")));
        QTest::mouseMove(bar, b + QPoint(0, 2)); // same letter: nothing new
        QTest::mouseMove(bar, c);
        QCOMPARE(shown, (QStringList{"B", "C"}));
        QCOMPARE(bar->activeLetter(), std::optional<QString>(QStringLiteral("C")));
        // The release has to clear the letter at once; no time is advanced before the checks.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, c);
        QCOMPARE(bar->activeLetter(), std::nullopt);
        QCOMPARE(page->previewLetter(), std::nullopt);
    }

    void rowsOpenChatsAndProfilesOnTheDesktop() {
        ContactsRig f;
        QVERIFY(f.start());
        f.rig.server().addContact(f.rig.alice.id, f.rig.bob.id);
        auto *page = f.open(true);
        QVERIFY(f.loaded(1));
        auto *list = page->list();
        // Row 0 is the letter's header, so Bob is row 1.
        const QRect row = list->rowRect(1);
        QVERIFY(!row.isEmpty());
        // The avatar opens the profile through the router (none here: nothing happens);
        // the rest of the row opens the chat in the content pane.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.center().x() + 60, row.center().y()));
        // The chat is opened through the server, so the selection arrives some time after the
        // click.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.rig.settle();
            return f.rig.c->read(selectedChatIdProvider)->value().has_value();
        }));
        // The id and the details sit in two providers that the content pane relies on together;
        // they have to name the same chat.
        const auto info = f.rig.c->read(selectedChatInfoProvider)->value();
        QVERIFY(info);
        QCOMPARE(info->name, std::optional<QString>(QStringLiteral("Bob")));
        QCOMPARE(info->type, std::optional<ChatType>(ChatType::private_));
        QCOMPARE(*f.rig.c->read(selectedChatIdProvider)->value(), info->chatId);

        // The search opens as a side panel, and its state is set within the click, so nothing is
        // awaited.
        page->addButton()->click();
        const DesktopProfileInfo panel = f.rig.c->read(desktopProfileProvider)->value();
        QCOMPARE(panel.type, DesktopPanelType::searchUsers);
        QCOMPARE(panel.id, QStringLiteral("search_users"));
    }

    void chatThatCannotOpenShowsTheBar() {
        ContactsRig f;
        QVERIFY(f.start());
        f.rig.server().addContact(f.rig.alice.id, f.rig.bob.id);
        auto *page = f.open(true);
        QVERIFY(f.loaded(1));
        // The server refuses to create the chat, which makes opening it fail after the page has
        // already started.
        f.rig.server().failNext("POST", QStringLiteral("/chat/create"), 500, std::nullopt, -1);
        page->openChat(page->sections()[0].contacts[0]);
        QVERIFY(ChatListRig::waitUntil([&] {
            // The bar is looked up in the window, where the overlay host shows it, and not in the
            // page.
            f.rig.settle();
            return ui::MessageBar::currentText(f.window.get()) == QStringLiteral("无法打开聊天");
        }));
        // A chat that failed to open must not stay selected, or the content pane would have
        // nothing to show for it.
        QVERIFY(!f.rig.c->read(selectedChatIdProvider)->value().has_value());
    }
};

LIRUNE_TEST_MAIN(ContactsPageTest)
#include "contacts_page_test.moc"
