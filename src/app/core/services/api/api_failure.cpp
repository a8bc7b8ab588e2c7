#include "core/services/api/api_failure.h"

#include "core/i18n/current_texts.h"

namespace lirune {
namespace {

// The client's own failure texts, in the language of the moment; a message the
// server sends is passed through as it came.
QString apiFailureWords(QStringView key) { return i18n::currentTexts().get(key); }

FailureText badResponseText(const HttpFailure &f) {
    if (f.body && f.body->is_object()) {
        qint64 code = f.status != 0 ? f.status : -1;
        if (auto it = f.body->find("code"); it != f.body->end() && it->is_number_integer()) {
            code = it->get<std::int64_t>();
        }
        QString message = apiFailureWords(u"api_server_error");
        if (auto it = f.body->find("message"); it != f.body->end() && it->is_string()) {
            message = fromStd(it->get<std::string>());
        }
        return {code, message};
    }
    switch (f.status) {
    case 401: return {401, apiFailureWords(u"session_expired")};
    case 403: return {403, apiFailureWords(u"api_no_permission")};
    case 404: return {404, apiFailureWords(u"api_not_found")};
    default: break;
    }
    if (f.status < 500) return {f.status, apiFailureWords(u"api_request_failed")};
    return {f.status, apiFailureWords(u"server_error")};
}

} // namespace

FailureText failureText(const HttpFailure &f) {
    switch (f.kind) {
    case FailureKind::connectionTimeout: return {-1, apiFailureWords(u"timeout_error")};
    case FailureKind::sendTimeout: return {-1, apiFailureWords(u"api_send_timeout")};
    case FailureKind::receiveTimeout: return {-1, apiFailureWords(u"api_receive_timeout")};
    case FailureKind::badCertificate: return {-1, apiFailureWords(u"api_bad_certificate")};
    case FailureKind::connectionError: return {-1, apiFailureWords(u"no_internet")};
    case FailureKind::cancelled: return {-1, apiFailureWords(u"api_cancelled")};
    case FailureKind::other:
        return {-1, f.socketError ? apiFailureWords(u"api_cannot_reach_server") : apiFailureWords(u"api_network_error")};
    case FailureKind::badResponse: return badResponseText(f);
    case FailureKind::redirect:
    case FailureKind::tooLarge: break;
    }
    return {-1, apiFailureWords(u"api_unknown_error")};
}

} // namespace lirune
