/*
 * Holds users, tokens, chats and QR sessions in memory. Users and chats live in maps keyed by
 * numeric id, and hashes from uuid or lower-cased name lead to that id, so these lookups take two
 * steps and both sides must change together. Pointers into those maps survive later insertions,
 * while members and messages sit in vectors that may move when they grow. Creation and expiry
 * times come from the shifted clock, so advance() affects them alike.
 */
#include "server/domain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <chrono>

namespace lirune::testserver {

Member *Chat::member(qint64 userId) {
    for (auto &m : members)
        if (m.userId == userId) return &m;
    return nullptr;
}

// The cast is harmless because the other overload only reads.
const Member *Chat::member(qint64 userId) const { return const_cast<Chat *>(this)->member(userId); }

// The index stores positions, not pointers, so it survives growth of the vector. Erasing or
// reordering messages would make it point at the wrong ones; a revoked message therefore has to
// keep its place.
Message *Chat::message(const QString &msgId) {
    auto it = byMsgId.constFind(msgId);
    return it == byMsgId.constEnd() ? nullptr : &messages[size_t(*it)];
}

const Message *Chat::lastVisibleMessage() const { return messages.empty() ? nullptr : &messages.back(); }

qint64 Store::nowMs() const { return QDateTime::currentMSecsSinceEpoch() + _offsetMs; }

qint64 Store::nowUs() const {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return qint64(us) + _offsetMs * 1000;
}

QString Store::iso(qint64 us) {
    // Rounds down for times before 1970 too, where plain division would round towards zero and
    // leave negative micros. For -1 this gives ms = -1 and micros = 999.
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    const int micros = int(us - ms * 1000);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // Qt formats only milliseconds, so the last three digits are appended with zero padding:
    // 1234567 becomes 1970-01-01T00:00:01.234567Z.
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("%1Z").arg(micros, 3, 10, QLatin1Char('0'));
}

QString Store::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The result has two characters per byte, so 16 bytes give 32 hex digits.
QString Store::randomHex(int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

// An empty nickname falls back to the username. The name must be free beforehand, since the insert
// replaces the index entry of a user whose name differs only in case.
User &Store::addUser(const QString &username, const QString &password, const QString &nickname) {
    User u;
    u.id = _nextUserId++;
    u.uuid = newUuid();
    u.username = username;
    u.nickname = nickname.isEmpty() ? username : nickname;
    u.createdAtUs = nowUs();
    u.lastSeenUs = u.createdAtUs;
    setPassword(u, password);
    const qint64 id = u.id;
    _userByUuid.insert(u.uuid, id);
    _userByName.insert(username.toLower(), id);
    return _users.emplace(id, std::move(u)).first->second;
}

// The old key goes first, while the user still carries the old name. In a change from "Bob" to
// "bob" both keys are equal, so removing it last would drop the new entry.
void Store::renameUser(User &u, const QString &username) {
    _userByName.remove(u.username.toLower());
    u.username = username;
    _userByName.insert(username.toLower(), u.id);
}

// Each call draws a new salt, so equal passwords give different hashes. The salt is hashed as its
// hex text, before the UTF-8 password, and checkPassword must join them the same way.
void Store::setPassword(User &u, const QString &password) {
    u.passwordSalt = randomHex(16).toLatin1();
    u.passwordHash = QCryptographicHash::hash(u.passwordSalt + password.toUtf8(), QCryptographicHash::Sha256);
}

bool Store::checkPassword(const User &u, const QString &password) const {
    return QCryptographicHash::hash(u.passwordSalt + password.toUtf8(), QCryptographicHash::Sha256) == u.passwordHash;
}

User *Store::user(qint64 id) {
    auto it = _users.find(id);
    return it == _users.end() ? nullptr : &it->second;
}

User *Store::userByUuid(const QString &uuid) {
    auto it = _userByUuid.constFind(uuid);
    return it == _userByUuid.constEnd() ? nullptr : user(*it);
}

User *Store::userByName(const QString &username) {
    auto it = _userByName.constFind(username.toLower());
    return it == _userByName.constEnd() ? nullptr : user(*it);
}

User *Store::userByAnyId(const QString &idOrUuid) {
    bool ok = false;
    const qint64 id = idOrUuid.toLongLong(&ok);
    // Only the canonical spelling counts as a numeric id: "10001" does, while "010001" or "+10001"
    // parses but is then looked up as a uuid.
    if (ok && QString::number(id) == idOrUuid) return user(id);
    return userByUuid(idOrUuid);
}

// Earlier tokens of the same user and device stay valid. The lifetime is read now, so changing it
// later affects new tokens only.
QString Store::issueToken(qint64 userId, const QString &deviceId) {
    Token t;
    t.value = randomHex(32);
    t.userId = userId;
    t.deviceId = deviceId;
    t.expiresAtMs = nowMs() + tokenLifetimeMs;
    const QString v = t.value;
    _tokens.insert(v, t);
    return v;
}

Token *Store::token(const QString &value) {
    auto it = _tokens.find(value);
    return it == _tokens.end() ? nullptr : &*it;
}

bool Store::isTokenValid(const QString &value) {
    const Token *t = token(value);
    // A token is already invalid at the exact millisecond of its expiry.
    return t && !t->revoked && t->expiresAtMs > nowMs() && user(t->userId);
}

User *Store::userForToken(const QString &value) { return isTokenValid(value) ? user(token(value)->userId) : nullptr; }

// The chat starts without members; even the owner has to be added through addMember.
Chat &Store::addChat(int type, qint64 ownerId, const QString &name) {
    Chat c;
    c.id = _nextChatId++;
    c.uuid = newUuid();
    c.type = type;
    c.name = name;
    c.ownerId = ownerId;
    c.createdAtUs = nowUs();
    if (type != 1) c.inviteLink = QStringLiteral("https://lirune.invalid/join/") + randomHex(8);
    const qint64 id = c.id;
    _chatByUuid.insert(c.uuid, id);
    return _chats.emplace(id, std::move(c)).first->second;
}

Chat *Store::chat(const QString &uuid) {
    auto it = _chatByUuid.constFind(uuid);
    return it == _chatByUuid.constEnd() ? nullptr : chatById(*it);
}

Chat *Store::chatById(qint64 id) {
    auto it = _chats.find(id);
    return it == _chats.end() ? nullptr : &it->second;
}

Chat *Store::privateChatBetween(qint64 a, qint64 b) {
    for (auto &[id, c] : _chats) {
        if (c.type != 1 || c.members.size() != 2) continue;
        // Without a != b, equal ids would match the first private chat of that user, because both
        // lookups would find the same member.
        if (c.member(a) && c.member(b) && a != b) return &c;
    }
    return nullptr;
}

Member &Store::addMember(Chat &chat, qint64 userId, int role) {
    if (Member *m = chat.member(userId)) {
        // Adding someone again can raise the role but not lower it: an administrator (2) added as
        // a member (1) stays 2. Join time and read position are kept.
        m->role = std::max(m->role, role);
        m->hidden = false;
        return *m;
    }
    Member m;
    m.userId = userId;
    m.role = role;
    m.joinedAtUs = nowUs();
    // With nextSeq at 6 this stores 5, so the next message is the first to count as unread.
    m.lastReadSeq = chat.nextSeq - 1; // history before joining counts as read
    chat.members.push_back(m);
    return chat.members.back();
}

bool Store::removeMember(Chat &chat, qint64 userId) {
    auto it = std::find_if(chat.members.begin(), chat.members.end(), [&](const Member &m) { return m.userId == userId; });
    if (it == chat.members.end()) return false;
    chat.members.erase(it);
    return true;
}

Message &Store::appendMessage(Chat &chat, qint64 senderId, int type, Json content, const QString &clientMsgId,
                              std::optional<Json> replyTo) {
    Message m;
    m.id = _nextMessageId++;
    m.msgId = newUuid();
    m.clientMsgId = clientMsgId;
    m.seq = chat.nextSeq++;
    m.senderId = senderId;
    m.type = type;
    m.content = std::move(content);
    m.replyTo = std::move(replyTo);
    m.createdAtUs = nowUs();
    chat.messages.push_back(std::move(m));
    // Taken after the push, this is the new message's position, and both indexes store it.
    const qsizetype index = qsizetype(chat.messages.size() - 1);
    Message &stored = chat.messages.back();
    chat.byMsgId.insert(stored.msgId, index);
    // Messages without a client id are left out, as they would all share one key per sender. A
    // repeated id is not refused here; the entry moves to the newer message.
    if (!clientMsgId.isEmpty()) chat.byClientKey.insert(QString::number(senderId) + QLatin1Char(':') + clientMsgId, index);
    for (auto &mem : chat.members) {
        mem.hidden = false;
        if (mem.userId == senderId) {
            // Sending also marks everything earlier as read for the sender: from lastReadSeq 3, a
            // message with seq 8 moves it to 8.
            mem.lastReadSeq = std::max(mem.lastReadSeq, stored.seq);
            mem.unreadMark = false;
        }
    }
    return stored;
}

qint64 Store::unreadCount(const Chat &chat, qint64 userId) const {
    const Member *m = chat.member(userId);
    if (!m) return 0;
    qint64 n = 0;
    // Walks back from the newest message and stops at the first one already read, which relies on
    // ascending seq. With lastReadSeq 5, an own message 6, a revoked 7 and another user's 8 give a
    // count of 1.
    for (auto it = chat.messages.rbegin(); it != chat.messages.rend() && it->seq > m->lastReadSeq; ++it)
        if (it->senderId != userId && !it->revoked) ++n;
    // The manual mark shows as 1 only when nothing else is unread; it does not add to a real
    // count.
    if (n == 0 && m->unreadMark) n = 1;
    return n;
}

qint64 Store::lastActivityUs(const Chat &chat) const {
    return chat.messages.empty() ? chat.createdAtUs : chat.messages.back().createdAtUs;
}

std::vector<Chat *> Store::chatsOf(qint64 userId, bool includeHidden) {
    std::vector<Chat *> out;
    for (auto &[id, c] : _chats) {
        const Member *m = c.member(userId);
        if (m && (includeHidden || !m->hidden)) out.push_back(&c);
    }
    std::stable_sort(out.begin(), out.end(), [this](const Chat *a, const Chat *b) {
        const qint64 ta = lastActivityUs(*a), tb = lastActivityUs(*b);
        // Chats with equal activity times are ordered by higher id, which keeps the list order
        // definite.
        return ta != tb ? ta > tb : a->id > b->id;
    });
    return out;
}

QrSession &Store::addQrSession(const QString &deviceId, const QString &deviceType, const QString &deviceName) {
    QrSession s;
    s.id = randomHex(16);
    s.deviceId = deviceId;
    s.deviceType = deviceType;
    s.deviceName = deviceName;
    s.expiresAtMs = nowMs() + qrLifetimeMs;
    s.pollToken = randomHex(32);
    const QString id = s.id;
    _qr.insert(id, s);
    _newestQr = id;
    // The reference points into the hash, so it should not be kept across the creation of another
    // session.
    return _qr[id];
}

QrSession *Store::qrSession(const QString &id) {
    auto it = _qr.find(id);
    return it == _qr.end() ? nullptr : &*it;
}

// Works in one direction only. An existing contact also returns true and is not added twice;
// unknown users and oneself return false.
bool Store::addContact(qint64 userId, qint64 contactId) {
    User *u = user(userId);
    if (!u || !user(contactId) || userId == contactId) return false;
    if (std::find(u->contacts.begin(), u->contacts.end(), contactId) == u->contacts.end()) u->contacts.push_back(contactId);
    return true;
}

bool Store::removeContact(qint64 userId, qint64 contactId) {
    User *u = user(userId);
    if (!u) return false;
    auto it = std::find(u->contacts.begin(), u->contacts.end(), contactId);
    if (it == u->contacts.end()) return false;
    u->contacts.erase(it);
    return true;
}

bool Store::isContact(qint64 userId, qint64 contactId) const {
    auto it = _users.find(userId);
    return it != _users.end()
        && std::find(it->second.contacts.begin(), it->second.contacts.end(), contactId) != it->second.contacts.end();
}

// Gathers three sources in turn: users who have this one as a contact, this user's own contacts,
// and co-members of shared chats. The set drops duplicates while the vector keeps the order of
// discovery, and the user's own id is filtered out.
std::vector<qint64> Store::relatedUsers(qint64 userId) {
    QSet<qint64> seen;
    std::vector<qint64> out;
    auto add = [&](qint64 id) {
        if (id != userId && !seen.contains(id)) {
            seen.insert(id);
            out.push_back(id);
        }
    };
    for (auto &[id, u] : _users)
        if (std::find(u.contacts.begin(), u.contacts.end(), userId) != u.contacts.end()) add(id);
    if (User *me = user(userId))
        for (qint64 c : me->contacts) add(c);
    for (auto &[id, c] : _chats)
        if (c.member(userId))
            for (const auto &m : c.members) add(m.userId);
    return out;
}

} // namespace lirune::testserver
