/*
 * Drives a chat page through the ways an attachment can leave it: picked media, the attach menu,
 * files dropped on the page, and the red-packet and transfer pages. Each test builds its own
 * PageRig with a test server, opens a chat for alice and waits for loaded() before it touches the
 * page. File dialogs are scripted: a test puts the answer in fileDialogs->next before it starts
 * the action, and afterwards finds the filters of each opened dialog in fileDialogs->asked.
 * Results are checked at both ends, in the composer, the message list and the chat's row, and in
 * the requests the server recorded.
 */
#include <QObject>

#include "chat_page_rig.h"
#include "core/platform/file_dialogs.h"
#include "features/chat/pages/chat_attachments.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/widgets/attachments/desktop_attach_menu.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/utils/attachment_kinds.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/composer_strip_box.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "features/chat/widgets/composer/pending_media_strip.h"
#include "features/wallet/pages/send_red_packet_page.h"
#include "features/wallet/pages/transfer_page.h"
#include "features/wallet/widgets/amount_keypad_sheet.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pay_password_input.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "server/backend.h"
#include "server/wallet_ledger.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

using namespace lirune;
using namespace lirune::test;

namespace {

// Small real files for the dialogs and drops.
struct AttachFiles {
    // The directory and its files are removed together with this struct, so an AttachFiles has to
    // live as long as the page may still read a path it gave out.
    QTemporaryDir dir;
    // Writes a picture of one colour and returns its full path. The format is passed by name, so
    // the bytes are PNG whatever the extension says: b.jpg and big.mkv hold PNG data too.
    QString picture(const QString &name, QSize size = {40, 30}, QColor color = QColor(0x3A, 0x8E, 0xE6)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Writes raw bytes under a name of choice. The default content does not decode as an image, so
    // a file such as photo.HEIC has a picture's extension but no pixel size that could be read.
    // The file is closed, and so flushed, when f goes out of scope, before the caller has the
    // path.
    QString bytes(const QString &name, const QByteArray &content = "not a picture") {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // Builds the record a file dialog answers with. A size of 0 or more replaces the real one, so
    // a test can claim 12 MB for a file of a few bytes; the default of -1 takes the size from the
    // disk.
    static platform::ChosenFile chosen(const QString &path, qint64 size = -1) {
        const QFileInfo info(path);
        return {path, info.fileName(), size >= 0 ? size : info.size()};
    }
};

// The bodies of the message sends so far, in order.
QList<QJsonObject> sentMessages(PageRig &f) {
    QList<QJsonObject> out;
    // A body that is not a JSON object becomes an empty object here, so a malformed request keeps
    // its place in the list and fails the check of its values.
    for (const auto &r : f.rig.server().requests(QStringLiteral("/message/send"), "POST"))
        out << QJsonDocument::fromJson(r.body).object();
    return out;
}

// The open attachment menu of the window, if any (the menu has no meta-object of its own).
DesktopAttachMenu *attachMenuOf(QWidget *window) {
    // The cast is unchecked and relies on this object name being used for the menu alone. Hidden
    // widgets are passed over, so a closed menu that has not been deleted yet counts as no menu.
    for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("desktopAttachMenu")))
        if (w->isVisible()) return static_cast<DesktopAttachMenu *>(w);
    return nullptr;
}

// Types an amount on the page's keypad sheet, confirms, presses the page's
// pay button and types the pay password.
bool payOnPage(PageRig &f, QAbstractButton *amountRow, QAbstractButton *payButton, const QString &amount,
               const QString &pin) {
    // Searches the window afresh on each call, because the amount sheet and the password input
    // come and go while this function runs.
    auto visible = [&](const QString &name) -> QWidget * {
        for (QWidget *w : f.window->findChildren<QWidget *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    };
    QTest::mouseClick(amountRow, Qt::LeftButton);
    auto *sheet = static_cast<AmountKeypadSheet *>(visible(QStringLiteral("amountKeypadSheet")));
    // The sheet has to be there right after the click, without a wait; if it is not, the function
    // gives up with false before it presses a key.
    if (!sheet) return false;
    // The amount is keyed one character at a time, the point included: "8.8" presses 8, then the
    // point, then 8.
    for (QChar k : amount) QTest::mouseClick(static_cast<QAbstractButton *>(sheet->keypad()->key(QString(k))), Qt::LeftButton);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The pay button comes next only after the sheet has gone, and a sheet that stays open ends
    // the function with false.
    if (!f.runUntil([&] { return !visible(QStringLiteral("amountKeypadSheet")); })) return false;
    QTest::mouseClick(payButton, Qt::LeftButton);
    if (!f.runUntil([&] { return visible(QStringLiteral("payPasswordInput")) != nullptr; })) return false;
    auto *input = static_cast<PayPasswordInput *>(visible(QStringLiteral("payPasswordInput")));
    for (QChar d : pin) QTest::mouseClick(static_cast<QAbstractButton *>(input->keypad()->key(QString(d))), Qt::LeftButton);
    // True says only that the keys were pressed. No confirming click follows the last digit, and
    // whether the payment went through is for the caller to wait for and check.
    return true;
}

} // namespace

// A slot with a partner named _data runs once for each row of that table, and each run has a new
// rig, so pages, server data and balances do not pass from one run to the next.
class ChatAttachmentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot by its name, once and ahead of the tests, so the local database is
    // open before the first rig starts.
    void initTestCase() { openLocalDatabase(); }

    // Seven waiting, five picked: two join (a picked .heic as a picture whose
    // size stays unknown), the rest is dropped without a word.
    void pickedMediaFillTheComposerUpToNine() {
        PageRig f;
        QVERIFY(f.start());
        AttachFiles files;
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QList<AlbumMediaRecord> waiting;
        const QColor colors[] = {QColor(0xE5, 0x73, 0x73), QColor(0x81, 0xC7, 0x84), QColor(0x64, 0xB5, 0xF6),
                                 QColor(0xFF, 0xB7, 0x4D), QColor(0xBA, 0x68, 0xC8), QColor(0x4D, 0xD0, 0xE1)};
        // Six pictures and the video below make seven waiting records, which leaves two of the
        // nine places free. The different colours make the tiles easy to tell apart in the grab
        // saved further down.
        for (int i = 0; i < 6; ++i)
            waiting.append({files.picture(QStringLiteral("w%1.png").arg(i), {60, 40}, colors[i]), false, 60, 40, {}});
        waiting.append({files.bytes(QStringLiteral("clip.mp4")), true, {}, {}, {}});
        page->composer()->setPendingMedia(waiting);

        // The dialog's answer, in pick order. With seven records waiting only the first two of
        // these five fit, 7 + 2 = 9, so new.png is expected at index 7 and photo.HEIC at index 8.
        f.rig.platform().fileDialogs->next = {
            AttachFiles::chosen(files.picture(QStringLiteral("new.png"), {50, 20})),
            AttachFiles::chosen(files.bytes(QStringLiteral("photo.HEIC"))),
            AttachFiles::chosen(files.picture(QStringLiteral("c.png"))),
            AttachFiles::chosen(files.bytes(QStringLiteral("d.mov"))),
            AttachFiles::chosen(files.picture(QStringLiteral("e.png"))),
        };
        // The pick runs as a job beside the test. startJob hands back a flag that turns true once
        // the job has ended, and runUntil keeps the rig going until then.
        auto done = startJob(page->attachments()->_pickAndSendMediaDesktop());
        QVERIFY(f.runUntil([&] { return *done; }));
        // One dialog for the whole pick, opened with the media filter; the menu's file entry,
        // tested below, asks with an empty filter list instead.
        QCOMPARE(f.rig.platform().fileDialogs->asked.size(), 1);
        QCOMPARE(f.rig.platform().fileDialogs->asked.first(), AttachmentKinds::mediaFilter());

        const QList<AlbumMediaRecord> pending = page->composer()->pendingMedia();
        QCOMPARE(pending.size(), 9);
        QVERIFY(pending[7].path.endsWith(QStringLiteral("new.png")));
        // The size was read from the file itself: new.png was written with 50 by 20 pixels.
        QCOMPARE(pending[7].width, std::optional<qint64>(50));
        QCOMPARE(pending[7].height, std::optional<qint64>(20));
        QVERIFY(pending[8].path.endsWith(QStringLiteral("photo.HEIC")));
        QVERIFY(!pending[8].isVideo);
        // Both optionals stay empty instead of turning into 0, so code that lays out the tile can
        // tell an unknown size from a real one.
        QVERIFY(!pending[8].width && !pending[8].height);
        QVERIFY(page->composer()->pendingStrip()->isVisible());
        QVERIFY(page->composer()->inputBar()->showsSend());
        QCOMPARE(f.rig.requests(QStringLiteral("/message/send")), 0); // nothing goes out before the send

        // The strip as a person sees it, grown to its height (pictures decode
        // off the GUI thread).
        f.rig.sched->advance(ComposerStripBox::kAnimationMs + ui::Animator::kFrameMs);
        // Two clocks are at work here. The strip's animation follows the rig's scheduler, which
        // was just moved one frame past its end, while the decoding takes real time and needs a
        // real wait.
        QTest::qWait(200);
        f.settle();
        QVERIFY(!saveGrab(page->composer(), QStringLiteral("pending_media_strip")).isEmpty());

        // A close mark takes its own tile out.
        PendingMediaStrip *strip = page->composer()->pendingStrip();
        // closeRect(1) belongs to the second tile, w1.png. Once that is out, w2.png moves up to
        // index 1 and eight records are left.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->closeRect(1).center());
        QCOMPARE(page->composer()->pendingMedia().size(), 8);
        QVERIFY(page->composer()->pendingMedia()[1].path.endsWith(QStringLiteral("w2.png")));
    }

    // Over the limit: the dialog with the size and the limit in MB; the file
    // is not added and the others are.
    void oversizedPickShowsTheDialog_data() {
        QTest::addColumn<QString>("name");
        // The size in bytes that the dialog reports, not the size of the small file on disk.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        // 12 * 1048576 bytes divided by 1048576 and shown with one decimal is 12.0MB, set against
        // the 10MB allowed for a picture.
        QTest::newRow("12 MB picture") << "big.png" << qint64(12 * 1048576) << "图片过大"
                                       << "当前图片大小 12.0MB，超出限制 10MB";
        // A single byte over 100 MB is refused as well. Rounded to one decimal it still reads
        // 100.0MB, so the size and the limit look alike in the text.
        QTest::newRow("video over 100 MB") << "big.mkv" << qint64(100 * 1048576 + 1) << "视频过大"
                                           << "当前视频大小 100.0MB，超出限制 100MB";
    }
    void oversizedPickShowsTheDialog() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, title);
        QFETCH(QString, line);
        PageRig f;
        QVERIFY(f.start());
        AttachFiles files;
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // The oversized file comes first, so ok.png can join only if the refusal does not end the
        // handling of the remaining picks. Both files hold PNG data, also big.mkv, so the video
        // wording expected for it shows that the kind does not come from the content.
        f.rig.platform().fileDialogs->next = {AttachFiles::chosen(files.picture(name), size),
                                              AttachFiles::chosen(files.picture(QStringLiteral("ok.png")))};
        auto done = startJob(page->attachments()->_pickAndSendMediaDesktop());
        QVERIFY(f.runUntil([&] { return *done; }));
        QCOMPARE(page->composer()->pendingMedia().size(), 1);
        QVERIFY(page->composer()->pendingMedia()[0].path.endsWith(QStringLiteral("ok.png")));
        // The job has already ended while the dialog is still open: the pick does not wait for its
        // button.
        auto *titleLabel = f.window->findChild<QLabel *>(QStringLiteral("sizeDialogTitle"));
        auto *lineLabel = f.window->findChild<QLabel *>(QStringLiteral("sizeDialogLine"));
        QVERIFY(titleLabel && lineLabel);
        QCOMPARE(titleLabel->text(), title);
        QCOMPARE(lineLabel->text(), line);
        auto *ok = f.window->findChild<QPushButton *>(QStringLiteral("sizeDialogOk"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("我知道了"));
        ok->click();
        // findChild also finds hidden widgets, so this waits until the label is really gone from
        // the window and not merely out of sight.
        QVERIFY(f.runUntil([&] { return !f.window->findChild<QLabel *>(QStringLiteral("sizeDialogTitle")); }));
    }

    // The attach button opens the menu above itself; private chats get four
    // entries, groups two; a click outside closes it.
    void menuFollowsTheChatType_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("entries");
        QTest::newRow("private") << false << 4;
        QTest::newRow("group") << true << 2;
    }
    void menuFollowsTheChatType() {
        QFETCH(bool, group);
        QFETCH(int, entries);
        PageRig f;
        QVERIFY(f.start());
        const QString chat = group ? f.rig.server().createGroup(f.rig.alice.id, {f.rig.bob.id}, QStringLiteral("G"))
                                   : f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        ChatDetailPage *page = f.open(chat, group ? ChatType::group : ChatType::private_);
        QVERIFY(f.loaded());
        QAbstractButton *attach = page->composer()->inputBar()->attachButton();
        // Polls with the event loop running until the button shows, and fails the test if it does
        // not within the macro's time limit.
        QTRY_VERIFY(attach->isVisible());
        attach->click();
        f.settle();
        auto *menu = attachMenuOf(f.window.get());
        QVERIFY(menu);
        QCOMPARE(menu->rows().size(), entries);
        const QPoint buttonTop = attach->mapTo(f.window.get(), QPoint(0, 0));
        // The condition is never true, so the call uses up its whole allowance of 20 and its
        // result is of no interest.
        f.runUntil([] { return false; }, 20); // the card has risen into place
        // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the edge just
        // below the card. That edge lies 8 pixels above the button: with the button's top at y =
        // 700 it is at 692.
        QCOMPARE(menu->card()->geometry().bottom() + 1, buttonTop.y() - 8);
        // The click goes to the menu widget itself near its top left corner, not to one of its
        // rows.
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(5, 5));
        f.settle();
        QVERIFY(!attachMenuOf(f.window.get()));
        // Closing the menu without a choice opens no file dialog.
        QCOMPARE(f.rig.platform().fileDialogs->asked.size(), 0);
    }

    // "文件": the menu goes, then files within the limit are sent at once,
    // each as its own message; a larger one gets the dialog.
    void fileEntrySendsAtOnce() {
        PageRig f;
        QVERIFY(f.start());
        AttachFiles files;
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // Both files are tiny on disk; huge.iso only claims to be one byte over the limit of 100
        // MB.
        f.rig.platform().fileDialogs->next = {
            AttachFiles::chosen(files.bytes(QStringLiteral("report.pdf"), "%PDF-1.4 tiny")),
            AttachFiles::chosen(files.bytes(QStringLiteral("huge.iso")), qint64(100 * 1048576 + 1)),
        };
        page->composer()->inputBar()->attachButton()->click();
        f.settle();
        auto *menu = attachMenuOf(f.window.get());
        QVERIFY(menu);
        // The file entry is found by its position, the second row, so a change in the order of the
        // entries has to be followed here.
        QWidget *fileRow = menu->rows().at(1);
        QTest::mouseClick(fileRow, Qt::LeftButton, {}, fileRow->rect().center());
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/message/send"), "POST") == 1; }));
        QVERIFY(!attachMenuOf(f.window.get()));
        QCOMPARE(f.rig.platform().fileDialogs->asked.value(0), QStringList());
        const QJsonObject sent = sentMessages(f).first();
        // The dropped photo.HEIC in the next test goes out with this same type, 5.
        QCOMPARE(sent.value(QStringLiteral("type")).toInt(), 5);
        QCOMPARE(sent.value(QStringLiteral("content")).toObject().value(QStringLiteral("file")).toObject()
                     .value(QStringLiteral("name")).toString(),
                 QStringLiteral("report.pdf"));
        QVERIFY(page->composer()->pendingMedia().isEmpty());
        // The dialog names the kind of thing that was too large: a file here, a picture or a video
        // in the media pick.
        auto *line = f.window->findChild<QLabel *>(QStringLiteral("sizeDialogLine"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("当前文件大小 100.0MB，超出限制 100MB"));
        QVERIFY(f.rig.row(chat));
        // After the menu's file entry the preview is the bare label, while a dropped file's
        // preview, checked in the next test, also carries the file name.
        QCOMPARE(f.rig.row(chat)->lastMessage.value_or(QString()), QStringLiteral("[文件]"));
    }

    // Dropped files skip the composer: each is its own message in drop order;
    // a photo.HEIC goes as a file named as dropped.
    void droppedFilesGoOutInOrder() {
        PageRig f;
        QVERIFY(f.start());
        AttachFiles files;
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());

        // The mime data has to outlive the events made from it, since Qt's drag and drop events
        // keep only a pointer to it.
        QMimeData heic;
        heic.setUrls({QUrl::fromLocalFile(files.bytes(QStringLiteral("photo.HEIC")))});
        // The events are sent to the page by hand, in the order of a real drag: the enter event
        // brings up the overlay and the drop takes it away.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &heic, Qt::LeftButton, {});
        QApplication::sendEvent(page, &enter);
        QVERIFY(page->dropOverlay()->isVisible());
        QDropEvent dropHeic(QPointF(50, 50), Qt::CopyAction, &heic, Qt::LeftButton, {});
        QApplication::sendEvent(page, &dropHeic);
        QVERIFY(!page->dropOverlay()->isVisible());
        // sendEvent returns after the page has handled the drop, and the row is read without a
        // wait. The preview is therefore written locally, ahead of the server's answer.
        QVERIFY(f.rig.row(chat));
        QCOMPARE(f.rig.row(chat)->lastMessage.value_or(QString()), QStringLiteral("[文件] photo.HEIC"));
        QVERIFY(f.rig.row(chat));
        QCOMPARE(f.rig.row(chat)->lastMessageType, std::optional(MessageContentType::file));
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/message/send"), "POST") == 1; }));
        QCOMPARE(sentMessages(f).first().value(QStringLiteral("type")).toInt(), 5);

        QMimeData three;
        // The upper-case suffix of a.PNG still has to count as a picture, and b.jpg has to count
        // as one although its bytes are PNG.
        three.setUrls({QUrl::fromLocalFile(files.picture(QStringLiteral("a.PNG"), {64, 48})),
                       QUrl::fromLocalFile(files.bytes(QStringLiteral("notes.txt"))),
                       QUrl::fromLocalFile(files.picture(QStringLiteral("b.jpg")))});
        QDragEnterEvent enterThree(QPoint(50, 50), Qt::CopyAction, &three, Qt::LeftButton, {});
        QApplication::sendEvent(page, &enterThree);
        QDropEvent dropThree(QPointF(50, 50), Qt::CopyAction, &three, Qt::LeftButton, {});
        QApplication::sendEvent(page, &dropThree);
        // The list shows them newest first.
        QVERIFY(f.runUntil([&] { return f.messages().state().size() >= 4; }));
        // The earlier photo.HEIC and the three new files make four items. Newest first they are
        // b.jpg, notes.txt, a.PNG and photo.HEIC.
        const QList<MessageItem> items = f.messages().state().toList();
        QCOMPARE(items[0].type, MessageItemType::image);
        QCOMPARE(items[1].type, MessageItemType::file);
        QCOMPARE(items[1].fileName.value_or(QString()), QStringLiteral("notes.txt"));
        QCOMPARE(items[2].type, MessageItemType::image);
        // A width of 64 tells a.PNG from b.jpg, which was written with the default width of 40.
        QCOMPARE(items[2].width, std::optional<qint64>(64));
        QCOMPARE(items[3].type, MessageItemType::file);
        QVERIFY(f.rig.row(chat));
        QCOMPARE(f.rig.row(chat)->lastMessage.value_or(QString()), QStringLiteral("[图片]"));
        // One request from the first drop and three from the second, 1 + 3 = 4: files dropped
        // together are not merged into one message.
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/message/send"), "POST") == 4; }));
    }

    // The menu's red-packet and transfer entries open the wallet pages for
    // the chat's peer; the record they answer becomes a local message of the
    // chat and the chat list's preview. A transfer goes to the peer's user id.
    void walletEntriesSendAndAddTheirMessage() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        auto &ledger = f.rig.server().backend().wallet;
        // A reference into the server's ledger, so reading account.balanceCents later shows the
        // balance after each payment. The 10000 cents set next are the ¥100.00 the page has to
        // display.
        auto &account = ledger.account(f.rig.alice.id, f.rig.server().store().nowUs());
        account.balanceCents = 10000;
        account.payPassword = QStringLiteral("012345");
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // The wallet entries act for the chat's peer, so the test first waits until the chat has
        // been asked for and lets the answer settle.
        QVERIFY(f.runUntil([&] { return f.rig.requests(QStringLiteral("/chat/") + chat, "GET") >= 1; }));
        f.settle();

        // The job stays open as long as its wallet page does. The test has to drive that page in
        // between, and *sending turns true only after the page has given its answer.
        auto sending = startJob(page->attachments()->_sendRedPacket());
        QVERIFY(f.runUntil([&] { return dynamic_cast<SendRedPacketPage *>(f.nav->topPage()) != nullptr; }));
        auto *rp = static_cast<SendRedPacketPage *>(f.nav->topPage());
        QVERIFY(!rp->countField()); // a private chat
        // The balance reaches the page after it has opened, hence a wait and not a plain
        // comparison.
        QVERIFY(f.runUntil([&] { return rp->band()->balanceText() == QStringLiteral("余额 ¥100.00"); }));
        QVERIFY(payOnPage(f, rp->amountRow(), rp->sendButton(), QStringLiteral("8.8"), QStringLiteral("012345")));
        QVERIFY(f.runUntil([&] { return *sending; }));
        QCOMPARE(f.nav->topPage(), static_cast<QWidget *>(page));
        // ¥8.8 is 880 cents, so 9120 of the 10000 are left.
        QCOMPARE(account.balanceCents, 10000 - 880);
        QVERIFY(f.runUntil([&] { return !f.messages().state().isEmpty(); }));
        const MessageItem packet = f.messages().state().first();
        QCOMPARE(packet.type, MessageItemType::redPacket);
        QVERIFY(packet.isMine);
        QCOMPARE(packet.senderName, QStringLiteral("Alice"));
        // The message's content is the wallet record as JSON, which is where the amount and the
        // record's id are read from.
        const QJsonObject content = QJsonDocument::fromJson(packet.content.toUtf8()).object();
        QCOMPARE(content.value(QStringLiteral("total_amount")).toDouble(), 8.8);
        QVERIFY(!content.value(QStringLiteral("id")).toString().isEmpty());
        // The message id is derived from the record: a record with the id 42 gives rp:42. The
        // check for a non-empty id just above keeps a bare prefix from matching.
        QCOMPARE(packet.id, QStringLiteral("rp:") + content.value(QStringLiteral("id")).toString());
        QCOMPARE(f.rig.row(chat)->lastMessage.value_or(QString()), QStringLiteral("[红包]"));
        QCOMPARE(f.rig.row(chat)->lastMessageType, std::optional(MessageContentType::redPacket));

        auto transferring = startJob(page->attachments()->_transfer());
        QVERIFY(f.runUntil([&] { return dynamic_cast<TransferPage *>(f.nav->topPage()) != nullptr; }));
        auto *tp = static_cast<TransferPage *>(f.nav->topPage());
        QVERIFY(payOnPage(f, tp->amountRow(), tp->transferButton(), QStringLiteral("20"), QStringLiteral("012345")));
        QVERIFY(f.runUntil([&] { return *transferring; }));
        // receiver_id travels as a string of decimal digits. Were it a JSON number, toString()
        // would give an empty string and the comparison would fail.
        const auto body = QJsonDocument::fromJson(f.rig.server().lastRequest(QStringLiteral("/wallet/transfer/send"))->body).object();
        QCOMPARE(body.value(QStringLiteral("receiver_id")).toString(), QString::number(f.rig.bob.id));
        QCOMPARE(f.messages().state().first().type, MessageItemType::transfer);
        QCOMPARE(f.rig.row(chat)->lastMessage.value_or(QString()), QStringLiteral("[转账]"));
        // ¥20 is 2000 cents and comes on top of the red packet: 10000 - 880 - 2000 = 7120.
        QCOMPARE(account.balanceCents, 10000 - 880 - 2000);

        // Backing out of the page adds nothing.
        const qsizetype count = f.messages().state().size();
        auto leaving = startJob(page->attachments()->_sendRedPacket());
        QVERIFY(f.runUntil([&] { return dynamic_cast<SendRedPacketPage *>(f.nav->topPage()) != nullptr; }));
        // The back button ends the page without a payment. The job has to finish all the same, or
        // whoever waits for it would hang, and the list keeps its length.
        QTest::mouseClick(static_cast<SendRedPacketPage *>(f.nav->topPage())->header()->backButton(), Qt::LeftButton);
        QVERIFY(f.runUntil([&] { return *leaving; }));
        QCOMPARE(f.messages().state().size(), count);
    }
};

// The test class is declared in a source file, so its moc output has to be included after it for
// the slots to be found and linked.
LIRUNE_TEST_MAIN(ChatAttachmentsTest)
#include "chat_attachments_test.moc"
