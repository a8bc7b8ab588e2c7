/*
 * Constructors and destructors of the two guards move the clock and the counters, and readSince
 * only compares what they left behind.
 */
#include "core/services/api/chat_read_marks.h"

namespace lirune {

bool ChatReadMarks::readSince(const QString &chatId, Stamp askedAt) const {
    const auto it = _reads.constFind(chatId);
    return it != _reads.cend() && (it->onTheirWay > 0 || it->lastAnswered > askedAt);
}

ChatReadMarks::ReadReport::ReadReport(std::shared_ptr<ChatReadMarks> marks, QString chatId)
    : _marks(std::move(marks)), _chatId(std::move(chatId)) {
    ++_marks->_reads[_chatId].onTheirWay;
}

ChatReadMarks::ReadReport::~ReadReport() {
    Reads &r = _marks->_reads[_chatId];
    --r.onTheirWay;
    r.lastAnswered = ++_marks->_clock;
}

ChatReadMarks::ListRequest::ListRequest(ChatReadMarks &marks) : _marks(marks) {
    // Example: list A takes 1, a read is answered at 2, list B starts beside A and keeps 1, so
    // readSince still reports that read.
    if (_marks._listsInFlight++ == 0) _marks._oldestListInFlight = ++_marks._clock;
    _askedAt = _marks._oldestListInFlight;
}

ChatReadMarks::ListRequest::~ListRequest() { --_marks._listsInFlight; }

} // namespace lirune
