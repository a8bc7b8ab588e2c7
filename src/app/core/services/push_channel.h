#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace lirune {

// The push service's own method channel "org.lirune/push". A platform that
// delivers push tokens calls invoke() with "onToken", "onNotification",
// "onNotificationTap" or "onRegistrationFailed"; this desktop has no such
// side, so nothing calls it outside tests.
class PushChannel {
public:
    static constexpr const char *kName = "org.lirune/push";
    using Handler = std::function<void(const QString &method, const QVariant &argument)>;

    static PushChannel &instance();

    void setHandler(Handler handler) { _handler = std::move(handler); }
    bool hasHandler() const { return bool(_handler); }
    // Every call is answered with nothing; without a handler it is dropped.
    void invoke(const QString &method, const QVariant &argument = {}) {
        if (_handler) _handler(method, argument);
    }

private:
    Handler _handler;
};

} // namespace lirune
