// The camera preview: registered with the Linux plug-ins, the camera running
// exactly while a preview widget lives, frames drawn to cover it.
#include "core/platform/camera_preview.h"
#include "core/platform/platform_registry.h"
#include "fake_camera.h"
#include "qt_camera_preview.h"
#include "register_plugins.h"
#include "test_main.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPointer>
#include <memory>

using namespace lirune;
using namespace lirune::test;
using linux_platform::QtCameraPreview;

class CameraPreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registeredWithTheLinuxPlugins() {
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        auto *preview = r.get<platform::CameraPreview>();
        QVERIFY(preview);
        QVERIFY(preview->isAvailable());
        QCOMPARE(preview->kind(), platform::PluginKind::RtcWrapper);
    }

    // This machine's registered plug-in on the real system: no video input, no preview.
    void noPreviewWithoutASystemCamera() {
        if (!QMediaDevices::videoInputs().isEmpty()) QSKIP("this system has a camera");
        platform::PlatformRegistry r;
        linux_platform::registerGeneratedPlugins(r);
        QCOMPARE(r.get<platform::CameraPreview>()->createPreview(), nullptr);
    }

    void noPreviewWhenTheCameraIsMissing() {
        auto camera = std::make_shared<FakeCamera>();
        camera->present = false;
        QtCameraPreview preview(camera);
        QCOMPARE(preview.createPreview(), nullptr);
        QVERIFY(!camera->running);
    }

    // The camera runs from the preview's creation until the widget goes.
    void cameraRunsWhileThePreviewLives() {
        auto camera = std::make_shared<FakeCamera>();
        QtCameraPreview preview(camera);
        QVERIFY(!camera->running);
        std::unique_ptr<QWidget> widget(preview.createPreview());
        QVERIFY(widget);
        QVERIFY(camera->running);
        QVERIFY(camera->session);
        widget.reset();
        QVERIFY(!camera->running);
        QCOMPARE(camera->session, nullptr); // the session went with the widget
    }

    // Frames of any shape fill the whole preview, cut rather than bordered.
    void framesCoverThePreview_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("view");
        QTest::newRow("4:3 into the 132x99 call preview") << QSize(640, 480) << QSize(132, 99);
        QTest::newRow("wide into a square") << QSize(1280, 720) << QSize(100, 100);
        QTest::newRow("tall into a wide view") << QSize(480, 640) << QSize(200, 80);
        QTest::newRow("smaller than the view") << QSize(32, 24) << QSize(760, 500);
    }
    void framesCoverThePreview() {
        QFETCH(QSize, frame);
        QFETCH(QSize, view);
        auto camera = std::make_shared<FakeCamera>();
        QtCameraPreview preview(camera);
        std::unique_ptr<QWidget> widget(preview.createPreview());
        QVERIFY(widget && camera->session);
        widget->resize(view);
        // Black until the first frame.
        QCOMPARE(widget->grab().toImage().pixel(view.width() / 2, view.height() / 2), qRgb(0, 0, 0));
        QImage image(frame, QImage::Format_RGB32);
        image.fill(qRgb(0x20, 0xA0, 0x60));
        camera->session->onFrame(image);
        const QImage shot = widget->grab().toImage();
        for (const QPoint at : {QPoint(0, 0), QPoint(view.width() - 1, 0), QPoint(0, view.height() - 1),
                                QPoint(view.width() - 1, view.height() - 1), QPoint(view.width() / 2, view.height() / 2)})
            QCOMPARE(shot.pixel(at), qRgb(0x20, 0xA0, 0x60));
    }
};

LIRUNE_TEST_MAIN(CameraPreviewTest)
#include "camera_preview_test.moc"
