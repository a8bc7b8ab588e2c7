#include "chat_create_ui_rig.h"
#include "core/platform/platform_registry.h"
#include "core/utils/app_temp_dir.h"
#include "fake_camera.h"
#include "shared/widgets/camera_photo_page.h"
#include "test_main.h"

#include <QImageReader>
#include <QPushButton>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

struct PhotoUi : ChatCreateUi {
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
    SharedFuture<std::optional<QString>> result;
    QPointer<CameraPhotoPage> page;

    bool open(int maxSide = 1200) {
        platform::PlatformRegistry::instance().registerPlugin(camera);
        if (!start()) return false;
        result = CameraPhotoPage::takePhoto(nav->topPage(), maxSide);
        settle();
        page = dynamic_cast<CameraPhotoPage *>(nav->topPage());
        return true;
    }
};

QImage cameraPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x99, 0x66));
    return picture;
}

} // namespace

class CameraPhotoPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    // The picture comes back as a JPEG in the temporary folder, scaled down
    // to fit the box and never scaled up.
    void takesAPicture_data() {
        QTest::addColumn<QSize>("taken");
        QTest::addColumn<QSize>("written");
        QTest::newRow("landscape, larger than the box") << QSize(2000, 1500) << QSize(1200, 900);
        QTest::newRow("portrait, larger than the box") << QSize(1080, 1920) << QSize(675, 1200);
        QTest::newRow("within the box") << QSize(640, 480) << QSize(640, 480);
    }
    void takesAPicture() {
        QFETCH(QSize, taken);
        QFETCH(QSize, written);
        PhotoUi f;
        QVERIFY(f.open());
        QVERIFY(f.page);
        QVERIFY(f.camera->running);
        f.camera->session->onFrame(cameraPicture(QSize(640, 480)));
        f.page->shutterButton()->click();
        QVERIFY(f.camera->captureAsked);
        QVERIFY(!f.page->shutterButton()->isEnabled()); // one picture at a time
        f.camera->session->onCaptured(cameraPicture(taken));
        f.settle();
        QVERIFY(f.result.isReady());
        const std::optional<QString> path = f.result.result();
        QVERIFY(path);
        QVERIFY(isInAppTemporaryDirectory(*path));
        QImageReader reader(*path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), written);
        QVERIFY(!f.page);
        QVERIFY(!f.camera->running);
        removeAppTemporaryFile(*path);
    }

    // Going back gives no picture; a camera failure shows and takes none.
    void noPicture_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::newRow("back") << "back" << "";
        QTest::newRow("camera failure")
            << "failure" << "相机启动失败，请重试或检查相机是否被其他应用占用";
    }
    void noPicture() {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        PhotoUi f;
        QVERIFY(f.open());
        QVERIFY(f.page);
        if (how == QLatin1String("failure")) {
            QVERIFY(!f.page->shutterButton()->isEnabled()); // nothing to take yet
            f.camera->session->onFrame(cameraPicture(QSize(640, 480)));
            f.page->shutterButton()->click();
            f.camera->session->onError(platform::CameraError::genericError, QStringLiteral("device busy"));
            QCOMPARE(f.page->errorText(), shown);
            QVERIFY(!f.page->shutterButton()->isEnabled());
            f.camera->session->onCaptured(cameraPicture(QSize(640, 480))); // too late: not taken
            f.settle();
            QVERIFY(!f.result.isReady());
        }
        f.nav->pop();
        f.settle();
        QVERIFY(f.result.isReady());
        QCOMPARE(f.result.result(), std::optional<QString>());
    }

    // Without a camera no page opens and the answer is there at once.
    void withoutACamera() {
        PhotoUi f;
        f.camera->present = false;
        QVERIFY(f.open());
        QVERIFY(!f.page);
        QVERIFY(!CameraPhotoPage::cameraAvailable());
        QVERIFY(f.result.isReady());
        QCOMPARE(f.result.result(), std::optional<QString>());
    }
};

LIRUNE_TEST_MAIN(CameraPhotoPageTest)
#include "camera_photo_page_test.moc"
