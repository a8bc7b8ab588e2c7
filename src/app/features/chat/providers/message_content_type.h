#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace lirune {

struct Message;

// The kind of a chat's last message: it picks the preview's icon, and every
// kind but `text` has a placeholder that stands in the preview text.
enum class MessageContentType { text, photo, video, voice, file, sticker, location, contact, call, redPacket, transfer };

// "[图片]", "[视频]", ...; the empty text for `text` (its preview is the text itself).
// The value a preview is stored and compared with, the same in every language.
QString messageContentPlaceholder(MessageContentType type);
// A stored preview as shown in the language now chosen: a leading placeholder
// ("[文件] a.pdf") and the red packet and transfer notice sentences are
// translated, any other text stays as it is.
QString shownPreviewText(const QString &stored);
// A wallet notice sentence in the language now chosen: "<name> 领取了红包",
// "<name> 已收款", "<name> 已退还", "<name> 已拒绝", and "已退还", "已拒绝",
// "红包已过期", "转账已过期" on their own; nothing for any other text, which
// is shown as the server sent it.
std::optional<QString> shownNoticeSentence(const QString &text);

// The kind of a message type code: 2 photo, 3 video, 4 voice, 5 file,
// 6 sticker, 7 location, 10 contact, 11 call, 12 red packet, 13 transfer;
// every other code (album, system notice, unknown ones) is text.
MessageContentType messageContentTypeFromCode(qint64 code);

// The chat list's preview of a message: stickers and call records show their
// text (else the placeholder), other media their placeholder, system notices
// a sentence of their own, everything else its text or "[消息]".
struct MessagePreview {
    QString text;
    MessageContentType type = MessageContentType::text;
};
MessagePreview messagePreview(const Message &message);

// The preview of a system notice's content text: a claimed red packet or an
// accepted transfer as a sentence, any other notice "[系统消息]", and a text
// that is no such notice as it stands.
QString systemNoticePreview(const QString &text);

} // namespace lirune
