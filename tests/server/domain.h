#pragma once

#include "server/json.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace lirune::testserver {

// The in-memory world of the test backend. Users have a numeric id and a
// uuid; chats a numeric id and a uuid (the uuid is the chat's address in
// every path, query, body and push).

struct Device {
    QString deviceId;
    QString deviceType;
    QString deviceName;
    qint64 lastActiveMs = 0;
};

struct User {
    qint64 id = 0;
    QString uuid;
    QString username;
    QByteArray passwordSalt;
    QByteArray passwordHash;
    QString nickname;
    QString phone;
    QString avatar;
    QString bio;
    QString emojiAvatar;
    QString nicknameColor;
    int status = 1;
    qint64 createdAtUs = 0;
    qint64 lastSeenUs = 0;
    bool showPreview = true;
    QString pushToken;
    std::vector<qint64> contacts; // in the order they were added
    std::vector<qint64> blocked;  // users this one blocked, in the order blocked
    std::vector<Device> devices;
    QHash<QString, QString> privacy;  // PUT /user/privacy, by server key
    QString twoStepHash;              // the digest POST /user/two-step sent
    QString twoStepHint;
};

struct Token {
    QString value;
    qint64 userId = 0;
    QString deviceId;
    qint64 expiresAtMs = 0;
    bool revoked = false;
};

struct Member {
    qint64 userId = 0;
    int role = 1; // 1 member, 2 administrator, 3 creator
    qint64 joinedAtUs = 0;
    qint64 lastReadSeq = 0;
    bool unreadMark = false; // "mark as unread" toggle
    bool pinned = false;
    bool muted = false;      // the member's own notification mute
    bool hidden = false;     // hidden from the member's chat list until the next message
    bool adminMuted = false; // muted by an administrator
    qint64 muteEndUs = 0;    // 0 = without end
};

struct Reaction {
    QString emoji;
    qint64 userId = 0;
    qint64 atUs = 0;
};

struct Message {
    qint64 id = 0;
    QString msgId;
    QString clientMsgId;
    qint64 seq = 0;
    qint64 senderId = 0;
    int type = 1;
    Json content = Json::object();
    std::optional<Json> replyTo;
    std::vector<Reaction> reactions;
    bool revoked = false;
    bool edited = false;
    qint64 createdAtUs = 0;
    qint64 editedAtUs = 0;
};

struct JoinRequest {
    qint64 id = 0;
    qint64 userId = 0;
    QString message;
    qint64 createdAtUs = 0;
};

struct Chat {
    qint64 id = 0;
    QString uuid;
    int type = 1; // 1 private, 2 group, 3 channel
    QString name;
    QString avatar;
    QString description;
    QString username;
    QString inviteLink;
    qint64 ownerId = 0;
    bool isPublic = false;
    bool joinApproval = false;
    bool canSendMessage = true;
    bool canSendMedia = true;
    bool canSendLinks = true;
    bool canAddMembers = false;
    bool canPinMessages = false;
    int status = 0; // 2 = dissolved
    qint64 createdAtUs = 0;
    std::vector<Member> members;
    std::vector<Message> messages; // ascending seq
    qint64 nextSeq = 1;
    QStringList pins;              // msg ids, most recent pin first
    std::vector<JoinRequest> joinRequests;
    QHash<QString, qsizetype> byMsgId;
    QHash<QString, qsizetype> byClientKey; // sender id + ":" + client_msg_id

    Member *member(qint64 userId);
    const Member *member(qint64 userId) const;
    Message *message(const QString &msgId);
    const Message *lastVisibleMessage() const;
};

enum class QrState { Pending, Scanned, Confirmed, Cancelled };

struct QrSession {
    QString id;
    QString deviceId;
    QString deviceType;
    QString deviceName;
    qint64 expiresAtMs = 0;
    QrState state = QrState::Pending;
    qint64 scannerId = 0;
    QString pollToken;      // only the creator knows it: the token is released to it alone
    QString token;          // issued at confirmation
    bool tokenReleased = false;
};

class Store {
public:
    // Time: the real clock shifted by advance(); tests move it forward to
    // expire tokens and QR sessions without waiting.
    qint64 nowMs() const;
    qint64 nowUs() const;
    void advance(qint64 ms) { _offsetMs += ms; }
    static QString iso(qint64 us);

    qint64 tokenLifetimeMs = 7LL * 24 * 3600 * 1000;
    qint64 qrLifetimeMs = 180 * 1000;

    // Users
    User &addUser(const QString &username, const QString &password, const QString &nickname);
    User *user(qint64 id);
    User *userByUuid(const QString &uuid);
    User *userByName(const QString &username);
    User *userByAnyId(const QString &idOrUuid); // numeric id or uuid
    void renameUser(User &u, const QString &username);
    bool checkPassword(const User &u, const QString &password) const;
    void setPassword(User &u, const QString &password);
    std::map<qint64, User> &users() { return _users; }

    // Tokens
    QString issueToken(qint64 userId, const QString &deviceId);
    Token *token(const QString &value);
    // The user of a token that is known, not revoked and not expired.
    User *userForToken(const QString &value);
    bool isTokenValid(const QString &value);
    QHash<QString, Token> &tokens() { return _tokens; }

    // Chats
    Chat &addChat(int type, qint64 ownerId, const QString &name);
    Chat *chat(const QString &uuid);
    Chat *chatById(qint64 id);
    Chat *privateChatBetween(qint64 a, qint64 b);
    std::map<qint64, Chat> &chats() { return _chats; }
    Member &addMember(Chat &chat, qint64 userId, int role);
    bool removeMember(Chat &chat, qint64 userId);
    // Appends a message (seq, ids and time assigned); unhides the chat for everyone.
    Message &appendMessage(Chat &chat, qint64 senderId, int type, Json content, const QString &clientMsgId = {},
                           std::optional<Json> replyTo = std::nullopt);
    qint64 unreadCount(const Chat &chat, qint64 userId) const;
    // Chats of a user, most recent activity first; hidden ones left out.
    std::vector<Chat *> chatsOf(qint64 userId, bool includeHidden = false);
    qint64 lastActivityUs(const Chat &chat) const;

    // QR sessions
    QrSession &addQrSession(const QString &deviceId, const QString &deviceType, const QString &deviceName);
    QrSession *qrSession(const QString &id);
    QString newestQrSessionId() const { return _newestQr; }

    // Contacts
    bool addContact(qint64 userId, qint64 contactId);
    bool removeContact(qint64 userId, qint64 contactId);
    bool isContact(qint64 userId, qint64 contactId) const;

    // Users who see this user's presence and profile: contacts in both
    // directions and co-members of chats.
    std::vector<qint64> relatedUsers(qint64 userId);

    qint64 nextRequestId() { return _nextRequestId++; }

    static QString newUuid();
    static QString randomHex(int bytes);

private:
    std::map<qint64, User> _users;
    QHash<QString, qint64> _userByUuid;
    QHash<QString, qint64> _userByName; // lower-cased
    QHash<QString, Token> _tokens;
    std::map<qint64, Chat> _chats;
    QHash<QString, qint64> _chatByUuid;
    QHash<QString, QrSession> _qr;
    QString _newestQr;
    qint64 _nextUserId = 10001;
    qint64 _nextChatId = 501;
    qint64 _nextMessageId = 90001;
    qint64 _nextRequestId = 1;
    qint64 _offsetMs = 0;
};

} // namespace lirune::testserver
