/*
 * Checks the rules for chat attachments: the download limit, how a file name decides between
 * picture, video and plain file, the wording of the size dialog, and the place and entries of the
 * attachment menu. The functions under test are called directly with plain values, so no window is
 * opened. Most cases are table rows, with a _data function feeding the test of the same name.
 */
#include <QObject>

#include "features/chat/utils/attachment_kinds.h"
#include "features/chat/utils/message_download_limit.h"
#include "features/chat/widgets/attachments/desktop_attach_menu.h"
#include "test_main.h"

#include <QTest>
#include <limits>

using namespace lirune;

class AttachmentRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A message's file or video may be downloaded up to the size the server
    // lets a file be sent, within the floor and the fixed ceiling.
    void messageDownloadLimit_data() {
        QTest::addColumn<qint64>("maxFileSizeMb");
        QTest::addColumn<qint64>("limit");
        // The factor is 64 bits wide because 2048 * mib is 2^31, one more than a 32-bit int can
        // hold.
        constexpr qint64 mib = 1024 * 1024;
        QTest::newRow("100 MB") << qint64(100) << 100 * mib;
        // The limit is the size in megabytes held between 64 and 2048 and then turned into bytes:
        // 10 becomes 64, 100 stays 100 and 1000000 becomes 2048. Zero and negative sizes get the
        // floor as well, so downloads are not blocked altogether.
        QTest::newRow("below the floor") << qint64(10) << 64 * mib;
        QTest::newRow("none") << qint64(0) << 64 * mib;
        QTest::newRow("negative") << qint64(-5) << 64 * mib;
        QTest::newRow("at the ceiling") << qint64(2048) << 2048 * mib;
        QTest::newRow("above the ceiling") << qint64(1000000) << 2048 * mib;
        // Multiplying this value by 1048576 would exceed qint64, so the ceiling has to take effect
        // before the conversion to bytes.
        QTest::newRow("would overflow") << std::numeric_limits<qint64>::max() << 2048 * mib;
    }
    void messageDownloadLimit() {
        QFETCH(qint64, maxFileSizeMb);
        QFETCH(qint64, limit);
        QCOMPARE(message_download_limit::forMaxFileSize(maxFileSizeMb), limit);
    }

    // Dropped files are told apart by the short lists, on the whole path.
    void dropKinds_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        // Kept as int, which Qt Test can store in a column and print on failure without the enum
        // being registered as a metatype.
        const int image = int(AttachmentKinds::DropKind::image), video = int(AttachmentKinds::DropKind::video),
                  file = int(AttachmentKinds::DropKind::file);
        QTest::newRow("jpg upper case") << "/home/u/IMG_1.JPG" << image;
        QTest::newRow("heic goes as a file") << "/home/u/photo.HEIC" << file;
        QTest::newRow("mov") << "/home/u/clip.Mov" << video;
        QTest::newRow("m4v goes as a file") << "/home/u/clip.m4v" << file;
        QTest::newRow("no extension") << "/home/u/README" << file;
        // The extension must come from the last path component. Searching the whole path for a dot
        // would find "png/notes" and misread the folder's name.
        QTest::newRow("dot in a folder only") << "/home/u/pics.png/notes" << file;
        QTest::newRow("two dots") << "/home/u/a.tar.gz" << file;
    }
    void dropKinds() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(AttachmentKinds::dropKind(path)), kind);
    }

    // Picked files use the long lists: heic is a picture, m4v a video.
    void pickedKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::newRow("heic picture") << "photo.HEIC" << false;
        QTest::newRow("m4v video") << "clip.M4V" << true;
        QTest::newRow("mpeg video") << "clip.mpeg" << true;
        QTest::newRow("webp picture") << "sticker.webp" << false;
    }
    void pickedKinds() {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(AttachmentKinds::isPickedVideo(name), video);
        // Whatever the picker recognises also has to be offered by its file filter, or the user
        // could not select it. The extension is compared in the form extensionOf returns, although
        // some rows use upper case.
        QVERIFY(AttachmentKinds::mediaFilter().contains(AttachmentKinds::extensionOf(name)));
    }

    void sizeDialogTexts_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limitMb");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("12 MB picture") << qint64(12 * 1048576) << qint64(10) << "图片"
                                       << "当前图片大小 12.0MB，超出限制 10MB";
        // 104957600 / 1048576 is about 100.095, shown as 100.1. One decimal is enough here to keep
        // the line from saying that 100 MB exceeds 100 MB.
        QTest::newRow("rounded size") << qint64(104857600 + 100000) << qint64(100) << "视频"
                                      << "当前视频大小 100.1MB，超出限制 100MB";
    }
    void sizeDialogTexts() {
        QFETCH(qint64, size);
        QFETCH(qint64, limitMb);
        QFETCH(QString, kind);
        QFETCH(QString, line);
        // The limit goes in as bytes and comes back out as whole megabytes in the text, so
        // limitBytes and sizeTexts have to use the same factor of 1048576.
        const auto texts = AttachmentKinds::sizeTexts(size, AttachmentKinds::limitBytes(limitMb), kind);
        QCOMPARE(texts.title, kind + QStringLiteral("过大"));
        QCOMPARE(texts.line, line);
        QCOMPARE(texts.hint, QStringLiteral("请选择较小的") + kind + QStringLiteral("或进行压缩后重试"));
    }

    void limitIsInclusive() {
        QCOMPARE(AttachmentKinds::limitBytes(10), qint64(10485760));
    }

    // The card sits 8 px above the button, stays 8 px inside the window.
    void menuPlacement_data() {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<int>("left");
        QTest::newRow("left of the window") << QRect(20, 600, 36, 36) << 20;
        // The card is 220 px wide, so aligned with the button it would reach from 700 to 920 in a
        // window of 800. It is moved left to 800 - 220 - 8 = 572.
        QTest::newRow("near the right edge") << QRect(700, 600, 36, 36) << 800 - 220 - 8;
        // A button partly outside the window would give a left edge of -30; the card is held at
        // the 8 px margin instead.
        QTest::newRow("past the left edge") << QRect(-30, 600, 36, 36) << 8;
    }
    void menuPlacement() {
        QFETCH(QRect, button);
        QFETCH(int, left);
        const QRect card = DesktopAttachMenu::cardRect(button, QSize(800, 700), 4);
        QCOMPARE(card.left(), left);
        QCOMPARE(card.width(), 220);
        // Compares the lower edge, 600 - 8 = 592 in these rows, so the test does not depend on the
        // card's height.
        QCOMPARE(card.y() + card.height(), button.top() - 8);
        // QRect::right() is left + width - 1, so the card moved to 572 ends at 791, just inside
        // the margin that begins at 792.
        QVERIFY(card.right() < 800 - 8);
    }

    void menuEntries() {
        const auto privateEntries = DesktopAttachMenu::entries(true, {}, {}, {}, {});
        QStringList labels;
        for (const auto &e : privateEntries) labels << e.label;
        QCOMPARE(labels, (QStringList{"图片 / 视频", "文件", "红包", "转账"}));
        // The first argument selects a private chat. A group offers the first two entries and
        // leaves out the red packet and the transfer.
        const auto groupEntries = DesktopAttachMenu::entries(false, {}, {}, {}, {});
        QCOMPARE(groupEntries.size(), 2);
        QCOMPARE(groupEntries[1].label, QStringLiteral("文件"));
    }
};

LIRUNE_TEST_MAIN(AttachmentRulesTest)
#include "attachment_rules_test.moc"
