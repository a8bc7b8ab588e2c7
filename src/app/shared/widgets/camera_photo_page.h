#pragma once

#include "core/async/shared_future.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace lirune {

class IconButton;

namespace platform {
class CameraSession;
enum class CameraError;
} // namespace platform

// Takes one picture with the camera: the live view over the whole page, a
// back arrow and a shutter button. The picture is written as a JPEG (quality
// 85, scaled down to fit maxSide × maxSide) into the application's temporary
// folder. A camera failure shows in place of the view.
class CameraPhotoPage final : public QWidget {
public:
    static constexpr int kQuality = 85;

    explicit CameraPhotoPage(int maxSide, QWidget *parent = nullptr);
    ~CameraPhotoPage() override;

    // Pushes the page on the navigator of `context`; the file's path, or none
    // when the user went back, nothing could be written, or there is no
    // camera (then at once, without a page).
    static SharedFuture<std::optional<QString>> takePhoto(QWidget *context, int maxSide);
    // Whether the system has a camera to take pictures with.
    static bool cameraAvailable();

    QPushButton *shutterButton() const { return _shutter; }
    QString errorText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openCamera();
    void showFailure(const QString &text);
    void onCaptured(const QImage &image);

    int _maxSide;
    std::unique_ptr<platform::CameraSession> _camera;
    QImage _frame;
    bool _capturing = false;
    IconButton *_back;
    QPushButton *_shutter;
    QLabel *_error;
};

} // namespace lirune
