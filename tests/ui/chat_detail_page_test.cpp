#include <QObject>

#include "../integration/chat_list_rig.h"
#include "core/json/json.h"
#include "core/services/call/call_service.h"
#include "server/domain.h"
#include "core/ui/message_bar.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/pages/chat_typing.h"
#include "features/chat/widgets/chat_background_widget.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_provider.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/chat_top_bar.h"
#include "features/chat/widgets/message_list/message_list_placeholders.h"
#include "features/chat/widgets/message_list/message_list_rows.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/plain_bubble.h"
#include "features/chat/widgets/message_menu/message_menu_model.h"
#include "features/chat/widgets/pinned_bar/pinned_message_bar.h"
#include "core/i18n/language_notifier.h"
#include "shown_texts.h"
#include "test_artifacts.h"
#include "chat_page_rig.h"
#include "test_main.h"

#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>
#include <QVBoxLayout>

using namespace lirune;
using namespace lirune::test;


class ChatDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { openLocalDatabase(); }

    // An empty chat: the skeleton until the first load ends, then the empty
    // view with the line of its kind.
    void skeletonThenEmptyView() {
        PageRig f;
        QVERIFY(f.start());
        const QString group = f.rig.server().createGroup(f.rig.alice.id, {f.rig.bob.id}, QStringLiteral("G"));
        ChatDetailPage *page = f.open(group, ChatType::group);
        QVERIFY(page->skeleton()->isVisible());
        QVERIFY(!page->emptyView()->isVisible());
        QCOMPARE(page->skeleton()->bars().size(), 8);
        QCOMPARE(page->skeleton()->bars()[0].width(), 180);
        QVERIFY(page->skeleton()->bars()[1].right() > page->skeleton()->width() / 2); // the second sits at the right
        QVERIFY(f.loaded());
        QVERIFY(!page->skeleton()->isVisible());
        QVERIFY(page->emptyView()->isVisible());
        QCOMPARE(page->emptyView()->hint(), QStringLiteral("发送第一条消息，开始群聊吧！"));
    }

    // The route page: the first frame makes the chat the active one; the
    // back button leaves it once although the pop is seen too.
    void backButtonLeavesTheChatOnce() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("hi"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QCOMPARE(f.rig.list()->activeChatId, std::optional<QString>(chat));
        QVERIFY(f.messages().isActive());
        QCOMPARE(f.nav->depth(), 2);
        QTest::mouseClick(page->topBar()->backButton(), Qt::LeftButton);
        f.settle();
        QCOMPARE(f.nav->depth(), 1);
        QVERIFY(!f.rig.list()->activeChatId);
        QVERIFY(!f.messages().isActive());
        // A later chat opened elsewhere keeps its claim: the exit step runs once.
        f.rig.list()->activeChatId = QStringLiteral("other");
        if (f.page) f.page->_cleanupOnExit();
        QCOMPARE(f.rig.list()->activeChatId, std::optional<QString>(QStringLiteral("other")));
    }

    // The embedded page is never popped: removing it leaves the chat.
    void embeddedPageLeavesTheChatWhenRemoved() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_, true);
        QVERIFY(f.loaded());
        QVERIFY(!page->topBar()->backButton());
        QCOMPARE(f.rig.list()->activeChatId, std::optional<QString>(chat));
        auto notifier = f.rig.c->peek(messageListProvider, chat);
        delete page;
        f.settle();
        QVERIFY(!f.rig.list()->activeChatId);
        QVERIFY(!notifier->isActive());
    }

    // What the page lends its message list (its wallpaper, the part its bars
    // hide) goes with the page: a list that outlives the page, as it does
    // while the page's children are deleted, never reaches back into it.
    void listKeepsNothingOfAClosedPage() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("hi"));
        ChatDetailPage *page = f.open(chat, ChatType::private_, true);
        QVERIFY(f.loaded());
        MessageListView *list = page->messageList();
        QWidget *viewport = list->view()->viewport();
        QVERIFY(viewport->testAttribute(Qt::WA_OpaquePaintEvent)); // the page's wallpaper under the rows
        QWidget keeper;
        list->setParent(&keeper);
        delete page;
        f.settle();
        QVERIFY(!viewport->testAttribute(Qt::WA_OpaquePaintEvent));
        keeper.resize(500, 400);
        list->resize(500, 400);
        keeper.show();
        (void)list->grab(); // lays out and paints: nothing of the page is called
    }

    // A pinned message older than every loaded page: older pages load until
    // it is there, then the list brings it into view and flashes it.
    void jumpToAnUnloadedMessage() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        QString oldId;
        for (int i = 0; i < 100; ++i) {
            const Json m = f.rig.server().addMessage(chat, i % 2 ? f.rig.bob.id : f.rig.alice.id,
                                                     QStringLiteral("message %1").arg(i));
            if (i == 3) oldId = QString::fromStdString(m.value("msg_id", m.value("id", std::string())));
        }
        QVERIFY(!oldId.isEmpty());
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        const int pagesBefore = f.rig.requests(QStringLiteral("/message/list"));
        auto done = startJob(page->_jumpToMessageById(oldId));
        QVERIFY(f.runUntil([&] { return *done; }, 3000));
        QVERIFY(f.rig.requests(QStringLiteral("/message/list")) > pagesBefore);
        QVERIFY(page->highlight());
        QCOMPARE(page->highlight()->first, oldId);
        QVERIFY(!page->messageList()->messageRect(oldId).isEmpty()); // on screen
        QCOMPARE(page->messageList()->flashValue(oldId), 1.0);
        // 1300 ms later the flash is over.
        f.rig.sched->advance(1300);
        QVERIFY(!page->highlight());
    }

    // Opened at a message found by the search: once the chat has loaded,
    // older pages load until the message is there and it flashes on screen.
    void opensAtAFoundMessage() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        QString oldId;
        for (int i = 0; i < 100; ++i) {
            const Json m = f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("message %1").arg(i));
            if (i == 3) oldId = QString::fromStdString(m.value("msg_id", m.value("id", std::string())));
        }
        ChatDetailPage *page = f.open(chat, ChatType::private_, false, oldId);
        QVERIFY(f.loaded());
        QVERIFY(f.runUntil([&] { return page->highlight().has_value(); }, 3000));
        QCOMPARE(page->highlight()->first, oldId);
        QVERIFY(f.runUntil([&] { return !page->messageList()->messageRect(oldId).isEmpty(); }));
    }

    void jumpToAMessageThatIsGone() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        for (int i = 0; i < 40; ++i) f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("m%1").arg(i));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        auto done = startJob(page->_jumpToMessageById(QStringLiteral("no-such-message")));
        QVERIFY(f.runUntil([&] { return *done; }, 3000));
        QCOMPARE(f.snack(), QStringLiteral("原消息已不可用"));
        QVERIFY(!page->highlight());
    }

    // A quote of a message outside the loaded pages loads nothing; one that
    // matches a loaded message by sender and text flashes it.
    void quotesSearchOnlyTheLoadedMessages() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        for (int i = 0; i < 60; ++i) f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("m%1").arg(i));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        const int pages = f.rig.requests(QStringLiteral("/message/list"));
        page->_scrollToReply(QuotedReply{QStringLiteral("not-loaded"), QStringLiteral("Bob"), QStringLiteral("m1")});
        f.settle();
        QCOMPARE(f.snack(), QStringLiteral("原消息不在当前视图中"));
        f.rig.sched->advance(2000);
        QCOMPARE(f.rig.requests(QStringLiteral("/message/list")), pages);
        QVERIFY(!page->highlight());
        // Unknown id, but the sender and the trimmed text of a loaded one.
        const MessageItem target = f.messages().state().at(5);
        page->_scrollToReply(QuotedReply{QStringLiteral("stale-id"), target.senderName, QStringLiteral("  ") + target.content});
        QVERIFY(f.runUntil([&] { return page->highlight().has_value(); }));
        QCOMPARE(page->highlight()->first, target.id);
        // Tapped again: the same row flashes again from full strength.
        f.rig.sched->advance(600);
        page->_scrollToReply(QuotedReply{target.id, target.senderName, target.content});
        QVERIFY(f.runUntil([&] { return page->highlight() && page->highlight()->second == 2; }));
        QCOMPARE(page->messageList()->flashValue(target.id), 1.0);
    }

    // Another member typing shows in the subtitle until the chat's expiry.
    void typingShowsInTheTopBar() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QVERIFY(page->typing());
        QVERIFY(f.rig.pushAndWait(Json{{"type", "typing"}, {"chat_id", chat.toStdString()},
                                       {"user_id", f.rig.bob.uuid.toStdString()}, {"action", "start"}}));
        QCOMPARE(page->topBar()->content().subtitleText(), QStringLiteral("正在输入..."));
        f.rig.sched->advance(5000);
        QVERIFY(page->topBar()->content().subtitleText() != QStringLiteral("正在输入..."));
    }

    // A theme switch while the chat is open reaches every layer: the top bar
    // and the bottom area repaint in the new theme, the list and the
    // background take its dark flag, and back again.
    void followsAThemeSwitch() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("hi"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        const auto restore = qScopeGuard([] { theme::AppTheme::apply(theme::AppTheme::light()); });
        const auto tone = [](QWidget *w) { // mean lightness 0..255 of what the widget paints
            const QImage img = w->grab().toImage().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return img.pixelColor(0, 0).lightness();
        };
        QVERIFY(!page->backgroundView()->isDark());
        QVERIFY(tone(page->topBar()) > 160);
        QVERIFY(tone(page->composer()) > 160);
        for (const bool dark : {true, false}) {
            theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
            f.settle();
            QCOMPARE(page->backgroundView()->isDark(), dark);
            QCOMPARE(page->messageList()->isDark(), dark);
            QCOMPARE(tone(page->topBar()) < 96, dark);
            QCOMPARE(tone(page->composer()) < 96, dark);
        }
    }

    // Text typed into the bottom area and sent: the list shows it at its
    // newest end, the server has it, and the field is empty again.
    void sendFromTheBottomArea() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QTRY_VERIFY(page->bottomAreaHeight() > 0); // the list pads its newest end by it
        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        field->insertPlainText(QStringLiteral("  你好，Bob  "));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return f.rig.requests(QStringLiteral("/message/send"), "POST") == 1 && !f.messages().state().isEmpty() &&
                   f.messages().state().first().hasPositiveSeq();
        }));
        QCOMPARE(f.messages().state().first().content, QStringLiteral("你好，Bob"));
        QVERIFY(field->toPlainText().isEmpty());
        QVERIFY(page->messageList()->isVisible());
        const QRect newest = page->messageList()->messageRect(f.messages().state().first().id);
        QVERIFY(!newest.isEmpty());
        QVERIFY(newest.bottom() < page->messageList()->height() - page->bottomAreaHeight());
    }

    // A mention goes in at the selection's base (where it was started), keeps
    // a selected range, and leaves the cursor right after "@Ann ".
    void mentionInsertsAtTheSelectionBase_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("cursor") << 6 << 6 << QStringLiteral("hello @Ann world") << 11;
        QTest::newRow("selected forwards") << 6 << 11 << QStringLiteral("hello @Ann world") << 11;
        QTest::newRow("selected backwards") << 11 << 6 << QStringLiteral("hello world@Ann ") << 16;
        QTest::newRow("at the start") << 0 << 0 << QStringLiteral("@Ann hello world") << 5;
    }
    void mentionInsertsAtTheSelectionBase() {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, after);
        QFETCH(int, cursorAfter);
        PageRig f;
        QVERIFY(f.start());
        const QString group = f.rig.server().createGroup(f.rig.alice.id, {f.rig.bob.id}, QStringLiteral("G"));
        ChatDetailPage *page = f.open(group, ChatType::group);
        ComposerTextEdit *field = page->composer()->field();
        field->setPlainText(QStringLiteral("hello world"));
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        page->_mentionUser(QStringLiteral("Ann"));
        QCOMPARE(field->toPlainText(), after);
        QCOMPARE(field->textCursor().position(), cursorAfter);
        QVERIFY(!field->textCursor().hasSelection());
    }

    // A drag over the page shows the drop overlay; leaving hides it again.
    void dropOverlayFollowsTheDrag() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(page, &enter);
        QVERIFY(page->dropOverlay()->isVisible());
        QDragLeaveEvent leave;
        QApplication::sendEvent(page, &leave);
        QVERIFY(!page->dropOverlay()->isVisible());
        QApplication::sendEvent(page, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(page, &drop);
        QVERIFY(!page->dropOverlay()->isVisible());
        QCOMPARE(f.rig.requests(QStringLiteral("/message/send")), 0);
    }

    // Back in the foreground: the newest page and the details are fetched again.
    void resumeReloads() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        const int lists = f.rig.requests(QStringLiteral("/message/list"));
        const int details = f.rig.requests(QStringLiteral("/chat/") + chat, "GET");
        f.rig.platform().lifecycle->set(platform::LifecycleState::paused);
        f.settle();
        QCOMPARE(f.rig.requests(QStringLiteral("/message/list")), lists);
        f.rig.platform().lifecycle->set(platform::LifecycleState::resumed);
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return f.rig.requests(QStringLiteral("/message/list")) > lists &&
                   f.rig.requests(QStringLiteral("/chat/") + chat, "GET") > details;
        }));
    }

    // The start action places a call to the chat's peer, of its kind; a call
    // the server refuses shows the server's reason.
    void startActionPlacesACall_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("refused");
        QTest::newRow("voice") << "call" << "voice" << false;
        QTest::newRow("video") << "video" << "video" << false;
        QTest::newRow("refused") << "call" << "voice" << true;
    }
    void startActionPlacesACall() {
        QFETCH(QString, action);
        QFETCH(QString, type);
        QFETCH(bool, refused);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        if (refused) {
            f.rig.server().failNext("POST", QStringLiteral("/call/create"), 400,
                                    QByteArray(R"({"code":400,"message":"对方暂时无法接听","data":null})"));
        }
        auto *p = new ChatDetailPage(chat, QStringLiteral("Bob"), std::nullopt, ChatType::private_, action, false);
        f.page = p;
        (void)f.nav->push(p, ui::PageKind::none);
        QVERIFY(f.loaded());
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/call/create"), "POST") == 1; }));
        const auto create = f.rig.server().lastRequest(QStringLiteral("/call/create"), "POST");
        const Json body = Json::parse(create->body.toStdString());
        QCOMPARE(QString::fromStdString(body["call_type"].get<std::string>()), type);
        QCOMPARE(f.rig.server().store().userByAnyId(QString::fromStdString(body["target_user_id"].get<std::string>()))->id,
                 f.rig.bob.id);
        auto calls = f.rig.c->read(callServiceProvider);
        if (refused) {
            QVERIFY(f.runUntil([&] { return f.snack() == QStringLiteral("对方暂时无法接听"); }));
            QCOMPARE(calls->state().state, CallState::idle);
        } else {
            QVERIFY(f.runUntil([&] { return calls->state().state == CallState::outgoing; }));
            QCOMPARE(calls->state().callInfo->peerName, QStringLiteral("Bob"));
            QCOMPARE(calls->state().callInfo->isVideo(), type == QLatin1String("video"));
            QCOMPARE(f.snack(), QString());
            // Withdrawn here, so no request is left in flight when the rig goes.
            QCoro::waitFor(calls->cancelCall());
            QVERIFY(f.runUntil([&] { return calls->state().state == CallState::idle; }));
        }
    }
    // Opened in English or Traditional Chinese, or switched to it while
    // open, the conversation shows no text of another language: the bar and
    // its subtitle, the composer, the painted rows (day dividers, previews,
    // notices, edited labels), the message menu and the chat list previews
    // of the same messages.
    void noTextOfAnotherLanguage_data() {
        test::addLanguageColumns();
        test::addLanguageRows();
    }
    void noTextOfAnotherLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        PageRig f;
        QVERIFY(f.start());
        const auto setLanguage = [&](i18n::AppLanguage l) {
            QCoro::waitFor(f.rig.c->read(i18n::languageProvider)->setLanguage(l));
            f.settle();
        };
        const auto restore = qScopeGuard([&] { setLanguage(i18n::AppLanguage::zhCN); });
        const QString group = f.rig.server().createGroup(f.rig.alice.id, {f.rig.bob.id}, QStringLiteral("Hikers"));
        f.rig.server().addMessage(group, f.rig.bob.id, QStringLiteral("see you at nine"));
        f.rig.server().addMessage(group, f.rig.bob.id, 5,
                                  Json{{"file_name", "route.pdf"}, {"file_size", 2048}, {"url", "/files/route.pdf"}});
        QCoro::waitFor(f.rig.list()->loadFromServer());
        setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn);
        ChatDetailPage *page = f.open(group, ChatType::group);
        QVERIFY(f.loaded());
        if (live) setLanguage(shownIn);
        QStringList texts = shownTexts(page) << page->topBar()->content().subtitleText();
        const MessageItems &items = page->messageList()->messages();
        QVERIFY(items.size() >= 2);
        const QDate today = f.rig.sched->now().toLocal().date();
        for (int i = 0; i < items.size(); ++i) {
            MessageItem m = items[i];
            texts << bubblePreviewText(m);
            if (message_rows::needsDateDivider(items, i))
                texts << message_rows::formatDateDivider(m.createdAt.toLocal().date(), today)
                      << message_rows::formatDateDivider(today.addDays(-1), today)
                      << message_rows::formatDateDivider(today.addDays(-40), today)
                      << message_rows::formatDateDivider(today.addYears(-1), today);
            m.isEdited = true;
            texts << BubbleTimeRow::of(m, true).editedLabel << message_rows::recallNoticeText(m)
                  << PinnedMessageBar::_previewOf(m);
            MessageMenuCallbacks every;
            every.onPin = every.onRecall = every.onShowInFolder = every.onOpenFile = [] {};
            m.isMine = true;
            for (const MessageMenuItem &item : message_menu::visibleItems(m, false, every))
                texts << item.label;
        }
        for (const ChatItem &chat : f.rig.list()->state().regularChats) {
            const ChatListItem::Preview preview = ChatListItem::previewOf(chat);
            texts << preview.sender << preview.text << preview.emptyText << chat.time();
        }
        if (shownIn.value() == i18n::AppLanguage::en && !live)
            QVERIFY(!saveGrab(f.window.get(), QStringLiteral("chat_detail_en")).isEmpty());
        const QStringList foreign = textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }
};

LIRUNE_TEST_MAIN(ChatDetailPageTest)
#include "chat_detail_page_test.moc"
