/*
 * Fills a message list with three albums, a video, two voice notes and two files, shows it in a
 * fixed 560 × 1800 frame and grabs the result as a picture. Album data travels as encoded text in
 * the message content, while the other kinds get their fields set on the item that was just added.
 * Two kinds of time are at work: real waits let layout and picture loading happen, and the fake
 * clock then carries the fade-in to its end. The grab has to come after both, or it would catch
 * empty or half-faded pictures.
 */
#include "build_dir.h"
#include "fake_scheduler.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/album_bubble/album_grid.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "shot_conversation.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace lirune;

// A conversation with album, video, voice and file bubbles, written to
// test-artifacts/media_bubbles.png; the test checks the albums' boxes.
class MediaBubbleScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversation() {
        // Declared before the frame, so the clock and the picture directory below are destroyed
        // after the list that uses them.
        FakeScheduler clock(test::kShotNow);
        QTemporaryDir dir;
        const QList<QColor> colours = {QColor(40, 110, 180), QColor(190, 90, 40), QColor(60, 150, 90),
                                       QColor(150, 60, 160), QColor(200, 170, 40)};
        QStringList files;
        for (int i = 0; i < colours.size(); ++i)
            files << test::shotPicture(dir.path(), QStringLiteral("p%1.png").arg(i), QSize(600, 450), colours[i]);
        const QString still = test::shotPicture(dir.path(), QStringLiteral("still.png"), QSize(1280, 720),
                                               QColor(30, 30, 60));

        test::ShotConversation shots{QStringLiteral("s")};
        QList<MessageItem> &items = shots.items;
        // The returned reference lets the blocks below fill in a message after adding it. Each
        // block is done with it before the next add, since a growing QList may move its items.
        const auto add = [&](MessageItemType type, bool mine, const QString &content) -> MessageItem & {
            return shots.add(type, mine, content);
        };
        // Pictures are reused in turn when count exceeds the five files: item 5 would show file 0
        // again. The second item is marked as a video whatever the count, so each album here has
        // one. An empty caption leaves the field unset.
        const auto albumOf = [&](int count, const QString &caption) {
            AlbumContent album;
            if (!caption.isEmpty()) album.caption = caption;
            for (int i = 0; i < count; ++i) {
                AlbumMediaItem item;
                item.url = files[i % files.size()];
                item.w = 600;
                item.h = 450;
                item.video = i == 1;
                album.items << item;
            }
            return album.encode();
        };
        add(MessageItemType::album, true, albumOf(3, QString()));          // s1: 1 + 2
        add(MessageItemType::album, true, albumOf(5, QStringLiteral("周末去爬山"))); // s2: 2 + 3, captioned
        {
            MessageItem &m = add(MessageItemType::album, true, albumOf(2, QString())); // s3: sending
            m.seq = 0;
            m.status = MessageStatus::sending;
        }
        {
            MessageItem &m = add(MessageItemType::video, true, QString()); // s4
            m.thumbnail = still;
            m.mediaUrl = QStringLiteral("/uploads/clip.mp4");
            m.width = 1280;
            m.height = 720;
            m.duration = 61500;
            // 5 242 880 + 307 200 = 5 550 080, a size that is no whole multiple of 1024 × 1024.
            m.mediaSize = 5 * 1024 * 1024 + 300 * 1024;
        }
        {
            MessageItem &m = add(MessageItemType::voice, false, QString()); // s5
            m.mediaUrl = QStringLiteral("/uploads/note.m4a");
            m.duration = 12400;
        }
        {
            MessageItem &m = add(MessageItemType::voice, true, QString()); // s6
            m.mediaUrl = QStringLiteral("/uploads/note2.m4a");
            m.duration = 59999;
        }
        {
            MessageItem &m = add(MessageItemType::file, false, QString()); // s7
            m.mediaUrl = QStringLiteral("/uploads/report.pdf");
            m.fileName = QStringLiteral("季度报告.pdf");
            m.mediaSize = 1024 * 1024 + 200 * 1024;
        }
        {
            MessageItem &m = add(MessageItemType::file, true, QString()); // s8
            m.mediaUrl = QStringLiteral("/uploads/data.xlsx");
            m.fileName = QStringLiteral("data.xlsx");
            // One below 1024, so the size stays just under the first 1024 step.
            m.mediaSize = 1023;
        }

        QWidget frame;
        frame.resize(560, 1800);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xF4));
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        // The frame owns the list through the parent pointer and deletes it; the reference is only
        // a shorter way to name it.
        auto &list = *new MessageListView(&frame);
        list.resize(frame.size());
        list.setChatType(ChatType::private_);
        frame.show();
        list.setMessages(items);
        list.setInitialLoadDone(true);
        QTest::qWait(50);
        // Polls for at most 100 × 20 ms, about two seconds, and does not fail by itself. If the
        // first album never gets a place, the check for an empty rectangle below reports it.
        for (int i = 0; i < 100 && list.messageRect(QStringLiteral("s1")).isEmpty(); ++i) QTest::qWait(20);
        QTest::qWait(300);
        // The fade follows the fake clock, so the real waits above do not move it. Going 20 past
        // its length makes the grab show the pictures at full strength.
        clock.advance(BubblePicture::kFadeInMs + 20);
        QCoreApplication::processEvents();

        const QRect three = list.messageRect(QStringLiteral("s1"));
        const QRect pair = list.messageRect(QStringLiteral("s3"));
        // A failed QVERIFY leaves the function, so with a wrong album height no new picture is
        // written. The heights are lower bounds only: a row may be taller than its album.
        QVERIFY(!three.isEmpty());
        QVERIFY(three.height() >= 264);
        QVERIFY(pair.height() >= 169);

        const QImage shot = frame.grab().toImage();
        const QString out = lirune::test::buildDir() + QStringLiteral("/test-artifacts");
        // QImage::save does not create directories and would return false without this one.
        QDir().mkpath(out);
        QVERIFY(shot.save(QDir(out).filePath(QStringLiteral("media_bubbles.png"))));
    }
};

LIRUNE_TEST_MAIN(MediaBubbleScreenshotsTest)
#include "media_bubble_screenshots_test.moc"
