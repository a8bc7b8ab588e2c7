#pragma once

namespace lirune {

// Delivery state of a message; positions equal those of the stored MsgStatus.
enum class MessageStatus {
    sending,   // a local item the server has not confirmed yet
    sent,
    delivered,
    read,
    failed,    // sending or uploading failed
};

} // namespace lirune
