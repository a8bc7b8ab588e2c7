#include "shared/widgets/camera_photo_page.h"

#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/platform/qr_camera.h"
#include "core/theme/app_fonts.h"
#include "core/ui/navigator.h"
#include "core/utils/app_temp_dir.h"
#include "shared/widgets/icon_button.h"

#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace lirune {

CameraPhotoPage::CameraPhotoPage(int maxSide, QWidget *parent) : QWidget(parent), _maxSide(maxSide) {
    setObjectName(QStringLiteral("cameraPhotoPage"));
    _back = new IconButton(LineIcon::back, this);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAccessibleName(i18n::currentTexts().get(u"back"));
    _back->setIconColor(Qt::white);
    QObject::connect(_back, &QAbstractButton::clicked, this, [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop();
    });
    _shutter = new QPushButton(this);
    _shutter->setObjectName(QStringLiteral("cameraShutter"));
    _shutter->setAccessibleName(i18n::currentTexts().get(u"take_photo"));
    _shutter->setFixedSize(72, 72);
    _shutter->setCursor(Qt::PointingHandCursor);
    _shutter->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; border: 4px solid rgba(255,255,255,0.5); border-radius: 36px; }"
        "QPushButton:disabled { background: rgba(255,255,255,0.4); }"));
    QObject::connect(_shutter, &QPushButton::clicked, this, [this] {
        if (!_camera || _capturing) return;
        _capturing = true;
        _shutter->setEnabled(false);
        _camera->capture();
    });
    _error = new QLabel(this);
    _error->setTextFormat(Qt::PlainText);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setFont(theme::appFont(14));
    _error->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    _error->hide();
    _shutter->setEnabled(false); // until the camera shows its first frame
    openCamera();
}

CameraPhotoPage::~CameraPhotoPage() {
    if (_camera) _camera->stop();
}

bool CameraPhotoPage::cameraAvailable() {
    auto *camera = platform::PlatformRegistry::instance().get<platform::QrCamera>();
    return camera && camera->hasCamera();
}

SharedFuture<std::optional<QString>> CameraPhotoPage::takePhoto(QWidget *context, int maxSide) {
    Completer<std::optional<QString>> done;
    ui::Navigator *nav = ui::Navigator::of(context);
    if (!nav || !cameraAvailable()) {
        done.complete(std::nullopt);
        return done.future();
    }
    nav->push(new CameraPhotoPage(maxSide), ui::PageKind::slide).then([done](const QVariant &result) mutable {
        done.complete(result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt);
    });
    return done.future();
}

QString CameraPhotoPage::errorText() const { return _error->isVisible() ? _error->text() : QString(); }

void CameraPhotoPage::openCamera() {
    auto *plugin = platform::PlatformRegistry::instance().get<platform::QrCamera>();
    _camera = plugin ? plugin->open() : nullptr;
    if (!_camera) {
        showFailure(i18n::currentTexts().get(u"camera_unavailable"));
        return;
    }
    QPointer<CameraPhotoPage> self(this);
    _camera->onFrame = [self](const QImage &frame) {
        if (!self) return;
        if (self->_frame.isNull() && !self->_error->isVisible()) self->_shutter->setEnabled(true);
        self->_frame = frame;
        self->update();
    };
    _camera->onCaptured = [self](const QImage &image) {
        if (self) self->onCaptured(image);
    };
    _camera->onError = [self](platform::CameraError, const QString &details) {
        if (!self) return;
        LOG_LINE("Camera", QStringLiteral("Camera failed: ") + details);
        self->showFailure(i18n::currentTexts().get(u"camera_start_failed"));
    };
    _camera->start();
}

void CameraPhotoPage::showFailure(const QString &text) {
    _capturing = false;
    _error->setText(text);
    _error->show();
    _shutter->setEnabled(false);
    _frame = QImage();
    update();
}

void CameraPhotoPage::onCaptured(const QImage &image) {
    if (!_capturing) return;
    _capturing = false;
    QImage picture = image;
    if (picture.width() > _maxSide || picture.height() > _maxSide)
        picture = picture.scaled(_maxSide, _maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString path = reserveAppTemporaryFile(QStringLiteral("camera_"), QStringLiteral(".jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(kQuality);
    if (path.isEmpty() || picture.isNull() || !writer.write(picture)) {
        if (!path.isEmpty()) QFile::remove(path);
        LOG_LINE("Camera", QStringLiteral("Photo not written: ") + writer.errorString());
        _shutter->setEnabled(true);
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop(path);
}

void CameraPhotoPage::resizeEvent(QResizeEvent *) {
    _back->move(4, 4);
    _shutter->move((width() - _shutter->width()) / 2, height() - 48 - _shutter->height());
    _error->setGeometry(32, height() / 2 - 60, width() - 64, 120);
}

void CameraPhotoPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    if (_frame.isNull()) return;
    const QSizeF scaled = QSizeF(_frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), _frame);
}

} // namespace lirune
