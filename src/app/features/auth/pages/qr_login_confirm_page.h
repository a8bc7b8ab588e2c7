#pragma once

#include "core/async/shared_future.h"
#include "shared/widgets/line_icons.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace lirune {

class LoadingButton;
class PageTopBar;

// Shown on a signed-in client after its scanner read a login code of another
// client: asks the user to confirm that sign-in and tells the server the
// decision. Pushed as a plain page; its result is true after a confirmed
// sign-in, false after a cancel, and no value when the page was closed any
// other way (the opener then scans again).
class QrLoginConfirmPage final : public QWidget {
public:
    QrLoginConfirmPage(QString sessionId, std::optional<QString> deviceType, std::optional<QString> deviceName,
                       QWidget *parent = nullptr);

    static SharedFuture<QVariant> open(QWidget *context, const QString &sessionId,
                                       const std::optional<QString> &deviceType,
                                       const std::optional<QString> &deviceName);

    // The device name when set and not empty, else the label of the type.
    static QString labelFor(const std::optional<QString> &deviceType, const std::optional<QString> &deviceName);
    // Follows the type even when the name gives the label.
    static LineIcon iconFor(const std::optional<QString> &deviceType);

    QString deviceLabel() const { return labelFor(_deviceType, _deviceName); }
    LineIcon deviceIcon() const { return iconFor(_deviceType); }
    bool isProcessing() const { return _isProcessing; }
    QString sessionId() const { return _sessionId; }

    QPushButton *confirmButton() const;
    QPushButton *cancelButton() const { return _cancelButton; }
    QWidget *closeButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> _confirm();
    QCoro::Task<void> _cancel();
    void setProcessing(bool processing);
    void close(bool result);
    void applyTheme();

    QString _sessionId;
    std::optional<QString> _deviceType;
    std::optional<QString> _deviceName;
    bool _isProcessing = false;
    bool _closing = false;

    PageTopBar *_bar = nullptr;
    QLabel *_title = nullptr;
    QLabel *_line = nullptr;
    QLabel *_warning = nullptr;
    LoadingButton *_confirmButton = nullptr;
    QPushButton *_cancelButton = nullptr;
};

} // namespace lirune
