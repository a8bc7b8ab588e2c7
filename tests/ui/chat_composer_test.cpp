/*
 * Exercises the composer of a chat page, and its input bar alone, with a test server and a clock
 * that the tests move by hand. Text goes from the field through Return to the composer, which puts
 * an item at the head of the message list and posts it, so the tests look at the field, the list
 * and the recorded requests. The composer ignores a send that follows another by less than 250 ms
 * of scheduler time, so a test that means to send twice advances the clock in between. settle()
 * lets pending work run after a step, and waitUntil repeats it where an answer from the server is
 * awaited.
 */
#include <QObject>

#include "chat_page_rig.h"
#include "core/constants/emoji_categories.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "features/chat/providers/mute_status_provider.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/chat_input_area.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/composer_strip_box.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"
#include "features/chat/widgets/composer/reply_preview.h"
#include "core/services/offline_message_queue.h"
#include "server/domain.h"
#include "shared/widgets/official_badge.h"
#include "shown_texts.h"
#include "test_main.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QTemporaryDir>

using namespace lirune;
using namespace lirune::test;

namespace {

// Texts of the items the list holds, newest first.
QStringList contents(MessageListNotifier &m) {
    QStringList out;
    for (const MessageItem &item : m.state()) out << item.content;
    return out;
}

// Inserts the text at the cursor and keeps what the field already holds, so " more" typed after
// "old" gives "old more". Return is sent as a key event and takes the same way through the field
// as a real key press.
void typeAndReturn(ComposerTextEdit *field, const QString &text) {
    field->setFocus();
    field->insertPlainText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

class ChatComposerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once ahead of the tests, so the database is open by the time the first rig
    // starts.
    void initTestCase() { openLocalDatabase(); }

    // Two sends closer than 250 ms: the second is ignored (its text stays in
    // the field), also when the first had nothing to send.
    void sendGuard_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("200 ms apart") << QStringLiteral("one") << qint64(200) << QStringList{QStringLiteral("one")};
        QTest::newRow("blank first") << QStringLiteral("   ") << qint64(200) << QStringList{};
        // A gap of exactly 250 ms already lies outside the guard. The list is newest first, so
        // "two" stands before "one".
        QTest::newRow("250 ms apart") << QStringLiteral("one") << qint64(250)
                                      << QStringList{QStringLiteral("two"), QStringLiteral("one")};
    }
    void sendGuard() {
        QFETCH(QString, first);
        QFETCH(qint64, gapMs);
        QFETCH(QStringList, sent);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        ComposerTextEdit *field = page->composer()->field();
        // The first send calls the composer directly with its text, which starts the guard's time;
        // the second one comes through the field and Return.
        page->composer()->_sendMessageWithContext(first);
        f.settle();
        // Leaves nothing but the second text in the field, so that its content afterwards tells
        // whether that text was sent or ignored.
        field->clear();
        // Only the rig's clock moves, so the gap is exact however long the test takes in real
        // time.
        f.rig.sched->advance(gapMs);
        typeAndReturn(field, QStringLiteral("two"));
        f.settle();
        QCOMPARE(contents(f.messages()), sent);
        const bool secondSent = sent.contains(QStringLiteral("two"));
        // The field is empty exactly when "two" went out: a sent text is cleared, an ignored one
        // can be sent again.
        QCOMPARE(field->toPlainText().isEmpty(), secondSent);
        // The list holds a message before its request has reached the server, so the requests are
        // waited for. With a blank first text the expected number is 0.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return f.rig.requests(QStringLiteral("/message/send"), "POST") == sent.size();
        }));
    }

    // Return while an input method holds pre-edit text belongs to the input
    // method; its commit fills the field without sending; Return then sends.
    void returnDuringPreeditDoesNotSend() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        // An event with pre-edit text and no commit string. The field displays "nihao" while
        // composing, but its document does not contain it.
        QInputMethodEvent preedit(QStringLiteral("nihao"), {});
        QApplication::sendEvent(field, &preedit);
        QVERIFY(field->hasPreedit());
        QTest::keyClick(field, Qt::Key_Return);
        // The commit event has an empty pre-edit text, so it ends the composing and inserts the
        // final characters in one step.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("你好"));
        QApplication::sendEvent(field, &commit);
        QVERIFY(!field->hasPreedit());
        f.settle();
        QVERIFY(f.messages().state().isEmpty());
        QCOMPARE(field->toPlainText(), QStringLiteral("你好"));
        // 300 ms are more than the guard's 250, so the Return pressed while composing cannot be
        // what decides whether this one sends.
        f.rig.sched->advance(300);
        QTest::keyClick(field, Qt::Key_Return);
        f.settle();
        QCOMPARE(contents(f.messages()), QStringList{QStringLiteral("你好")});
    }

    // A reply carries the quote and ends reply mode; pending media sent while
    // replying go out with the text as caption and leave the reply waiting.
    void replyAndPendingMedia() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("hi"));
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // The messages arrive after loaded(), so the test waits for bob's message before it takes
        // it as the target of the reply.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return !f.messages().state().isEmpty();
        }));
        const MessageItem target = f.messages().state().first();
        ChatComposer *composer = page->composer();
        composer->setReplyingTo(target);
        QVERIFY(composer->replyStrip());
        QCOMPARE(composer->replyStrip()->secondLine(), QStringLiteral("hi"));

        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("p.png"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(picture));
        composer->setPendingMedia({AlbumMediaRecord{picture, false, 40, 30, std::nullopt}});
        // Waiting media are enough to bring up the send button, even with an empty field.
        QVERIFY(composer->inputBar()->showsSend());
        // Typed with a blank on each side. The chat's preview below reads "look", so the caption
        // is trimmed, and it takes the place of a general label for a picture.
        typeAndReturn(composer->field(), QStringLiteral(" look "));
        f.settle();
        QVERIFY(composer->replyingTo()); // the reply still waits
        QVERIFY(composer->replyStrip());
        QVERIFY(composer->pendingMedia().isEmpty());
        QVERIFY(composer->field()->toPlainText().isEmpty());
        const MessageItem media = f.messages().state().first();
        QCOMPARE(media.type, MessageItemType::image);
        // The media item has no quote although a reply was set at the time; the quote is kept for
        // the next text.
        QVERIFY(!media.replyTo);
        QCOMPARE(f.rig.row(chat) ? f.rig.row(chat)->lastMessage.value_or(QString()) : QString(), QStringLiteral("look"));

        // Without this step the guard would ignore "answer", since the media were sent at the same
        // scheduler time.
        f.rig.sched->advance(300);
        typeAndReturn(composer->field(), QStringLiteral("answer"));
        f.settle();
        QVERIFY(!composer->replyingTo());
        QVERIFY(!composer->replyStrip());
        const MessageItem reply = f.messages().state().first();
        QCOMPARE(reply.content, QStringLiteral("answer"));
        QVERIFY(reply.replyTo);
        // The quote points at the original by its message id, which is also what the request has
        // to contain.
        QCOMPARE(reply.replyTo->msgId, target.id);
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            // The media and the answer went to the same path, so the loop looks for one body that
            // has both the reply field and the target's id.
            for (const auto &r : f.rig.server().requests(QStringLiteral("/message/send"), "POST"))
                if (r.body.contains("reply_to") && r.body.contains(target.id.toUtf8())) return true;
            return false;
        }));
    }

    // The reply and edit strips and the pending media grow from nothing to
    // their full height and shrink away again, over 180 ms each way, the
    // strip's bottom edge on the box's all along; a shrunk box hides.
    void stripsGrowAndShrink_data() {
        QTest::addColumn<QString>("strip");
        QTest::newRow("reply") << QStringLiteral("reply");
        QTest::newRow("edit") << QStringLiteral("edit");
        QTest::newRow("pending media") << QStringLiteral("media");
    }
    void stripsGrowAndShrink() {
        QFETCH(QString, strip);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.alice.id, QStringLiteral("old"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return !f.messages().state().isEmpty();
        }));
        const MessageItem own = f.messages().state().first();
        ChatComposer *composer = page->composer();
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("p.png"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(picture));
        const bool media = strip == QLatin1String("media");
        // Replying and editing share one box, while the pending media have a box of their own.
        // Both exist, hidden, before anything is put into them.
        ComposerStripBox *box = media ? composer->pendingBox() : composer->stripBox();
        QVERIFY(box && !box->isVisible());
        // Moves the animation's clock first and then lets the new height and layout take effect,
        // so the checks after it see a finished step.
        const auto settleFrames = [&](qint64 ms) {
            f.rig.sched->advance(ms);
            f.settle();
        };
        // Opening, at its start, half-way and at its end.
        if (strip == QLatin1String("reply")) composer->setReplyingTo(own);
        else if (strip == QLatin1String("edit")) composer->startEditing(own);
        else composer->setPendingMedia({AlbumMediaRecord{picture, false, 40, 30, std::nullopt}});
        // No scheduler time has passed yet: the box is already shown but has the height 0, while
        // targetHeight() tells how high it is going to be.
        f.settle();
        QVERIFY(box->isVisible());
        const int full = box->targetHeight();
        QVERIFY2(full >= 44, qPrintable(QString::number(full)));
        QCOMPARE(box->height(), 0);
        settleFrames(ComposerStripBox::kAnimationMs / 2);
        // After half the time more than half of the height is reached, so the motion starts fast
        // and slows down towards its end.
        QVERIFY2(box->height() > full / 2 && box->height() < full, qPrintable(QString::number(box->height())));
        // The content keeps its full height and is uncovered, not stretched. With a full height of
        // 60 and a box of 40 it reaches from y = -20 to y = 39, and its upper 20 rows are cut off.
        QCOMPARE(box->content()->height(), full);
        QCOMPARE(box->content()->geometry().bottom(), box->height() - 1);
        // A whole animation length on top of the half already passed, so the end is surely
        // reached.
        settleFrames(ComposerStripBox::kAnimationMs);
        QCOMPARE(box->height(), full);
        QCOMPARE(box->content()->geometry(), QRect(0, 0, box->width(), full));
        if (!media) {
            // The reply or edit strip lies on the input bar's card, not on the wallpaper.
            const QImage shot = page->grab().toImage();
            const QPoint spot = box->mapTo(page, QPoint(box->width() * 3 / 4, box->height() / 2));
            const QColor card = theme::AppTheme::isDark() ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white);
            // The grab is in device pixels, so the spot is scaled: (300, 20) in the page is (600,
            // 40) in an image with a ratio of 2.
            QCOMPARE(shot.pixelColor(spot * shot.devicePixelRatio()), card);
        }
        // Closing: still shown while it shrinks, then gone.
        if (strip == QLatin1String("reply")) composer->_cancelReply();
        else if (strip == QLatin1String("edit")) composer->_cancelEdit();
        else composer->_removePendingDeskMedia(0);
        f.settle();
        QVERIFY(box->isVisible());
        settleFrames(ComposerStripBox::kAnimationMs / 2);
        // Closing follows the same kind of curve as opening: after half the time less than half of
        // the height is left.
        QVERIFY2(box->height() > 0 && box->height() < full / 2, qPrintable(QString::number(box->height())));
        QCOMPARE(box->content()->geometry().bottom(), box->height() - 1);
        // The box is hidden only when the height has come down to 0, not when the reply, edit or
        // media are cancelled.
        settleFrames(ComposerStripBox::kAnimationMs);
        QCOMPARE(box->height(), 0);
        QVERIFY(!box->isVisible());
    }

    // Edit mode: an unchanged text sends nothing and ends the mode; a changed
    // one is sent; one the server refuses keeps the mode and the text. While
    // the edit runs, text typed on stays after its success and a second
    // Return sends nothing.
    void editing_data() {
        // False gives the edit an id the server does not know, which makes it refuse the request.
        // typed is added to the old text before the first Return, typedWhileSending while that
        // edit is still running.
        QTest::addColumn<bool>("knownMessage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typedWhileSending");
        QTest::addColumn<int>("edits");
        QTest::addColumn<bool>("stillEditing");
        QTest::addColumn<QString>("fieldAfter");
        QTest::newRow("unchanged") << true << QString() << QString() << 0 << false << QString();
        QTest::newRow("changed") << true << QStringLiteral(" more") << QString() << 1 << false << QString();
        // The refused text stays whole, "old" plus " more", so it can be corrected or sent again.
        QTest::newRow("refused") << false << QStringLiteral(" more") << QString() << 1 << true << QStringLiteral("old more");
        // At the time of success the field holds "old more next". The part that was sent is taken
        // out and " next" stays.
        QTest::newRow("typed on while sending") << true << QStringLiteral(" more") << QStringLiteral(" next") << 1 << false
                                                << QStringLiteral(" next");
    }
    void editing() {
        QFETCH(bool, knownMessage);
        QFETCH(QString, typed);
        QFETCH(QString, typedWhileSending);
        QFETCH(int, edits);
        QFETCH(bool, stillEditing);
        QFETCH(QString, fieldAfter);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.alice.id, QStringLiteral("old"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return !f.messages().state().isEmpty();
        }));
        MessageItem own = f.messages().state().first();
        // own is a copy, so the item in the message list keeps its real id.
        if (!knownMessage) own.id = QStringLiteral("no-such-message");
        ChatComposer *composer = page->composer();
        composer->startEditing(own);
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("old"));
        QVERIFY(composer->editStrip());
        // The typed text goes in at the cursor, so the cursor has to stand behind "old" first.
        composer->field()->moveCursor(QTextCursor::End);
        // Has to be set up before the Return that causes the request. The held answer keeps the
        // edit running until releaseHeld().
        if (!typedWhileSending.isEmpty()) f.rig.server().holdNext("POST", QStringLiteral("/message/edit"));
        typeAndReturn(composer->field(), typed);
        if (!typedWhileSending.isEmpty()) {
            // Waits until the request is at the server; only then does the text typed next count
            // as typed during the edit.
            QVERIFY(ChatListRig::waitUntil([&] {
                f.settle();
                return f.rig.server().requestCount(QStringLiteral("/message/edit"), "POST") == 1;
            }));
            f.rig.sched->advance(300); // past the double-send guard
            typeAndReturn(composer->field(), typedWhileSending);
            f.settle();
            // The mode lasts as long as the answer is held, and the second Return has not ended
            // it.
            QVERIFY(composer->editingMessage());
            f.rig.server().releaseHeld();
        }
        // All three conditions have to hold together. The last one says that a snack shows exactly
        // when the edit was refused: isEmpty() and stillEditing must differ.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return f.rig.requests(QStringLiteral("/message/edit"), "POST") == edits &&
                   bool(composer->editingMessage()) == stillEditing && f.snack().isEmpty() != stillEditing;
        }));
        QCOMPARE(composer->field()->toPlainText(), fieldAfter);
        if (stillEditing) QCOMPARE(f.snack(), QStringLiteral("编辑失败"));
        // An edit does not go out as a new message in any of the rows, the second Return included.
        QCOMPARE(f.rig.requests(QStringLiteral("/message/send"), "POST"), 0);
    }

    // The emoji button opens the panel over the window; every pick is a
    // message of its own (picks 250 ms apart), the panel stays open; a tap
    // outside it closes it and turns the flag back.
    void emojiPanelPicksSend() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        ChatComposer *composer = page->composer();
        ChatInputBar *bar = composer->inputBar();
        // The button's two pictures come from the resources: the smiley
        // while the panel is closed, the keyboard while it is open.
        for (const char *asset : {":/assets/icons/chat/input_emoji.png", ":/assets/icons/chat/input_keyboard.png"})
            QVERIFY2(AppIcon(QString::fromLatin1(asset)).loaded(), asset);
        // Kept as the reference: the open panel has to change the button's picture, and closing it
        // has to bring back exactly this one.
        const QImage closedPicture = bar->emojiButton()->grab().toImage();
        QTest::mouseClick(bar->emojiButton(), Qt::LeftButton);
        QVERIFY(composer->showEmojiPicker());
        QVERIFY(bar->emojiButton()->grab().toImage() != closedPicture);
        EmojiPanelLayer *layer = bar->emojiLayer();
        QVERIFY(layer && layer->isVisible());
        QCOMPARE(layer->parentWidget(), f.window.get()); // the window's overlay layer, no window of its own
        // Both values are in window coordinates, so this says that the panel ends above the
        // button's top edge.
        QVERIFY(layer->panelGeometry().bottom() < bar->emojiButton()->mapTo(f.window.get(), QPoint(0, 0)).y());
        PanelEmojiPicker *picker = layer->picker();
        for (const QString &e : {QStringLiteral("😀"), QStringLiteral("🔥"), QStringLiteral("😀")}) {
            picker->_selectEmoji(e);
            // Picks go through the same guard as typed texts. 250 ms is just enough; without the
            // step the next pick would be ignored.
            f.rig.sched->advance(250);
            f.settle();
        }
        QCOMPARE(contents(f.messages()), (QStringList{QStringLiteral("😀"), QStringLiteral("🔥"), QStringLiteral("😀")}));
        QVERIFY(bar->emojiLayer());
        // The recent list starts with the latest pick, so the second 😀 comes ahead of 🔥.
        QCOMPARE(PanelEmojiPicker::loadRecent().mid(0, 2), (QStringList{QStringLiteral("😀"), QStringLiteral("🔥")}));
        // The layer takes the click itself, near its corner and outside the panel. It does not
        // need a widget underneath.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
        f.settle();
        QVERIFY(!bar->emojiLayer());
        QVERIFY(!composer->showEmojiPicker());
        QCOMPARE(bar->emojiButton()->grab().toImage(), closedPicture);
    }

    // The reply and edit strips above the composer and the emoji panel's
    // section titles say the language they were opened in, and the new one
    // when it changes while they are open.
    void stripsAndEmojiPanelSpeakTheLanguage_data() {
        QTest::addColumn<QString>("what");
        test::addLanguageColumns();
        // Crosses the three parts with the language rows. The lambda fills the what column before
        // the language values follow, in the order in which the columns were added.
        for (const char *what : {"reply", "edit", "emoji"})
            test::addLanguageRows(what, [what](QTestData &row) { row << QString::fromLatin1(what); });
    }
    void stripsAndEmojiPanelSpeakTheLanguage() {
        QFETCH(QString, what);
        QFETCH(int, language);
        QFETCH(bool, live);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.alice.id, QStringLiteral("old"));
        // Set up before the page opens, so the strip or panel is first shown in the starting
        // language. switchLive() below makes the change for the rows that ask for one, and
        // shownIn() says which language is then expected.
        test::LanguageWalk walk(*f.rig.c, language, live, [&] { f.settle(); });
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return !f.messages().state().isEmpty();
        }));
        MessageItem photo = f.messages().state().first(); // a picture: its line is a word of the language
        // Only this copy becomes a picture without content; the list and the server still hold the
        // text "old".
        photo.type = MessageItemType::image;
        photo.content.clear();
        ChatComposer *composer = page->composer();
        if (what == QLatin1String("reply")) composer->setReplyingTo(photo);
        if (what == QLatin1String("edit")) composer->startEditing(photo);
        if (what == QLatin1String("emoji")) QTest::mouseClick(composer->inputBar()->emojiButton(), Qt::LeftButton);
        f.settle();
        walk.switchLive();
        const i18n::AppLanguage shownIn = walk.shownIn();
        // The expected words are looked up in a separate table for that language, so the test
        // carries no translations that would need upkeep.
        const i18n::AppLocalizations texts(shownIn);
        QStringList shown, expected;
        if (what == QLatin1String("reply")) {
            QVERIFY(composer->replyStrip());
            shown << composer->replyStrip()->secondLine();
            expected << texts.get(u"photo");
        }
        if (what == QLatin1String("edit")) {
            QVERIFY(composer->editStrip());
            // The accessible name joins the strip's two lines with a line break: the title first,
            // then the line for the picture.
            shown << composer->editStrip()->accessibleName();
            expected << texts.get(u"chat_edit_message") + QLatin1Char('\n') + QStringLiteral("📷 ") + texts.get(u"photo");
        }
        if (what == QLatin1String("emoji")) {
            QVERIFY(composer->inputBar()->emojiLayer());
            for (const auto &section : composer->inputBar()->emojiLayer()->picker()->sectionsView()->sections())
                shown << section.title;
            // The section of recent picks comes first, followed by the categories in the order of
            // emojiCategories().
            expected << texts.get(u"recently_used");
            for (const EmojiCategoryInfo &c : emojiCategories()) expected << texts.get(c.labelKey);
        }
        QCOMPARE(shown, expected);
        // A second look at the same texts, for words that do not belong to the language shown. The
        // list has to be empty, and a failure prints what is in it.
        const QStringList foreign = test::textsForeignTo(shown, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    // Without a network a text and a reply wait in the offline queue, in
    // order, and go out with their own ids when the network returns.
    void offlineSendsWaitInTheQueue() {
        PageRig f;
        QVERIFY(f.start());
        // The queue is one instance for the whole program, so entries left by another test would
        // be counted here. It is reset again at the end for the same reason.
        OfflineMessageQueue::resetForTests();
        // initialize() is a coroutine. waitFor runs an event loop until it has finished, so the
        // queue is ready before the network goes away.
        QCoro::waitFor(OfflineMessageQueue::instance().initialize());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("hi"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return !f.messages().state().isEmpty();
        }));
        const MessageItem target = f.messages().state().first();
        // The network is cut only now, because the page and the message to reply to had to be
        // loaded from the server first.
        f.rig.platform().connectivity->set({platform::ConnectivityKind::none});
        f.settle();
        QVERIFY(!OfflineMessageQueue::instance().isOnline());

        ChatComposer *composer = page->composer();
        typeAndReturn(composer->field(), QStringLiteral("first"));
        f.rig.sched->advance(300);
        composer->setReplyingTo(target);
        typeAndReturn(composer->field(), QStringLiteral("second"));
        // Queueing finishes some time after Return, so the test waits for both entries before it
        // compares their order.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return OfflineMessageQueue::instance().entries().size() == 2;
        }));
        QStringList queued;
        for (const OfflineMessage &m : OfflineMessageQueue::instance().entries()) queued << m.content.value_or(QString());
        // The queue is in sending order, oldest first, while the message list compared next is
        // newest first; hence the two opposite orders.
        QCOMPARE(queued, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(contents(f.messages()).mid(0, 2), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        QVERIFY(!composer->replyingTo());
        QVERIFY(composer->field()->toPlainText().isEmpty());
        // While offline nothing is even tried at the server: the two texts are in the queue and in
        // the list only.
        QCOMPARE(f.rig.requests(QStringLiteral("/message/send"), "POST"), 0);

        f.rig.platform().connectivity->set({platform::ConnectivityKind::wifi});
        // The two newest items are the queued ones, "second" at index 0 and "first" at index 1. An
        // empty queue alone is not enough; both items have to be marked as sent too.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return OfflineMessageQueue::instance().entries().isEmpty() &&
                   f.messages().state().at(0).status == MessageStatus::sent &&
                   f.messages().state().at(1).status == MessageStatus::sent;
        }));
        const auto sent = f.rig.server().requests(QStringLiteral("/message/send"), "POST");
        // Two requests for two entries, so nothing is sent twice when the network returns, and
        // they arrive in the order of typing.
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).body.contains("first"));
        QVERIFY(sent.at(1).body.contains("second"));
        OfflineMessageQueue::resetForTests();
    }

    // The bar alone: which button shows and what Return and the button hand
    // over, for blank, padded and pending-media states.
    void inputBarSubmits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("showsSend");
        QTest::addColumn<QStringList>("byReturn");
        QTest::addColumn<QStringList>("byButton");
        QTest::newRow("empty") << QString() << false << false << QStringList{} << QStringList{};
        QTest::newRow("blank") << QStringLiteral("   ") << false << false << QStringList{} << QStringList{};
        // With blank text and waiting media the bar leaves Return without effect, while the button
        // hands the blank text over.
        QTest::newRow("blank with media") << QStringLiteral("  ") << true << true << QStringList{}
                                          << QStringList{QStringLiteral("  ")};
        // The bar passes the text on with its blanks, so trimming is up to whoever receives it.
        QTest::newRow("padded text") << QStringLiteral(" hi ") << false << true << QStringList{QStringLiteral(" hi ")}
                                     << QStringList{QStringLiteral(" hi ")};
    }
    void inputBarSubmits() {
        QFETCH(QString, text);
        QFETCH(bool, pending);
        QFETCH(bool, showsSend);
        QFETCH(QStringList, byReturn);
        QFETCH(QStringList, byButton);
        ChatInputBar bar;
        bar.resize(400, 48);
        bar.show();
        QStringList sent;
        int voice = 0;
        // Two callbacks take the composer's place, so the bar can be tested without a page or a
        // server.
        bar.onSend = [&](const QString &t) { sent << t; };
        bar.onVoiceRecord = [&] { ++voice; };
        bar.setHasPendingMedia(pending);
        bar.field()->setPlainText(text);
        QCOMPARE(bar.showsSend(), showsSend);
        bar.field()->setFocus();
        QTest::keyClick(bar.field(), Qt::Key_Return);
        QCOMPARE(sent, byReturn);
        QCOMPARE(bar.field()->toPlainText(), text); // the bar never edits the field
        // Drops what Return handed over, so that the next comparison counts the button alone. The
        // field still has its text, and the button works with the same input.
        sent.clear();
        QTest::mouseClick(bar.sendButton(), Qt::LeftButton);
        QCOMPARE(sent, byButton);
        // One button has two roles: with nothing to send, the same click starts a voice recording
        // and onSend is not called.
        QCOMPARE(voice, showsSend ? 0 : 1);
    }

    // The bar keeps its painted frame between paints: after a theme change
    // or a resize it looks exactly like a bar made that way.
    void inputBarFrameFollowsThemeAndSize() {
        const auto picture = [](ChatInputBar &bar) { return bar.grab().toImage(); };
        // Builds a bar that has its theme and size before its first paint, so it cannot hold a
        // frame painted for other settings. Its picture is the measure for the bar that is changed
        // step by step below.
        const auto fresh = [&](bool dark, QSize size) {
            ChatInputBar bar;
            bar.setDark(dark);
            bar.resize(size);
            bar.field()->setPlainText(QStringLiteral("hi"));
            return picture(bar);
        };
        ChatInputBar bar;
        bar.setDark(false);
        bar.resize(400, 48);
        bar.field()->setPlainText(QStringLiteral("hi"));
        QCOMPARE(picture(bar), fresh(false, QSize(400, 48)));
        // The bar has been painted in the light theme by now, so a frame kept from then would show
        // as a difference. Theme and size change one at a time, which tells the two causes apart.
        bar.setDark(true);
        QCOMPARE(picture(bar), fresh(true, QSize(400, 48)));
        bar.resize(320, 60);
        QCOMPARE(picture(bar), fresh(true, QSize(320, 60)));
        // Back to the light theme but at the new size: the frame painted first, for 400 by 48,
        // must not come back.
        bar.setDark(false);
        QCOMPARE(picture(bar), fresh(false, QSize(320, 60)));
    }

    // The bottom of a group or channel follows the details and the own mute.
    // Details of a group or channel that fail to load (no answer, a server
    // failure): the join bar, not the composer.
    void failedDetailsShowTheJoinBar_data() {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QString>("bar");
        QTest::newRow("group") << false << QStringLiteral("加入群组");
        QTest::newRow("channel") << true << QStringLiteral("加入频道");
    }
    void failedDetailsShowTheJoinBar() {
        QFETCH(bool, channel);
        QFETCH(QString, bar);
        PageRig f;
        QVERIFY(f.start());
        // alice is a member of the chat on the server, but a page without details cannot know that
        // and offers to join.
        const QString chat = channel ? f.rig.server().createChannel(f.rig.bob.id, QStringLiteral("C"), {f.rig.alice.id})
                                     : f.rig.server().createGroup(f.rig.bob.id, {f.rig.alice.id}, QStringLiteral("G"));
        // Has to be set before open(), which starts the loading of the details.
        f.rig.server().failNext("GET", QStringLiteral("/chat/") + chat, 500, std::nullopt, 5);
        ChatDetailPage *page = f.open(chat, channel ? ChatType::channel : ChatType::group);
        // There is no wait for loaded() here, since the details do not arrive; the bar itself is
        // the sign that the failure was handled.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return page->inputStateBar()->isVisible();
        }));
        QCOMPARE(page->inputStateBar()->area().text, bar);
        QVERIFY(!page->composer()->isVisible());
    }

    // Takes one group through three states on the same open page: a join bar while alice is not a
    // member, the composer once she has joined, and a muted bar after a mute set on the server.
    void inputAreaFollowsTheChat() {
        PageRig f;
        QVERIFY(f.start());
        const QString group = f.rig.server().createGroup(f.rig.bob.id, {f.rig.carol.id}, QStringLiteral("G"));
        // Changed in the server's store before the page opens, so the first details it loads
        // already say that the group is public.
        f.rig.server().store().chat(group)->isPublic = true;
        ChatDetailPage *page = f.open(group, ChatType::group);
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return page->inputStateBar()->isVisible();
        }));
        QCOMPARE(page->inputStateBar()->area().text, QStringLiteral("加入群组"));
        QVERIFY(!page->composer()->isVisible());
        // A second tap while the join runs sends nothing more.
        QTest::mouseClick(page->inputStateBar(), Qt::LeftButton);
        QTest::mouseClick(page->inputStateBar(), Qt::LeftButton);
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return page->composer()->isVisible();
        }));
        QCOMPARE(f.snack(), QStringLiteral("已加入群组"));
        // One request for two clicks, which were made without a settle() between them, so the
        // second fell into the running join.
        QCOMPARE(f.rig.requests(QStringLiteral("/chat/") + group + QStringLiteral("/join"), "POST"), 1);
        QVERIFY(!page->inputStateBar()->isVisible());

        // Muted by an administrator: the muted bar in place of the composer.
        testserver::Member *me = f.rig.server().store().chat(group)->member(f.rig.alice.id);
        // The join has to have reached the store as well: alice has a member record only if the
        // server took her in.
        QVERIFY(me);
        me->adminMuted = true;
        me->muteEndUs = 0; // without end
        // The store was changed directly and the page learns nothing of it by itself. Invalidating
        // the provider makes it load the status again, and the key has to name this group and
        // alice's uuid to hit the right entry.
        f.rig.c->invalidate(myMuteStatusProvider, MuteStatusKey{group, f.rig.alice.uuid});
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return page->inputStateBar()->isVisible();
        }));
        // The muted bar uses the same widget as the join bar, so the text has to be checked to
        // tell the two states apart.
        QCOMPARE(page->inputStateBar()->area().text, QStringLiteral("您已被禁言"));
        QVERIFY(!page->composer()->isVisible());
    }
};

LIRUNE_TEST_MAIN(ChatComposerTest)
#include "chat_composer_test.moc"
