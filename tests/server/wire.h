#pragma once

#include "server/json.h"

namespace lirune::testserver {

struct Backend;
struct Chat;
struct Member;
struct Message;
struct User;

// JSON shapes the client reads. Ids go out as strings; integers as JSON
// integers; booleans as JSON booleans; absent values are left out (never null).
namespace wire {

Json user(const User &u);                           // the signed-in user's object
Json contact(const User &u, bool online);           // a contact row
Json chat(Backend &be, const Chat &c, qint64 viewerId);
Json userChat(Backend &be, const Chat &c, qint64 viewerId); // a /chat/list row
Json member(Backend &be, const Chat &c, const Member &m);
Json message(Backend &be, const Chat &c, const Message &m);
Json searchItem(Backend &be, const Chat &c, const Message &m);

// Preview text of a message in the chat list ("[图片]" ...).
QString preview(const Message &m);
// Name of a chat as one member sees it (the peer's nickname for private chats).
QString chatName(Backend &be, const Chat &c, qint64 viewerId);

} // namespace wire
} // namespace lirune::testserver
