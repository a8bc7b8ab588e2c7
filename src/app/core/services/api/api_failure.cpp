#include "core/services/api/api_failure.h"

namespace lirune {
namespace {

FailureText badResponseText(const HttpFailure &f) {
    if (f.body && f.body->is_object()) {
        qint64 code = f.status != 0 ? f.status : -1;
        if (auto it = f.body->find("code"); it != f.body->end() && it->is_number_integer()) {
            code = it->get<std::int64_t>();
        }
        QString message = QStringLiteral("服务器错误");
        if (auto it = f.body->find("message"); it != f.body->end() && it->is_string()) {
            message = fromStd(it->get<std::string>());
        }
        return {code, message};
    }
    switch (f.status) {
    case 401: return {401, QStringLiteral("登录已过期，请重新登录")};
    case 403: return {403, QStringLiteral("没有权限")};
    case 404: return {404, QStringLiteral("请求的资源不存在")};
    default: break;
    }
    if (f.status < 500) return {f.status, QStringLiteral("请求失败")};
    return {f.status, QStringLiteral("服务器繁忙，请稍后重试")};
}

} // namespace

FailureText failureText(const HttpFailure &f) {
    switch (f.kind) {
    case FailureKind::connectionTimeout: return {-1, QStringLiteral("连接超时，请检查网络")};
    case FailureKind::sendTimeout: return {-1, QStringLiteral("发送超时，请检查网络")};
    case FailureKind::receiveTimeout: return {-1, QStringLiteral("服务器响应超时")};
    case FailureKind::badCertificate: return {-1, QStringLiteral("证书验证失败")};
    case FailureKind::connectionError: return {-1, QStringLiteral("网络连接失败，请检查网络设置")};
    case FailureKind::cancelled: return {-1, QStringLiteral("请求已取消")};
    case FailureKind::other:
        return {-1, f.socketError ? QStringLiteral("无法连接服务器，请检查网络") : QStringLiteral("网络异常，请稍后重试")};
    case FailureKind::badResponse: return badResponseText(f);
    case FailureKind::redirect:
    case FailureKind::tooLarge: break;
    }
    return {-1, QStringLiteral("未知错误")};
}

} // namespace lirune
