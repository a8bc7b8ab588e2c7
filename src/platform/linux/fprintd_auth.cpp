#include "fprintd_auth.h"

#include <QCoroDBusPendingReply>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QPointer>
#include <QUuid>

namespace lirune::platform {

namespace {
const QString kFprintManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kFprintManagerIface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kFprintDeviceIface = QStringLiteral("net.reactivated.Fprint.Device");

QDBusConnection fprintdBus(const QString &address, const QString &name) {
    if (address.isEmpty()) return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, name);
}
} // namespace

FprintdAuth::FprintdAuth(const QString &busAddress)
    : _bus(QDBusConnection::systemBus()),
      _connectionName(QStringLiteral("lirune-fprintd-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    _bus = fprintdBus(busAddress, _connectionName);
}

FprintdAuth::~FprintdAuth() {
    if (_bus.name() == _connectionName) QDBusConnection::disconnectFromBus(_connectionName);
}

QCoro::Task<QString> FprintdAuth::defaultDevice() {
    if (!_bus.isConnected()) co_return QString();
    QPointer<FprintdAuth> self(this);
    QDBusPendingReply<QDBusObjectPath> reply = _bus.asyncCall(QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), kFprintManagerPath, kFprintManagerIface, QStringLiteral("GetDefaultDevice")));
    co_await reply;
    if (!self || reply.isError()) co_return QString();
    co_return reply.value().path();
}

QCoro::Task<bool> FprintdAuth::isBiometricHardwarePresent() {
    const QString device = co_await defaultDevice();
    co_return !device.isEmpty();
}

QCoro::Task<BiometricOutcome> FprintdAuth::authenticateBiometric(QString) {
    QPointer<FprintdAuth> self(this);
    if (_verifying) co_return BiometricOutcome::error;
    const QString device = co_await defaultDevice();
    if (!self || device.isEmpty()) co_return BiometricOutcome::error;
    const auto call = [&](const QString &method, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), device, kFprintDeviceIface, method);
        m.setArguments(args);
        return m;
    };
    QDBusPendingReply<QStringList> fingers = _bus.asyncCall(call(QStringLiteral("ListEnrolledFingers"), {QString()}));
    co_await fingers;
    if (!self || fingers.isError() || fingers.value().isEmpty()) co_return BiometricOutcome::error;
    QDBusPendingReply<> claim = _bus.asyncCall(call(QStringLiteral("Claim"), {QString()}));
    co_await claim;
    if (!self || claim.isError()) co_return BiometricOutcome::error;
    _device = device;
    _bus.connect(QString::fromLatin1(kService), device, kFprintDeviceIface, QStringLiteral("VerifyStatus"), this,
                 SLOT(onVerifyStatus(QString, bool)));
    QDBusPendingReply<> start = _bus.asyncCall(call(QStringLiteral("VerifyStart"), {QStringLiteral("any")}));
    _verifying = true;
    auto finished = qCoro(this, &FprintdAuth::verifyFinished);
    co_await start;
    QString result;
    if (!self) co_return BiometricOutcome::error;
    if (start.isError()) {
        result = QStringLiteral("verify-unknown-error");
    } else {
        result = co_await finished;
        if (!self) co_return BiometricOutcome::error;
    }
    _verifying = false;
    _bus.disconnect(QString::fromLatin1(kService), device, kFprintDeviceIface, QStringLiteral("VerifyStatus"), this,
                    SLOT(onVerifyStatus(QString, bool)));
    QDBusPendingReply<> stop = _bus.asyncCall(call(QStringLiteral("VerifyStop")));
    co_await stop;
    if (!self) co_return BiometricOutcome::error;
    QDBusPendingReply<> release = _bus.asyncCall(call(QStringLiteral("Release")));
    co_await release;
    _device.clear();
    if (result == QLatin1String("verify-match")) co_return BiometricOutcome::verified;
    if (result == QLatin1String("verify-no-match") || result == QLatin1String("verify-cancelled"))
        co_return BiometricOutcome::notVerified;
    co_return BiometricOutcome::error;
}

void FprintdAuth::onVerifyStatus(const QString &result, bool done) {
    if (done && _verifying) Q_EMIT verifyFinished(result);
}

void FprintdAuth::cancelAuthentication() {
    if (_verifying) Q_EMIT verifyFinished(QStringLiteral("verify-cancelled"));
}

} // namespace lirune::platform
