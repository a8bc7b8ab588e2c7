#include "features/chat/pages/message_action_decision.h"

#include "core/services/api/models/chat.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"

#include <QString>

namespace lirune {

MessageActionDecision MessageActionDecision::decide(const MessageItem &m, ChatType chatType, const Chat *chat,
                                                    qint64 nowMs) {
    MessageActionDecision d;
    d.fileLike = m.type == MessageItemType::image || m.type == MessageItemType::video ||
                 m.type == MessageItemType::file || m.type == MessageItemType::voice;
    d.openFile = m.type == MessageItemType::file;
    const bool settled = m.hasPositiveSeq() && m.status != MessageStatus::sending && !m.isDeleted;
    const bool mayPin = chatType == ChatType::private_ || (chat && (chat->myRole >= 2 || chat->canPinMessages));
    d.pin = mayPin && settled;
    const qint64 age = nowMs - m.createdAt.millis();
    d.recall = m.isMine && !m.isDeleted && m.hasPositiveSeq() && m.status != MessageStatus::sending &&
               m.status != MessageStatus::failed && age <= kRecallWindowMs;
    d.edit = m.isMine;
    return d;
}

std::optional<QString> messageEditRefusal(const MessageItem &m, qint64 nowMs) {
    if (m.type != MessageItemType::text) return chat_texts::text(u"chat_edit_text_only");
    if (nowMs - m.createdAt.millis() > MessageActionDecision::kEditWindowMs)
        return chat_texts::text(u"chat_edit_too_old");
    return std::nullopt;
}

} // namespace lirune
