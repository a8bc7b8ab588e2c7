#pragma once

namespace lirune {

struct MessageItem;
struct MessageModel;

// The stored record of an item (not yet written). An album is stored as an
// image; isEdited and the contact's colour and emoji avatar are not stored;
// the quote keeps its id and text only.
MessageModel buildMessageModel(const MessageItem &item);

// A stored record as the message list reads it: MessageItem::fromMessageModel,
// then kind recognition (the user's own text records holding a red packet's
// or transfer's JSON, image records holding an album) and a record stored
// while still sending reads as failed.
MessageItem messageModelToItem(const MessageModel &record);

} // namespace lirune
