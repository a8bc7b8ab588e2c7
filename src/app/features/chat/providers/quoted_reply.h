#pragma once

#include <QString>
#include <memory>

namespace lirune {

// The quote carried by a message that answers another one. Unlike the wire
// ReplyInfo it has no sender id.
struct QuotedReply {
    QString msgId;      // the quoted message's id
    QString senderName; // empty when read back from the local store
    QString content;    // the quoted text (the stored preview when read back)

    bool operator==(const QuotedReply &) const = default;
};

// Items share their quote; items compare quotes by identity.
using QuotedReplyPtr = std::shared_ptr<const QuotedReply>;

inline QuotedReplyPtr makeQuotedReply(QString msgId, QString senderName, QString content) {
    return std::make_shared<const QuotedReply>(QuotedReply{std::move(msgId), std::move(senderName), std::move(content)});
}

} // namespace lirune
