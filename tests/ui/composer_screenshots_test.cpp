// The bottom of the conversation screen in its modes (replying to a text and
// to a picture, editing, the emoji panel open, a long text), each written to
// test-artifacts/composer_<mode>.png; the test checks the sizes of the strips,
// the bar and the panel on the way.
#include <QObject>

#include "build_dir.h"
#include "chat_page_rig.h"
#include "core/theme/app_theme.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/composer/chat_input_bar.h"
#include "features/chat/widgets/composer/composer_strip_box.h"
#include "features/chat/widgets/composer/composer_text_edit.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"
#include "features/chat/widgets/composer/reply_preview.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace lirune;
using namespace lirune::test;

namespace {

// The environment variable wins when it is set and not empty; otherwise the pictures go under the
// build directory. mkpath creates missing parents and succeeds on a directory that is already
// there, so later rows reuse it.
QString composerShotDir() {
    QString dir = qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS");
    if (dir.isEmpty()) dir = lirune::test::buildDir() + QStringLiteral("/test-artifacts");
    QDir().mkpath(dir);
    return dir;
}

// Takes a null strip and then returns null, so the caller's check of the result fails in an
// orderly way instead of crashing. The button is found by its object name at any depth below the
// strip.
QAbstractButton *stripCloseButton(QWidget *strip) {
    return strip ? strip->findChild<QAbstractButton *>(QStringLiteral("composerStripClose")) : nullptr;
}

} // namespace

class ComposerScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { openLocalDatabase(); }
    // Runs after each data row, also after one that left early on a failed check, so a dark row
    // never hands its theme to the next.
    void cleanup() { theme::AppTheme::apply(theme::AppTheme::light()); }

    // The dark rows repeat the mode of a light row; the file name's suffix keeps the two pictures
    // apart.
    void modes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("reply") << QStringLiteral("reply") << false;
        QTest::newRow("reply to a picture") << QStringLiteral("reply_picture") << false;
        QTest::newRow("edit") << QStringLiteral("edit") << false;
        QTest::newRow("emoji panel") << QStringLiteral("emoji") << false;
        QTest::newRow("long text") << QStringLiteral("long") << false;
        QTest::newRow("edit, dark") << QStringLiteral("edit") << true;
        QTest::newRow("emoji panel, dark") << QStringLiteral("emoji") << true;
    }
    void modes() {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        // The application's palette and style for standard controls, as at run time.
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        // Built after the theme is applied, so the widgets are created under the palette they are
        // pictured in.
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.alice.id, QStringLiteral("明天上午十点在公司楼下见"));
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("今晚一起吃饭吗？我订了七点的位子"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // Both messages have to be in the state before it is indexed below.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.settle();
            return f.messages().state().size() == 2;
        }));
        // The state runs newest first: the message added second is at 0 and Alice's earlier one at
        // 1, which the check of isMine confirms.
        const MessageItem bobs = f.messages().state().at(0);
        const MessageItem own = f.messages().state().at(1);
        QVERIFY(own.isMine);
        ChatComposer *composer = page->composer();
        ChatInputBar *bar = composer->inputBar();
        // Lives until the function ends, so the picture saved in it is still there when the
        // thumbnail is decoded and the window is grabbed.
        QTemporaryDir dir;

        if (mode == QLatin1String("reply")) {
            composer->setReplyingTo(bobs);
            f.settle();
            ReplyPreview *strip = composer->replyStrip();
            QVERIFY(strip && strip->isVisible());
            QCOMPARE(strip->senderText(), QStringLiteral("Bob"));
            QCOMPARE(strip->secondLine(), bobs.content);
            QVERIFY(!strip->showsThumbnail());
            QVERIFY(strip->height() >= 44); // the close button's tap area, or the two text lines
            QAbstractButton *close = stripCloseButton(strip);
            QVERIFY(close && close->isVisible());
            QCOMPARE(close->size(), QSize(40, 44));
            // QRect::right() is left + width - 1, so this equality means the button ends flush
            // with the strip's right edge.
            QCOMPARE(close->geometry().right(), strip->width() - 1);
        } else if (mode == QLatin1String("reply_picture")) {
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(QColor(40, 110, 180));
            // The yellow quarter at the top left makes the thumbnail recognisable in the shot. The
            // painter is a temporary that ends with this statement, so the image is free again
            // when it is saved.
            QPainter(&img).fillRect(QRect(0, 0, 150, 100), QColor(240, 200, 60));
            const QString path = dir.filePath(QStringLiteral("p.png"));
            QVERIFY(img.save(path));
            // A copy of an own message turned into a picture, which spares an upload. With the
            // content cleared, the strip's second line has to come from the message type.
            MessageItem picture = own;
            picture.type = MessageItemType::image;
            picture.content.clear();
            picture.localPath = path;
            composer->setReplyingTo(picture);
            ReplyPreview *strip = composer->replyStrip();
            QVERIFY(strip);
            QVERIFY(strip->showsThumbnail());
            QCOMPARE(strip->secondLine(), QStringLiteral("图片"));
            QCOMPARE(strip->senderText(), own.senderName.isEmpty() ? QStringLiteral("消息") : own.senderName);
            f.runUntil([&] { return false; }, 40); // the thumbnail decodes off the GUI thread
            QVERIFY(strip->height() >= 44);
        } else if (mode == QLatin1String("edit")) {
            // The field takes over the message's text, and the edit strip stands alone, with no
            // reply strip beside it.
            composer->startEditing(own);
            f.settle();
            QWidget *strip = composer->editStrip();
            QVERIFY(strip && strip->isVisible());
            QCOMPARE(strip->height(), 44);
            QAbstractButton *close = stripCloseButton(strip);
            QVERIFY(close && close->isVisible());
            QCOMPARE(close->size(), QSize(40, 44));
            QCOMPARE(composer->field()->toPlainText(), own.content);
            QVERIFY(!composer->replyStrip());
        } else if (mode == QLatin1String("emoji")) {
            QTest::mouseClick(bar->emojiButton(), Qt::LeftButton);
            f.settle();
            EmojiPanelLayer *layer = bar->emojiLayer();
            QVERIFY(layer && layer->isVisible());
            const QRect panel = layer->panelGeometry();
            QCOMPARE(panel.size(), QSize(380, 360));
            // Mapped to window coordinates to be compared with the panel's. The panel ends 10 px
            // above the button and 20 px past its right edge, but stays 10 px inside the window:
            // for a button ending at 350 in a window 400 wide, min(370, 390) gives 370.
            const QRect button(bar->emojiButton()->mapTo(f.window.get(), QPoint(0, 0)), bar->emojiButton()->size());
            QCOMPARE(panel.top() + panel.height(), button.top() - 10);
            QCOMPARE(panel.left() + panel.width(), std::min(button.right() + 1 + 20, f.window->width() - 10));
            // The sections fill the list's width, also though the panel was sized before it showed.
            PanelEmojiPicker *picker = layer->picker();
            const int listWidth = picker->scrollArea()->viewport()->width();
            // Keeps the next comparison from passing on two equally narrow widths; the panel
            // itself is 380 px wide.
            QVERIFY(listWidth > 300);
            QCOMPARE(picker->sectionsView()->width(), listWidth);
            // The second section's start is worked out again for the measured width, so offsets
            // left from a layout at another width would show up here.
            QCOMPARE(picker->offsets().value(1), PanelEmojiPicker::sectionOffsets({12, 100}, listWidth).value(1));
        } else {
            composer->field()->setFocus();
            QStringList lines;
            // Seven lines are inserted, and the field must show exactly its maximum while the bar
            // keeps within its own.
            for (int i = 1; i <= 7; ++i) lines << QStringLiteral("第 %1 行：一段比较长的消息内容").arg(i);
            composer->field()->insertPlainText(lines.join(QLatin1Char('\n')));
            f.settle();
            QCOMPARE(composer->field()->visibleLines(), ComposerTextEdit::kMaxLines);
            QCOMPARE(QFontInfo(composer->field()->font()).pixelSize(), ComposerTextEdit::kFontPx);
            QVERIFY(bar->height() <= ChatInputBar::kMaxHeight);
        }
        // The strips have grown to their full height.
        f.rig.sched->advance(ComposerStripBox::kAnimationMs + ui::Animator::kFrameMs);
        // The rig's clock is moved by hand; the extra frame lets the animation's last step run
        // before the heights are read and the shot is taken.
        f.settle();
        QVERIFY(bar->height() >= ChatInputBar::kMinHeight);
        QVERIFY(bar->height() <= ChatInputBar::kMaxHeight);
        const QImage shot = f.window->grab().toImage();
        // For the edit mode in dark the name becomes composer_edit_dark.png.
        QVERIFY(shot.save(QDir(composerShotDir()).filePath(QStringLiteral("composer_%1%2.png").arg(mode, dark ? QStringLiteral("_dark") : QString()))));
    }
};

LIRUNE_TEST_MAIN(ComposerScreenshotsTest)
#include "composer_screenshots_test.moc"
