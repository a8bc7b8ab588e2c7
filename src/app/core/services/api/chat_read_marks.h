#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace lirune {

// Which chat list answers know of which reads. Read reports and chat list
// requests take stamps from one counter. The server takes a read in at some
// moment between its report and the answer, so a list answer knows of a read
// only when the list was asked for after that read was answered; any other
// answer may still count the chat's messages as unread, whatever path
// reported the read.
//
// An identical GET already in flight is shared by the client, so a list
// request carries the stamp of the oldest list request still in flight: its
// answer may be that one's.
class ChatReadMarks {
public:
    using Stamp = quint64;

    // Whether a read of the chat was answered after `askedAt`, or is on its way.
    bool readSince(const QString &chatId, Stamp askedAt) const;

    // One read report of a chat, from its request to its answer.
    class ReadReport {
    public:
        ReadReport(std::shared_ptr<ChatReadMarks> marks, QString chatId);
        ~ReadReport();
        ReadReport(const ReadReport &) = delete;
        ReadReport &operator=(const ReadReport &) = delete;

    private:
        std::shared_ptr<ChatReadMarks> _marks;
        QString _chatId;
    };

    // One chat list request, from its start to its answer.
    class ListRequest {
    public:
        explicit ListRequest(ChatReadMarks &marks);
        ~ListRequest();
        ListRequest(const ListRequest &) = delete;
        ListRequest &operator=(const ListRequest &) = delete;
        Stamp askedAt() const { return _askedAt; }

    private:
        ChatReadMarks &_marks;
        Stamp _askedAt;
    };

private:
    struct Reads {
        Stamp lastAnswered = 0;
        int onTheirWay = 0;
    };
    Stamp _clock = 0;
    QHash<QString, Reads> _reads;
    int _listsInFlight = 0;
    Stamp _oldestListInFlight = 0;
};

} // namespace lirune
