/*
 * Turns one call failure into two texts: a technical line for the log and a translated sentence
 * for the user.
 */
#include "core/services/call/call_error.h"

#include "core/i18n/current_texts.h"

namespace lirune {

QString CallFailure::describe() const {
    switch (kind) {
    case Kind::timeout: return QStringLiteral("TimeoutException: ") + text;
    case Kind::engine:
        // Code -7 without text gives "RtcException(-7)"; with the text "no engine" it gives
        // "RtcException(-7): no engine".
        return QStringLiteral("RtcException(%1)").arg(code) + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
    case Kind::other: break;
    }
    return text;
}

QString classifyCallError(const CallFailure &failure, const QString &action) {
    const i18n::AppLocalizations l = i18n::currentTexts();
    switch (failure.kind) {
    case CallFailure::Kind::timeout: return l.get(u"call_action_timeout").arg(action);
    case CallFailure::Kind::engine:
        switch (failure.code) {
        case -17: return l.get(u"call_join_refused");
        case -7: return l.get(u"call_engine_not_ready");
        case -2: return l.get(u"call_allow_devices");
        case 110: return l.get(u"call_token_expired");
        default: return l.get(u"call_action_failed_code").arg(action).arg(failure.code);
        }
    case CallFailure::Kind::other: break;
    }
    // Timeouts and engine codes have returned by now, so this search sees just the failures
    // without a code. Lowercasing lets "Socket closed" match "socket".
    const QString lower = failure.text.toLower();
    if (lower.contains(QLatin1String("socket")) || lower.contains(QLatin1String("network")) ||
        lower.contains(QLatin1String("connection"))) {
        return l.get(u"call_network_failed");
    }
    return l.get(u"call_action_failed").arg(action);
}

} // namespace lirune
