#include "features/chat/providers/message_content_type.h"

#include "core/json/json.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"

namespace lirune {

QString messageContentPlaceholder(MessageContentType type) {
    switch (type) {
    case MessageContentType::photo: return QStringLiteral("[图片]");
    case MessageContentType::video: return QStringLiteral("[视频]");
    case MessageContentType::voice: return QStringLiteral("[语音]");
    case MessageContentType::file: return QStringLiteral("[文件]");
    case MessageContentType::sticker: return QStringLiteral("[表情]");
    case MessageContentType::location: return QStringLiteral("[位置]");
    case MessageContentType::contact: return QStringLiteral("[联系人名片]");
    case MessageContentType::call: return QStringLiteral("[通话]");
    case MessageContentType::redPacket: return QStringLiteral("[红包]");
    case MessageContentType::transfer: return QStringLiteral("[转账]");
    case MessageContentType::text: break;
    }
    return {};
}

MessageContentType messageContentTypeFromCode(qint64 code) {
    switch (code) {
    case 2: return MessageContentType::photo;
    case 3: return MessageContentType::video;
    case 4: return MessageContentType::voice;
    case 5: return MessageContentType::file;
    case 6: return MessageContentType::sticker;
    case 7: return MessageContentType::location;
    case 10: return MessageContentType::contact;
    case 11: return MessageContentType::call;
    case 12: return MessageContentType::redPacket;
    case 13: return MessageContentType::transfer;
    default: return MessageContentType::text;
    }
}

QString systemNoticePreview(const QString &text) {
    const QString fallback = text.isEmpty() ? QStringLiteral("[系统消息]") : text;
    const QByteArray utf8 = text.toUtf8();
    const Json notice = parseJson(utf8).value_or(Json());
    if (!notice.is_object()) return fallback;
    // Each key is looked at only where it is used; one of the wrong kind
    // makes the notice unreadable.
    const auto textOf = [&](const char *key) -> std::optional<std::optional<QString>> {
        auto it = notice.find(key);
        if (it == notice.end() || it->is_null()) return std::optional<QString>();
        if (!it->is_string()) return std::nullopt;
        return std::optional<QString>(QString::fromStdString(it->get<std::string>()));
    };
    const auto type = textOf("type");
    if (!type) return fallback;
    if (*type == QStringLiteral("red_packet_claimed")) {
        const auto name = textOf("claimer_name");
        if (!name) return fallback;
        return name->value_or(QStringLiteral("用户")) + QStringLiteral(" 领取了红包");
    }
    if (*type == QStringLiteral("transfer_accepted")) {
        const auto name = textOf("receiver_name");
        if (!name) return fallback;
        return name->value_or(QStringLiteral("对方")) + QStringLiteral(" 已收款");
    }
    return QStringLiteral("[系统消息]");
}

MessagePreview messagePreview(const Message &m) {
    const QString text = m.content.text.value_or(QString());
    const auto textOr = [&](const char *placeholder) {
        return text.isEmpty() ? QString::fromUtf8(placeholder) : text;
    };
    switch (m.type) {
    case MessageTypeCode::sticker: return {textOr("[表情]"), MessageContentType::sticker};
    case MessageTypeCode::callRecord: return {textOr("[通话]"), MessageContentType::call};
    case MessageTypeCode::systemNotice: return {systemNoticePreview(text), MessageContentType::text};
    case MessageTypeCode::image:
    case MessageTypeCode::video:
    case MessageTypeCode::voice:
    case MessageTypeCode::file:
    case MessageTypeCode::location:
    case MessageTypeCode::contactCard:
    case MessageTypeCode::redPacket:
    case MessageTypeCode::transfer: {
        const MessageContentType type = messageContentTypeFromCode(m.type);
        return {messageContentPlaceholder(type), type};
    }
    default: return {textOr("[消息]"), MessageContentType::text};
    }
}

} // namespace lirune
