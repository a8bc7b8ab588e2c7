#pragma once

#include "core/i18n/app_localizations.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace lirune::security_rules {

// Salted slow hashes of local secrets (the app-lock passcode, the two-step
// password): "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>" with a
// random 16-byte salt. The secret itself is never kept.
inline constexpr int kVerifierIterations = 310000;
QString makeVerifier(const QString &secret, int iterations = kVerifierIterations);
// The same key derivation on a pool thread, so the window keeps answering
// while it runs; the awaiting coroutine resumes on its own thread.
QCoro::Task<QString> makeVerifierInBackground(QString secret, int iterations = kVerifierIterations);
// Whether `secret` is the one `verifier` was made from (compared in constant time).
bool verifierMatches(const QString &verifier, const QString &secret);

// Where the verifier of the app-lock passcode is kept.
inline constexpr const char *kAppLockVerifierKey = "app_lock_passcode_hash";

// The auto-lock choice as a delay without input: "1 分钟", "5 分钟",
// "1 小时", "5 小时"; none for "立即" (and anything unknown), which locks
// as soon as the window is left.
std::optional<qint64> autoLockDelayMs(const QString &choice);

// SHA-256 of the UTF-8 bytes as 64 lower-case hexadecimal digits.
QString sha256Hex(const QString &text);

// The passcode dialog's check: none when acceptable, else the message in
// the language of `texts`. Exactly six characters, each 0-9 ("请输入6位数字密码");
// the confirmation equal ("两次密码不一致").
std::optional<QString> passcodeError(const QString &passcode, const QString &confirmation,
                                     const i18n::AppLocalizations &texts);
// The two-step dialog's check: at least six characters ("密码至少6位"); the
// confirmation equal ("两次密码不一致").
std::optional<QString> twoStepPasswordError(const QString &password, const QString &confirmation,
                                            const i18n::AppLocalizations &texts);

} // namespace lirune::security_rules
