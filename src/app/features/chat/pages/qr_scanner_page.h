#pragma once

#include "core/async/scheduler.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace lirune {

class AppContainer;
class PageTopBar;

namespace platform {
class CameraSession;
enum class CameraError;
} // namespace platform

// Reads QR codes with the camera and acts on the app's own payloads: a
// sign-in of another device leads to its confirmation page, a user card to
// that user's profile. After a rejected code, a failed report or a sign-in
// that was not confirmed, codes are accepted again 800 ms later. Frames are
// decoded off the UI thread, one at a time; without a camera the error view
// shows at once.
class QrScannerPage final : public QWidget {
public:
    enum class View { scanning, cameraError };
    static constexpr qint64 kPauseMs = 800;

    explicit QrScannerPage(AppContainer &container, QWidget *parent = nullptr);
    ~QrScannerPage() override;

    View view() const { return _view; }
    bool isProcessing() const { return _isProcessing; }
    bool isDecoding() const { return _decoding; }
    bool torchOn() const { return _torchOn; }
    QString errorHint() const;
    QString errorCode() const;
    QPushButton *torchButton() const { return _torch; }
    QPushButton *retryButton() const { return _retry; }
    QPushButton *settingsButton() const { return _settings; }

    // A camera frame: shown, and decoded when no frame is being decoded and
    // no code is being handled.
    void onFrame(const QImage &frame);
    // The codes of one frame in the decoder's order; only the first is looked at.
    QCoro::Task<void> onDetect(QStringList codes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openCamera();
    void restartCamera();
    void showCameraError(platform::CameraError error, const QString &details);
    void showView(View view);
    void resume();
    void showError(const QString &text);
    QCoro::Task<void> decode(QImage frame);
    QCoro::Task<void> handleLoginQr(QString sessionId);
    void handleUserQr(const QString &userId);
    void setCameraRunning(bool running);
    QRect frameRect() const;

    AppContainer &_container;
    View _view = View::scanning;
    std::unique_ptr<platform::CameraSession> _camera;
    QImage _frame;
    bool _decoding = false;
    bool _isProcessing = false;
    bool _torchOn = false;
    TimerHandle _pause;

    PageTopBar *_bar;
    QLabel *_hint;
    QPushButton *_torch;
    QWidget *_errorView;
    QLabel *_errorHint;
    QLabel *_errorCode;
    // The error shown, said again after a language change.
    std::function<void()> _sayCameraError;
    QPushButton *_retry;
    QPushButton *_settings;
};

} // namespace lirune
