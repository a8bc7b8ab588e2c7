/*
 * Turns messages into the preview text a row stores, and stored texts into those shown.
 * messagePreview() picks the stored form by message type; shownPreviewText() later looks that form
 * up and takes the display text from chat_texts. The Chinese texts work as keys between the two
 * steps, so a spelling changed on one side is no longer recognised on the other.
 */
#include "features/chat/providers/message_content_type.h"

#include "core/json/json.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"
#include "features/chat/utils/chat_texts.h"

#include <array>

namespace lirune {

namespace {

// A placeholder as stored in a preview, the key of the text shown for it, and
// the content type it stands for (`text` for those of no content type: an
// album, a message, a system notice).
struct ContentPlaceholder {
    MessageContentType type;
    const char16_t *stored;
    const char16_t *key;
};
// The last three entries share the type `text`. They are found by their stored text only, since
// messageContentPlaceholder() never searches for that type.
constexpr std::array<ContentPlaceholder, 13> kContentPlaceholders{{
    {MessageContentType::photo, u"[图片]", u"chat_preview_photo"},
    {MessageContentType::video, u"[视频]", u"chat_preview_video"},
    {MessageContentType::voice, u"[语音]", u"chat_preview_voice"},
    {MessageContentType::file, u"[文件]", u"chat_preview_file"},
    {MessageContentType::sticker, u"[表情]", u"chat_preview_sticker"},
    {MessageContentType::location, u"[位置]", u"chat_preview_location"},
    {MessageContentType::contact, u"[联系人名片]", u"chat_preview_contact"},
    {MessageContentType::call, u"[通话]", u"chat_preview_call"},
    {MessageContentType::redPacket, u"[红包]", u"chat_preview_red_packet"},
    {MessageContentType::transfer, u"[转账]", u"chat_preview_transfer"},
    {MessageContentType::text, u"[相册]", u"chat_preview_album"},
    {MessageContentType::text, u"[消息]", u"chat_preview_message"},
    {MessageContentType::text, u"[系统消息]", u"chat_preview_system"},
}};

} // namespace

// Plain text has to leave before the loop, which would otherwise return the album placeholder, the
// first entry of type `text`.
QString messageContentPlaceholder(MessageContentType type) {
    if (type == MessageContentType::text) return {};
    for (const ContentPlaceholder &p : kContentPlaceholders)
        if (p.type == type) return QString::fromUtf16(p.stored);
    return {};
}

// Tries the placeholders, then the two creation texts, then the wallet notices. A text that
// matches none is returned as it is.
QString shownPreviewText(const QString &stored) {
    for (const ContentPlaceholder &p : kContentPlaceholders) {
        const QStringView placeholder(p.stored);
        if (stored == placeholder) return chat_texts::text(p.key);
        // A placeholder may be followed by a space and more text: "[文件] a.pdf" becomes the display
        // text plus " a.pdf". "[文件]a.pdf" has no space and is not taken for a placeholder.
        if (stored.startsWith(placeholder) && stored.mid(placeholder.size()).startsWith(QLatin1Char(' ')))
            return chat_texts::text(p.key) + stored.mid(placeholder.size());
    }
    // The rows of chats just made, kept as they were made.
    if (stored == u"群组已创建") return chat_texts::text(u"chat_group_created");
    if (stored == u"频道已创建") return chat_texts::text(u"chat_channel_created");
    return shownNoticeSentence(stored).value_or(stored);
}

namespace {

// A wallet notice sentence: a name, a space and what happened.
struct NamedNoticeSentence {
    // The leading space belongs to the ending, so cutting the ending off leaves the name without a
    // trailing space.
    const char16_t *ending;
    const char16_t *key; // %1 is the name
};
constexpr std::array<NamedNoticeSentence, 4> kNamedNoticeSentences{{
    {u" 领取了红包", u"chat_notice_red_packet_claimed"},
    {u" 已收款", u"chat_notice_transfer_accepted"},
    {u" 已退还", u"chat_notice_returned_by"},
    {u" 已拒绝", u"chat_notice_declined_by"},
}};

// A wallet notice sentence the server sends on its own.
struct WholeNoticeSentence {
    const char16_t *stored;
    const char16_t *key;
};
constexpr std::array<WholeNoticeSentence, 4> kWholeNoticeSentences{{
    {u"已退还", u"chat_notice_returned"},
    {u"已拒绝", u"chat_notice_declined"},
    {u"红包已过期", u"chat_red_packet_expired"},
    {u"转账已过期", u"chat_notice_transfer_expired"},
}};

} // namespace

// Returns nothing for a text that is no known notice, which lets the caller keep the original.
std::optional<QString> shownNoticeSentence(const QString &text) {
    for (const WholeNoticeSentence &s : kWholeNoticeSentences)
        if (text == QStringView(s.stored)) return chat_texts::text(s.key);
    for (const NamedNoticeSentence &s : kNamedNoticeSentences) {
        const QStringView ending(s.ending);
        // The ending must leave a name in front of it. "Li 已退还" has 6 characters and the ending 4,
        // so the name is "Li"; the ending alone does not match.
        if (text.endsWith(ending) && text.size() > ending.size())
            return chat_texts::text(s.key).arg(text.chopped(ending.size()));
    }
    return std::nullopt;
}

// Codes not listed, such as 1, 8 or 9, count as text.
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

// Makes the stored preview of a system notice, whose text may be a JSON object or a plain
// sentence. Anything that cannot be read as a notice object falls back to the text itself, or to
// the general placeholder when it is empty.
QString systemNoticePreview(const QString &text) {
    const QString fallback = text.isEmpty() ? QStringLiteral("[系统消息]") : text;
    const QByteArray utf8 = text.toUtf8();
    // A failed parse becomes a null value, which the object test below sends to the fallback.
    const Json notice = parseJson(utf8).value_or(Json());
    if (!notice.is_object()) return fallback;
    // Each key is looked at only where it is used; one of the wrong kind
    // makes the notice unreadable.
    const auto textOf = [&](const char *key) -> std::optional<std::optional<QString>> {
        // The result has two levels: the outer optional is empty when the value is not a string,
        // the inner one when the key is missing or null. Callers fall back on the first and use a
        // default name on the second.
        auto it = notice.find(key);
        if (it == notice.end() || it->is_null()) return std::optional<QString>();
        if (!it->is_string()) return std::nullopt;
        return std::optional<QString>(QString::fromStdString(it->get<std::string>()));
    };
    const auto type = textOf("type");
    if (!type) return fallback;
    // For a claimer_name of "Li" this gives "Li 领取了红包", a form shownNoticeSentence() recognises by
    // its ending.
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
    // An object with another type, or with none, gets the general placeholder and not its raw
    // JSON.
    return QStringLiteral("[系统消息]");
}

// Returns the stored preview and its content type together, so that the row's text and type agree.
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
        // A type added to this group also needs a case in messageContentTypeFromCode() and a
        // placeholder entry; otherwise its code is read as text and the preview is empty.
        const MessageContentType type = messageContentTypeFromCode(m.type);
        // Text that came with such a message is not used: the preview is the placeholder alone.
        return {messageContentPlaceholder(type), type};
    }
    default: return {textOr("[消息]"), MessageContentType::text};
    }
}

} // namespace lirune
