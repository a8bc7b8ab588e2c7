// Feeds arbitrary bytes to every wire-model reader. A reader may only refuse
// its input with JsonReadError; any other exception, a crash or a sanitizer
// report is a finding. What the writers produce must read back unchanged.
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_media.h"
#include "core/services/api/models/chat_media_counts.h"
#include "core/services/api/models/chat_member.h"
#include "core/services/api/models/join_request.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/search_message.h"
#include "core/services/api/models/user_chat.h"

#include <cstdint>
#include <cstdlib>

using namespace lirune;

namespace {

// Each reader gets its own call, so a refusal by one does not keep the following ones from seeing
// the same input.
template <class F>
void tolerate(F &&f) {
    try {
        f();
    } catch (const JsonReadError &) {
    }
}

void check(bool ok) {
    // abort() cannot be swallowed by a catch block and, unlike assert(), stays in builds with
    // NDEBUG.
    if (!ok) std::abort();
}

void readEverything(const Json &j) {
    tolerate([&] { Chat::fromJson(j); });
    tolerate([&] { UserChat::fromJson(j); });
    tolerate([&] {
        const ChatMember m = ChatMember::fromJson(j);
        m.displayName();
    });
    tolerate([&] { MuteStatus::fromJson(j); });
    tolerate([&] { JoinRequest::fromJson(j); });
    tolerate([&] { ChatMediaCounts::fromJson(j); });
    tolerate([&] { Message::fromJson(j); });
    tolerate([&] { MediaInfo::fromJson(j); });
    tolerate([&] { FileInfo::fromJson(j); });
    tolerate([&] { VoiceInfo::fromJson(j); });
    tolerate([&] { ContactCardInfo::fromJson(j); });
    tolerate([&] { ReactionInfo::fromJson(j); });
    tolerate([&] {
        const MessageContent c = MessageContent::fromJson(j);
        const Json once = c.toJson();
        // Compares the first written form with the second, not with the input: reading may drop
        // unknown fields or fill in defaults, but after one pass the bytes must stay the same.
        check(toJsonBytes(MessageContent::fromJson(once).toJson()) == toJsonBytes(once));
    });
    tolerate([&] {
        const ReplyInfo r = ReplyInfo::fromJson(j);
        check(toJsonBytes(ReplyInfo::fromJson(r.toJson()).toJson()) == toJsonBytes(r.toJson()));
    });
    tolerate([&] {
        // The list is a member of the temporary result, so the range-for keeps the whole result
        // alive. The inner tolerate lets the loop go on after an item whose text() refuses.
        for (const SearchMessageItem &i : SearchMessageResult::fromJson(j).list) tolerate([&] { i.text(); });
    });
    tolerate([&] { SearchMessageItem::fromJson(j).text(); });
    // Calls the getters on an item that has already been read, each guarded separately so that one
    // refusal does not hide the rest.
    const auto derived = [](const ChatMediaItem &i) {
        tolerate([&] { i.mediaUrl(); });
        tolerate([&] { i.thumbnailUrl(); });
        tolerate([&] { i.fileUrl(); });
        tolerate([&] { i.voiceUrl(); });
        tolerate([&] { i.duration(); });
        tolerate([&] { i.fileSize(); });
        tolerate([&] { i.fileName(); });
        tolerate([&] { i.text(); });
    };
    tolerate([&] {
        for (const ChatMediaItem &i : ChatMediaResult::fromJson(j).list) derived(i);
    });
    // Reads the input as a bare item too, so the getters are reached without the fuzzer having to
    // form a valid list around it.
    tolerate([&] { derived(ChatMediaItem::fromJson(j)); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ApiConfig::configure(QStringLiteral("fuzz.test:8443"), QString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // such input ends here.
    const Json j = Json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    readEverything(j);
    // Answers wrap models in lists and envelopes: read one level down as well.
    if (j.is_structured()) {
        // Goes over array elements or object values. For {"data":{"list":[]}} the inner object is
        // read as a model, but the array inside it is not opened further.
        for (const Json &e : j) readEverything(e);
    }
    return 0;
}
