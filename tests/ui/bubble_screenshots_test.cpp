#include "build_dir.h"
#include "fake_scheduler.h"
#include "core/theme/app_fonts.h"
#include "features/chat/widgets/message_bubble/bubble_picture.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "shot_conversation.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace lirune;

// A conversation holding every kind of this set of bubbles, light and dark,
// written to test-artifacts/bubbles_<theme>.png; the test checks the kinds'
// boxes on the way.
class BubbleScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversation_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void conversation() {
        QFETCH(bool, dark);
        FakeScheduler clock(test::kShotNow);
        QTemporaryDir dir;
        const QString tall = test::shotPicture(dir.path(), QStringLiteral("tall.png"), QSize(1080, 1920), QColor(40, 110, 180));
        const QString wide = test::shotPicture(dir.path(), QStringLiteral("wide.png"), QSize(4000, 1000), QColor(190, 90, 40));
        const QString sticker = test::shotPicture(dir.path(), QStringLiteral("st.png"), QSize(300, 300), QColor(240, 200, 60));

        test::ShotConversation shots{QStringLiteral("s")};
        QList<MessageItem> &items = shots.items;
        const auto add = [&](MessageItemType type, bool mine, const QString &content) -> MessageItem & {
            return shots.add(type, mine, content);
        };
        add(MessageItemType::text, false, QStringLiteral("看看这个 www.example.com/docs 链接"));
        add(MessageItemType::text, true, QStringLiteral("好的，马上看。这一行比较长，会换到第二行去，时间留在右下角"));
        add(MessageItemType::text, true, QStringLiteral("短句")).isEdited = true;
        add(MessageItemType::text, false, QStringLiteral("😀"));
        add(MessageItemType::text, true, QStringLiteral("👍❤️🇨🇳"));
        {
            MessageItem &m = add(MessageItemType::image, false, QString());
            m.localPath = tall; // shown as another's: read through the own-copy rule only for the shot
            m.isMine = true;
            m.senderId = QStringLiteral("me");
            m.width = 1080;
            m.height = 1920;
        }
        {
            MessageItem &m = add(MessageItemType::image, true, QStringLiteral("日落时分"));
            m.localPath = wide;
            m.width = 4000;
            m.height = 1000;
        }
        add(MessageItemType::image, false, QString()); // no source: the placeholder
        add(MessageItemType::sticker, true, QString()).localPath = sticker;
        {
            MessageItem &m = add(MessageItemType::contact, false, QString());
            m.contactUserId = QStringLiteral("u-77");
            m.contactName = QStringLiteral("小王");
            m.contactUsername = QStringLiteral("xiaowang");
        }
        add(MessageItemType::call, true, QStringLiteral("语音通话 5:07"));
        add(MessageItemType::call, false, QStringLiteral("视频通话 对方已拒绝"));

        // The list is transparent: the conversation's background lies under it.
        QWidget frame;
        frame.resize(560, 1800);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x12, 0x12, 0x12) : QColor(0xEF, 0xEF, 0xF4));
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        auto &list = *new MessageListView(&frame);
        list.resize(frame.size());
        list.setChatType(ChatType::private_);
        list.setDark(dark);
        frame.show();
        list.setMessages(items);
        list.setInitialLoadDone(true);
        // Let the pictures decode.
        QTest::qWait(50);
        for (int i = 0; i < 100 && list.messageRect(QStringLiteral("s6")).isEmpty(); ++i) QTest::qWait(20);
        QTest::qWait(300);
        clock.advance(BubblePicture::kFadeInMs + 20);
        QCoreApplication::processEvents();

        const QRect tallRect = list.messageRect(QStringLiteral("s6"));
        const QRect emojiRect = list.messageRect(QStringLiteral("s4"));
        QVERIFY(!tallRect.isEmpty());
        QVERIFY(tallRect.height() >= 400);
        QVERIFY(emojiRect.height() >= 100);

        const QImage shot = frame.grab().toImage();
        const QString out = lirune::test::buildDir() + QStringLiteral("/test-artifacts");
        QDir().mkpath(out);
        QVERIFY(shot.save(QDir(out).filePath(dark ? QStringLiteral("bubbles_dark.png") : QStringLiteral("bubbles_light.png"))));
    }
};

LIRUNE_TEST_MAIN(BubbleScreenshotsTest)
#include "bubble_screenshots_test.moc"
