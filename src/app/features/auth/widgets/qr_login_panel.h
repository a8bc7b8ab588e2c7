#pragma once

#include "core/async/scheduler.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <optional>

class QLabel;

namespace lirune {

class QrArea;

// The QR-code mode of the sign-in page: asks the server for a login session,
// shows it as a QR code ("mirvex://login?sid=" + session id) and polls its
// status every 2 s while another signed-in client scans and confirms; a
// confirmed session signs this client in with the token it carries and goes
// to "/home". A new panel creates a new session; removing the panel stops
// its polling.
class QrLoginPanel final : public QWidget {
public:
    enum class State { loading, pending, scanned, confirmed, expired, error };
    static constexpr qint64 kPollIntervalMs = 2000;
    static constexpr qint64 kDefaultLifetimeSeconds = 180;
    static QString payloadFor(const QString &sessionId) { return QStringLiteral("mirvex://login?sid=") + sessionId; }

    explicit QrLoginPanel(bool isDark, QWidget *parent = nullptr);
    ~QrLoginPanel() override;

    void setDark(bool isDark);
    // Sets the fixed texts again in the current language.
    void retranslate();
    State state() const { return _state; }
    std::optional<QString> sessionId() const { return _sessionId; }
    std::optional<QString> scannerNickname() const { return _scannerNickname; }
    std::optional<Timestamp> expiresAt() const { return _expiresAt; }
    bool isPolling() const { return _pollTimer.isActive(); }
    bool navigated() const { return _navigated; }
    // The text of the veil's lines (tests).
    QStringList overlayTexts() const;
    // Taps the dark veil (expired or error): a new session.
    void refresh();

    static const char *stateName(State s);

protected:
    void changeEvent(QEvent *event) override;

private:
    friend class QrArea;
    QCoro::Task<void> _createSession();
    void _startPolling();
    QCoro::Task<void> _poll();
    QCoro::Task<void> _completeLogin(QString token, Json user);
    void setState(State s);
    void applyTheme();

    bool _isDark;
    State _state = State::loading;
    std::optional<QString> _sessionId;
    std::optional<QString> _pollToken;
    std::optional<QString> _scannerNickname;
    TimerHandle _pollTimer;
    std::optional<Timestamp> _expiresAt;
    bool _navigated = false;
    quint64 _generation = 0;
    QImage _code;

    QrArea *_area = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QList<QLabel *> _hints;
};

} // namespace lirune
