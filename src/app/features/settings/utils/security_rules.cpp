#include "features/settings/utils/security_rules.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune::security_rules {

namespace {
constexpr int kVerifierSaltBytes = 16;
constexpr int kVerifierKeyBytes = 32;

QByteArray verifierDerive(const QString &secret, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, iterations,
                                              kVerifierKeyBytes);
}
} // namespace

QString makeVerifier(const QString &secret, int iterations) {
    QByteArray salt(kVerifierSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kVerifierSaltBytes / 4);
    const QByteArray key = verifierDerive(secret, salt, iterations);
    return QStringLiteral("pbkdf2-sha256$") + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

QCoro::Task<QString> makeVerifierInBackground(QString secret, int iterations) {
    auto deriving = QtConcurrent::run([secret = std::move(secret), iterations]() mutable {
        QString verifier = makeVerifier(secret, iterations);
        secret.fill(QLatin1Char('\0'));
        return verifier;
    });
    co_return co_await deriving;
}

bool verifierMatches(const QString &verifier, const QString &secret) {
    const QStringList parts = verifier.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = verifierDerive(secret, salt, iterations);
    if (salt.isEmpty() || expected.size() != actual.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < actual.size(); ++i) diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

QString sha256Hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> passcodeError(const QString &passcode, const QString &confirmation,
                                     const i18n::AppLocalizations &texts) {
    bool digits = passcode.size() == 6;
    for (const QChar c : passcode) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits) return texts.get(u"enter_six_digit_passcode_error");
    if (confirmation != passcode) return texts.get(u"passwords_do_not_match");
    return std::nullopt;
}

std::optional<QString> twoStepPasswordError(const QString &password, const QString &confirmation,
                                            const i18n::AppLocalizations &texts) {
    if (password.size() < 6) return texts.get(u"password_min_length");
    if (confirmation != password) return texts.get(u"passwords_do_not_match");
    return std::nullopt;
}

std::optional<qint64> autoLockDelayMs(const QString &choice) {
    constexpr qint64 kMinute = 60 * 1000;
    if (choice == QStringLiteral("1 分钟")) return kMinute;
    if (choice == QStringLiteral("5 分钟")) return 5 * kMinute;
    if (choice == QStringLiteral("1 小时")) return 60 * kMinute;
    if (choice == QStringLiteral("5 小时")) return 300 * kMinute;
    return std::nullopt;
}

} // namespace lirune::security_rules
