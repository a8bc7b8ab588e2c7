#pragma once

#include "core/async/shared_future.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace lirune {

class ProgressRing;

// Lets the user cut a square out of a picture before it becomes an avatar.
// Opens full-window over the pages (sliding up from the bottom; a click
// outside does nothing) and answers the path of a new JPEG file
// "cropped_avatar_<ms>.jpg" in the application's temporary folder, or nothing
// when the user cancels. The caller owns the file: it uploads it and then
// removes it (removeAppTemporaryFile).
SharedFuture<std::optional<QString>> showAvatarCropDialog(QWidget *context, const QString &imagePath,
                                                          const QString &title);

// The picture under a fixed square crop area drawn as a circle; the picture
// moves with the pointer and zooms with the wheel (0.05 per notch) and always
// covers the crop area.
class AvatarCropView final : public QWidget {
public:
    explicit AvatarCropView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return _image; }
    // The part of the picture inside the crop area, in the picture's pixels.
    QRect cropRect() const;
    QRectF cropArea() const { return _crop; }
    double scale() const { return _scale; }
    // Moves the picture by a distance on screen / zooms around a point (tests and input).
    void panBy(QPointF delta);
    void zoomBy(double factor, QPointF around);

    static constexpr double kInitialCropFraction = 0.8;
    static constexpr double kWheelSensitivity = 0.05;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void layoutImage();
    void clamp();

    QImage _image;
    QRectF _crop;     // the crop area on screen
    double _scale = 1.0;
    QPointF _offset;  // the picture's top left on screen
    QPointF _lastPos;
    bool _laidOut = false;
};

// The dialog page itself (showAvatarCropDialog puts it on the overlay layer).
class AvatarCropDialog final : public QWidget {
public:
    AvatarCropDialog(QString imagePath, QString title, QWidget *parent = nullptr);
    ~AvatarCropDialog() override;

    SharedFuture<std::optional<QString>> result() const { return _result.future(); }
    bool isLoaded() const { return !_cropView->image().isNull(); }
    bool isCropping() const { return _cropping; }
    AvatarCropView *cropView() const { return _cropView; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *cancelButton() const { return _cancel; }
    QString title() const;

    static constexpr qint64 kSlideMs = 300;
    // Slides the page up into place.
    void enter();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _loadImage();
    void _onCrop();
    void closeWith(std::optional<QString> path);
    void setCropping(bool cropping);
    void slideTo(double from, double to, std::function<void()> done);

    QString _imagePath;
    Completer<std::optional<QString>> _result;
    bool _cropping = false;
    bool _closed = false;
    double _slideY = 0.0; // the content's offset, in heights below its place
    QWidget *_content = nullptr;
    QLabel *_title = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
    ProgressRing *_saveRing = nullptr;
    ProgressRing *_loadingRing = nullptr;
    AvatarCropView *_cropView = nullptr;
    QLabel *_hint = nullptr;
    struct Slide;
    std::unique_ptr<Slide> _slide;
};

} // namespace lirune
