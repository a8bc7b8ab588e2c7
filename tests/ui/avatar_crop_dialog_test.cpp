/*
 * Runs the avatar crop dialog over a bare root window, with real picture files and a fake clock
 * for the slide. A test opens the dialog, normally waits for the picture, then presses buttons or
 * moves the crop view. The outcome arrives through a shared future: a path after saving, nothing
 * after cancelling. Loading and cropping are polled in real time, while the slide is stepped with
 * the clock.
 */
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "core/utils/app_temp_dir.h"
#include "fake_scheduler.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QPushButton>
#include <QStandardPaths>

using namespace lirune;

namespace {

struct CropFixture {
    FakeScheduler clock;
    QWidget root;
    ui::OverlayHost *host = new ui::OverlayHost(&root);
    QString source;
    SharedFuture<std::optional<QString>> result;
    AvatarCropDialog *dialog = nullptr;

    CropFixture() {
        root.resize(800, 600);
        root.show();
        source = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath("photo.png");
        QDir().mkpath(QFileInfo(source).absolutePath());
        // This size fixes the numbers the tests expect: the crop square is measured against the
        // shorter side, 800.
        QImage image(1200, 800, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(source);
    }
    // The write failure test puts a plain file where the folder belongs. The recursive removal
    // clears a folder and the second call clears such a file, so no leftovers reach the next test.
    ~CropFixture() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp").removeRecursively();
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp");
    }
    // Steps the clock just past the slide-in but does not wait for the picture, so callers poll
    // isLoaded() before they use the crop. False means that no dialog was found.
    bool open(const QString &path) {
        result = showAvatarCropDialog(&root, path, QStringLiteral("裁剪头像"));
        dialog = root.findChild<AvatarCropDialog *>();
        clock.advance(AvatarCropDialog::kSlideMs + 20);
        return dialog != nullptr;
    }
    // A folder that does not exist lists as empty, so this also works when nothing was ever saved.
    QStringList tempFiles() const {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp").entryList(QDir::Files);
    }
};

QByteArray digest(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class AvatarCropDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "保存" twice crops once: one square JPEG in the app's temporary folder,
    // under a ".jpg" name; the source picture is untouched.
    void savesOneSquareJpeg() {
        CropFixture f;
        const QByteArray before = digest(f.source);
        QVERIFY(f.open(f.source));
        QCOMPARE(f.dialog->title(), QStringLiteral("裁剪头像"));
        QTRY_VERIFY(f.dialog->isLoaded());
        const QRect crop = f.dialog->cropView()->cropRect();
        QCOMPARE(crop.width(), crop.height());
        // 0.8 × 800 = 640, which leaves margins of (1200 - 640) / 2 = 280 and (800 - 640) / 2 =
        // 80.
        QCOMPARE(crop.width(), 640); // 0.8 of the shorter side
        QCOMPARE(crop.topLeft(), QPoint(280, 80)); // centred
        f.dialog->saveButton()->click();
        QVERIFY(f.dialog->isCropping());
        // This click lands while the first crop is still marked as running and must be ignored;
        // the single temporary file below proves it.
        f.dialog->saveButton()->click();
        QTRY_VERIFY(f.result.isReady());
        const std::optional<QString> path = f.result.result();
        QVERIFY(path);
        QCOMPARE(f.tempFiles().size(), 1);
        QVERIFY(isInAppTemporaryDirectory(*path));
        QVERIFY(QFileInfo(*path).fileName().startsWith(QLatin1String("cropped_avatar_")));
        QVERIFY(path->endsWith(QLatin1String(".jpg")));
        QImageReader reader(*path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(640, 640));
        QCOMPARE(digest(f.source), before);
        f.clock.advance(AvatarCropDialog::kSlideMs + 20); // slides away, then goes
        QTRY_VERIFY(!f.root.findChild<AvatarCropDialog *>());
    }

    void cancelYieldsNothing() {
        CropFixture f;
        QVERIFY(f.open(f.source));
        QTRY_VERIFY(f.dialog->isLoaded());
        f.dialog->cancelButton()->click();
        // Checked without polling: cancelling has to answer within the click itself, before the
        // clock moves again.
        QVERIFY(f.result.isReady());
        QVERIFY(!f.result.result());
        QVERIFY(f.tempFiles().isEmpty());
    }

    // A picture that cannot be read leaves the spinner; cancelling still works.
    void unreadablePictureKeepsTheSpinner() {
        CropFixture f;
        const QString broken = QFileInfo(f.source).absolutePath() + "/broken.png";
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("not a picture");
        b.close();
        QVERIFY(f.open(broken));
        // There is no state to poll for a load that fails, so a short real wait gives it time to
        // end.
        QTest::qWait(200);
        QVERIFY(!f.dialog->isLoaded());
        f.dialog->saveButton()->click();
        QVERIFY(!f.dialog->isCropping());
        f.dialog->cancelButton()->click();
        QVERIFY(f.result.isReady());
        QVERIFY(!f.result.result());
    }

    // The temporary folder cannot be made: the user is told, the dialog stays
    // and "保存" works again once the folder can be written.
    void writeFailureKeepsTheDialogOpen() {
        CropFixture f;
        const QString tmp = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
        QDir(tmp).removeRecursively();
        QDir().mkpath(QFileInfo(tmp).absolutePath());
        QFile blocker(tmp); // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(f.open(f.source));
        QTRY_VERIFY(f.dialog->isLoaded());
        f.dialog->saveButton()->click();
        QTRY_VERIFY(!f.dialog->isCropping());
        QVERIFY(ui::MessageBar::currentText(f.dialog).startsWith(QStringLiteral("裁剪失败: ")));
        // The failed save must leave the future unanswered, so that the second save can still
        // deliver the path.
        QVERIFY(!f.result.isReady());
        QFile::remove(tmp);
        f.dialog->saveButton()->click();
        QTRY_VERIFY(f.result.isReady());
        QVERIFY(f.result.result());
    }

    // The picture always covers the crop area; zooming in cuts a smaller square.
    void panAndZoomStayInsideThePicture() {
        CropFixture f;
        QVERIFY(f.open(f.source));
        QTRY_VERIFY(f.dialog->isLoaded());
        AvatarCropView *view = f.dialog->cropView();
        view->panBy(QPointF(5000, 5000));
        QCOMPARE(view->cropRect().topLeft(), QPoint(0, 0));
        // Twice the first distance the other way, enough to drive the picture from one stop to the
        // opposite one. QRect's bottomRight() is inclusive, so a 1200 × 800 picture ends at (1199,
        // 799).
        view->panBy(QPointF(-10000, -10000));
        QCOMPARE(view->cropRect().bottomRight(), QPoint(1199, 799));
        const int side = view->cropRect().width();
        view->zoomBy(1.5, view->cropArea().center());
        QVERIFY(view->cropRect().width() < side);
        view->zoomBy(0.01, view->cropArea().center()); // cannot zoom out past the picture
        // At the smallest zoom the square spans the whole shorter side, 800, more than the 640 the
        // dialog opens with.
        QCOMPARE(view->cropRect().width(), 800);
    }
};

LIRUNE_TEST_MAIN(AvatarCropDialogTest)
#include "avatar_crop_dialog_test.moc"
