#pragma once

#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transfer_info.h"

namespace lirune {

struct MessageItem;

// The red packet or transfer a chat message carries: its content read as the
// record's JSON object when it begins with "{"; otherwise, or when that text
// does not read as the record (logged as "[RedPacket] Parse error: " or
// "[Transfer] Parse error: "), a stand-in built from the message: its id as
// the record's id, its sender, its time, nothing paid, still open.
RedPacketInfo redPacketOfMessage(const MessageItem &message);
TransferInfo transferOfMessage(const MessageItem &message);

} // namespace lirune
