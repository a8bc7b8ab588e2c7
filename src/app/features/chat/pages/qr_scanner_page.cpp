#include "features/chat/pages/qr_scanner_page.h"

#include "core/di/app_container.h"
#include "core/platform/platform_registry.h"
#include "core/platform/qr_camera.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/utils/path_segment.h"
#include "features/auth/pages/qr_login_confirm_page.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/utils/qr_frame_decoder.h"
#include "features/chat/utils/qr_payload.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {

namespace {

QString qrCameraErrorName(platform::CameraError e) {
    switch (e) {
    case platform::CameraError::permissionDenied: return QStringLiteral("permissionDenied");
    case platform::CameraError::unsupported: return QStringLiteral("unsupported");
    case platform::CameraError::genericError: return QStringLiteral("genericError");
    case platform::CameraError::none: break;
    }
    return QStringLiteral("none");
}

QString qrCameraErrorHint(platform::CameraError e) {
    switch (e) {
    case platform::CameraError::permissionDenied: return chat_texts::text(u"qr_camera_permission_denied");
    case platform::CameraError::unsupported: return chat_texts::text(u"qr_camera_unsupported");
    default: return chat_texts::text(u"qr_camera_start_failed");
    }
}

QLabel *qrScannerLabel(const QString &text, int size, int weight, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(theme::appFont(size, weight));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

// The camera icon struck through.
QPixmap qrScannerNoCameraIcon(qreal dpr) {
    QPixmap pm = LineIcons::pixmap(LineIcon::camera, 64, Qt::white, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(56, 56));
    return pm;
}

} // namespace

QrScannerPage::QrScannerPage(AppContainer &container, QWidget *parent) : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("qrScannerPage"));
    _bar = new PageTopBar(LineIcon::back, this);
    _bar->setOverPicture(true);
    _bar->onLeading = [this] {
        if (router::AppRouter *r = router::AppRouter::of(this)) r->pop();
    };
    _hint = qrScannerLabel(QString(), 14, QFont::Normal, this);
    _torch = new QPushButton(this);
    _torch->setObjectName(QStringLiteral("qrTorch"));
    _torch->setFixedSize(56, 56);
    _torch->setCursor(Qt::PointingHandCursor);
    _torch->setFlat(true);
    _torch->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    QObject::connect(_torch, &QPushButton::clicked, this, [this] {
        if (_camera) _camera->setTorch(!_torchOn);
        _torchOn = !_torchOn;
        update();
        _torch->update();
    });

    _errorView = new QWidget(this);
    auto *col = new QVBoxLayout(_errorView);
    col->setContentsMargins(32, 0, 32, 0);
    col->setSpacing(12);
    col->addStretch(1);
    auto *icon = new QLabel(_errorView);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(qrScannerNoCameraIcon(devicePixelRatioF()));
    auto *title = qrScannerLabel(QString(), 18, QFont::DemiBold, _errorView);
    _errorHint = qrScannerLabel(QString(), 14, QFont::Normal, _errorView);
    _errorCode = qrScannerLabel(QString(), 12, QFont::Normal, _errorView);
    _errorCode->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.6); background: transparent;"));
    _retry = new QPushButton(_errorView);
    _retry->setObjectName(QStringLiteral("qrRetry"));
    _retry->setFixedHeight(44);
    _retry->setCursor(Qt::PointingHandCursor);
    _retry->setStyleSheet(QStringLiteral("QPushButton { background: #1E9AFE; color: white; border: none; border-radius: 8px; }"));
    QObject::connect(_retry, &QPushButton::clicked, this, [this] { restartCamera(); });
    _settings = new QPushButton(_errorView);
    chat_texts::follow(this, [this, title] {
        _bar->setTitle(chat_texts::text(u"scan_function"));
        _hint->setText(chat_texts::text(u"qr_scan_hint"));
        title->setText(chat_texts::text(u"qr_camera_unavailable"));
        _retry->setText(chat_texts::text(u"retry"));
        _settings->setText(chat_texts::text(u"qr_open_system_settings"));
        if (_sayCameraError) _sayCameraError();
    });
    _settings->setObjectName(QStringLiteral("qrSettings"));
    _settings->setFlat(true);
    _settings->setCursor(Qt::PointingHandCursor);
    _settings->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #1E9AFE; border: none; }"));
    QObject::connect(_settings, &QPushButton::clicked, this, [] {
        if (auto *camera = platform::PlatformRegistry::instance().get<platform::QrCamera>()) camera->openAppSettings();
    });
    col->addWidget(icon);
    col->addWidget(title);
    col->addWidget(_errorHint);
    col->addWidget(_errorCode);
    col->addSpacing(12);
    col->addWidget(_retry);
    col->addWidget(_settings);
    col->addStretch(1);
    _errorView->hide();
    openCamera();
}

QrScannerPage::~QrScannerPage() {
    if (_camera) _camera->stop();
}

QString QrScannerPage::errorHint() const { return _errorHint->text(); }
QString QrScannerPage::errorCode() const { return _errorCode->text(); }

void QrScannerPage::openCamera() {
    auto *plugin = platform::PlatformRegistry::instance().get<platform::QrCamera>();
    if (!plugin || !plugin->hasCamera()) {
        showCameraError(platform::CameraError::unsupported, QString());
        return;
    }
    _camera = plugin->open();
    if (!_camera) {
        showCameraError(platform::CameraError::unsupported, QString());
        return;
    }
    QPointer<QrScannerPage> self(this);
    _camera->onFrame = [self](const QImage &frame) {
        if (self) self->onFrame(frame);
    };
    _camera->onError = [self](platform::CameraError error, const QString &details) {
        if (self) self->showCameraError(error, details);
    };
    showView(View::scanning);
    _camera->start();
}

void QrScannerPage::showCameraError(platform::CameraError error, const QString &details) {
    _sayCameraError = [this, error, details] {
        _errorHint->setText(qrCameraErrorHint(error));
        QString code = chat_texts::text(u"qr_error_code").arg(qrCameraErrorName(error));
        if (!details.isEmpty()) code += QLatin1Char('\n') + details;
        _errorCode->setText(code);
    };
    _sayCameraError();
    showView(View::cameraError);
}

void QrScannerPage::showView(View view) {
    _view = view;
    _errorView->setVisible(view == View::cameraError);
    update();
}

// The old session is closed before a new one opens; a code being handled
// stays being handled.
void QrScannerPage::restartCamera() {
    std::unique_ptr<platform::CameraSession> old = std::move(_camera);
    _frame = QImage();
    if (old) old->stop();
    old.reset();
    openCamera();
}

// ---------------------------------------------------------------- frames

void QrScannerPage::onFrame(const QImage &frame) {
    if (_view != View::scanning) return;
    _frame = frame;
    update();
    if (_decoding || _isProcessing) return;
    (void)decode(frame);
}

QCoro::Task<void> QrScannerPage::decode(QImage frame) {
    _decoding = true;
    QPointer<QrScannerPage> self(this);
    QFuture<QrFrameDecoder::Result> work = QtConcurrent::run([frame] { return QrFrameDecoder::decode(frame); });
    const QrFrameDecoder::Result result = co_await work;
    if (!self) co_return;
    _decoding = false;
    if (!result.error.isEmpty()) {
        setCameraRunning(false);
        showCameraError(platform::CameraError::genericError, result.error);
        co_return;
    }
    if (!result.codes.isEmpty()) co_await onDetect(result.codes);
}

QCoro::Task<void> QrScannerPage::onDetect(QStringList codes) {
    if (_isProcessing || codes.isEmpty() || codes.first().isEmpty()) co_return;
    _isProcessing = true;
    HapticFeedback::medium();
    const QrPayload payload = QrPayload::parse(codes.first());
    switch (payload.kind) {
    case QrPayload::Kind::login: co_await handleLoginQr(payload.value); break;
    case QrPayload::Kind::user: handleUserQr(payload.value); break;
    case QrPayload::Kind::unrecognised:
        showError(chat_texts::text(u"qr_unrecognized"));
        resume();
        break;
    }
}

// The timer is the page's own: it ends with the page.
void QrScannerPage::resume() {
    _pause = scheduler().singleShot(kPauseMs, [this] { _isProcessing = false; });
}

void QrScannerPage::showError(const QString &text) { ui::MessageBar::show(this, text); }

void QrScannerPage::setCameraRunning(bool running) {
    if (!_camera) return;
    if (running) _camera->start();
    else _camera->stop();
}

QCoro::Task<void> QrScannerPage::handleLoginQr(QString sessionId) {
    if (sessionId.isEmpty()) {
        showError(chat_texts::text(u"qr_invalid"));
        resume();
        co_return;
    }
    QPointer<QrScannerPage> self(this);
    setCameraRunning(false);
    auto client = _container.read(apiClientProvider);
    Json body = Json::object();
    body["session_id"] = sessionId.toStdString();
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/auth/qr/scan"), std::move(body));
    if (!self) co_return;
    if (r.code != 0) {
        showError(r.message);
        setCameraRunning(true);
        resume();
        co_return;
    }
    std::optional<QString> deviceType, deviceName;
    if (r.data && r.data->is_object()) {
        const auto type = r.data->find("device_type");
        if (type != r.data->end() && type->is_string()) deviceType = QString::fromStdString(type->get<std::string>());
        const auto name = r.data->find("device_name");
        if (name != r.data->end() && name->is_string()) deviceName = QString::fromStdString(name->get<std::string>());
    }
    const SharedFuture<QVariant> confirmed = QrLoginConfirmPage::open(this, sessionId, deviceType, deviceName);
    const QVariant result = co_await confirmed;
    if (!self) co_return;
    if (result.isValid() && result.toBool()) {
        // The answer arrives while the navigator is still taking the
        // confirmation page off; the scanner leaves once that is done.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (router::AppRouter *router = router::AppRouter::of(this)) router->pop();
            },
            Qt::QueuedConnection);
        co_return;
    }
    setCameraRunning(true);
    resume();
}

void QrScannerPage::handleUserQr(const QString &userId) {
    const std::optional<QString> segment = userId.isEmpty() ? std::nullopt : encodePathSegment(userId);
    if (!segment) {
        showError(chat_texts::text(u"qr_invalid"));
        resume();
        return;
    }
    if (router::AppRouter *router = router::AppRouter::of(this)) router->replace(QStringLiteral("/user/") + *segment);
}

// ---------------------------------------------------------------- painting

QRect QrScannerPage::frameRect() const {
    const int side = int(width() * 0.68);
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void QrScannerPage::resizeEvent(QResizeEvent *) {
    _bar->setGeometry(0, 0, width(), _bar->sizeHint().height());
    _torch->move((width() - 56) / 2, height() - 60 - 56);
    _hint->setGeometry(16, height() - 60 - 56 - 20 - 24, width() - 32, 24);
    _errorView->setGeometry(0, _bar->height(), width(), height() - _bar->height() - 160);
}

void QrScannerPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    if (_view == View::scanning && !_frame.isNull()) {
        // Cover fit: the frame fills the page, cropped at the longer side.
        const QSizeF scaled = QSizeF(_frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), _frame);
    }
    const QColor primary = QColor::fromRgba(theme::kAccent);
    p.setPen(QPen(primary, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(frameRect()).adjusted(1.5, 1.5, -1.5, -1.5), 20, 20);
    // The torch button shows what the page asked for, not what the camera reports.
    const QRectF torch = _torch->geometry();
    QColor face = _torchOn ? primary : QColor(255, 255, 255, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawEllipse(torch);
    const QPointF c = torch.center();
    QPainterPath bolt;
    bolt.moveTo(c + QPointF(2, -12));
    bolt.lineTo(c + QPointF(-7, 2));
    bolt.lineTo(c + QPointF(0, 2));
    bolt.lineTo(c + QPointF(-2, 12));
    bolt.lineTo(c + QPointF(7, -2));
    bolt.lineTo(c + QPointF(0, -2));
    bolt.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(bolt);
}

} // namespace lirune
