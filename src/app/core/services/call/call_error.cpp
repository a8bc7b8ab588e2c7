#include "core/services/call/call_error.h"

namespace lirune {

QString CallFailure::describe() const {
    switch (kind) {
    case Kind::timeout: return QStringLiteral("TimeoutException: ") + text;
    case Kind::engine:
        return QStringLiteral("RtcException(%1)").arg(code) + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
    case Kind::other: break;
    }
    return text;
}

QString classifyCallError(const CallFailure &failure, const QString &action) {
    switch (failure.kind) {
    case CallFailure::Kind::timeout: return action + QStringLiteral("超时，请检查网络后重试");
    case CallFailure::Kind::engine:
        switch (failure.code) {
        case -17: return QStringLiteral("加入频道被拒绝，请重试");
        case -7: return QStringLiteral("音视频引擎未初始化，请重试");
        case -2: return QStringLiteral("请在「系统设置 → 隐私与安全性」中允许摄像头/麦克风权限");
        case 110: return QStringLiteral("Token 已过期，请重新发起通话");
        default: return action + QStringLiteral("失败 (错误码: ") + QString::number(failure.code) + QStringLiteral(")");
        }
    case CallFailure::Kind::other: break;
    }
    const QString lower = failure.text.toLower();
    if (lower.contains(QLatin1String("socket")) || lower.contains(QLatin1String("network")) ||
        lower.contains(QLatin1String("connection"))) {
        return QStringLiteral("网络连接失败，请检查网络后重试");
    }
    return action + QStringLiteral("失败，请稍后重试");
}

} // namespace lirune
