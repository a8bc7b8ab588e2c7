/*
 * Turns calls into Janus rooms through JanusAdmin. Opening a room or admitting a token takes
 * several independent requests, whose results are gathered by a Countdown into one done call.
 * _roomSecrets ties the operations together: a room enters it when its creation is confirmed and
 * leaves it when closing begins, and admit and expire edit a room only while it is listed there.
 */
#include "server/media_rooms.h"

#include "server/domain.h"
#include "server/janus_admin.h"

#include <QTimer>
#include <memory>

namespace lirune::testserver {
namespace {

// Calls done once, with true when every part of a step succeeded.
class Countdown {
public:
    // Copies of the returned function share one state, so each part can hold its own. For two
    // tokens and a room, parts is 3: the third call runs done, and with false if any of the three
    // failed. Each part must report exactly once; if one stays silent, done never runs.
    static std::function<void(bool)> of(int parts, MediaRooms::Done done) {
        auto state = std::make_shared<Countdown>();
        state->left = parts;
        state->done = std::move(done);
        return [state](bool ok) {
            state->ok = state->ok && ok;
            if (--state->left == 0) state->done(state->ok);
        };
    }
    int left = 0;
    bool ok = true;
    MediaRooms::Done done;
};

bool isSuccess(const std::optional<Json> &answer) { return answer && answer->value("janus", "") == "success"; }

} // namespace

// The admin connection takes its addresses from _config, which is declared first and so already
// filled, while the parameter has been moved from. As a child object it is deleted after this
// class's own members, and it drops waiting callbacks without running them, so none reaches the
// destroyed members.
MediaRooms::MediaRooms(MediaServerConfig config, QObject *parent)
    : QObject(parent), _config(std::move(config)), _admin(new JanusAdmin(_config.adminUrl, _config.secretsFile, this)) {}

MediaRooms::~MediaRooms() = default;

void MediaRooms::openRoom(const QString &room, const QStringList &tokens, Done done) {
    const QString secret = Store::randomHex(16);
    Json allowed = Json::array();
    for (const QString &t : tokens) allowed.push_back(utf8(t));
    // One part for each token and one for creating the room.
    auto step = Countdown::of(int(tokens.size()) + 1, std::move(done));
    for (const QString &t : tokens) addToken(room, t, step);
    // The create message carries the room admin key and is built before the request that might
    // open the socket, so the key is read here first. A failed read counts as the room's part, and
    // done still waits for the tokens' answers.
    if (!_admin->readSecrets()) {
        step(false);
        return;
    }
    _admin->videoRoom(Json{{"request", "create"},
                           {"admin_key", utf8(_admin->roomAdminKey())},
                           {"room", utf8(room)},
                           {"secret", utf8(secret)},
                           {"is_private", true},
                           {"publishers", 2},
                           {"audiocodec", "opus"},
                           {"videocodec", "vp8"},
                           {"notify_joining", true},
                           {"allowed", allowed}},
                      [this, room, secret, step](const std::optional<Json> &response) {
                          const bool ok = response && response->value("videoroom", "") == "created";
                          // Stored only after Janus confirms, since the other methods take an
                          // entry here to mean that the room exists.
                          if (ok) _roomSecrets.insert(room, secret);
                          else qWarning("media server: room %s was not created", qPrintable(room));
                          step(ok);
                      });
}

void MediaRooms::admit(const QString &room, const QString &token, Done done) {
    auto step = Countdown::of(2, std::move(done));
    addToken(room, token, step);
    if (!_roomSecrets.contains(room)) {
        // Reported as a failed part, so done runs with false once the token's own answer is in.
        step(false);
        return;
    }
    _admin->videoRoom(Json{{"request", "allowed"},
                           {"room", utf8(room)},
                           {"secret", utf8(_roomSecrets.value(room))},
                           {"action", "add"},
                           {"allowed", Json::array({utf8(token)})}},
                      [step](const std::optional<Json> &response) {
                          step(response && response->value("videoroom", "") == "success");
                      });
}

void MediaRooms::closeRoom(const QString &room) {
    // The entry is removed before the answer comes, so a repeated close sends nothing and a later
    // admit fails at once.
    const QString secret = _roomSecrets.take(room);
    if (secret.isEmpty()) return;
    _admin->videoRoom(Json{{"request", "destroy"}, {"room", utf8(room)}, {"secret", utf8(secret)}},
                      [room](const std::optional<Json> &response) {
                          if (!response || response->value("videoroom", "") != "destroyed")
                              qWarning("media server: room %s was not destroyed", qPrintable(room));
                      });
}

void MediaRooms::addToken(const QString &room, const QString &token, Done done) {
    _admin->request(Json{{"janus", "add_token"}, {"token", utf8(token)}, {"plugins", Json::array({"janus.plugin.videoroom"})}},
                    [this, room, token, done = std::move(done)](const std::optional<Json> &answer) {
                        const bool ok = isSuccess(answer);
                        if (ok) {
                            // The lifetime starts when the registration is confirmed. With this
                            // object as context, the timer does not fire after it is gone.
                            QTimer::singleShot(std::chrono::seconds(_config.tokenTtlSeconds), this,
                                               [this, room, token] { expire(room, token); });
                        } else {
                            qWarning("media server: a token of room %s was not registered", qPrintable(room));
                        }
                        done(ok);
                    });
}

void MediaRooms::expire(const QString &room, const QString &token) {
    // Sent even when the room is closed, because the registration belongs to the whole media
    // server and would outlive the room.
    _admin->request(Json{{"janus", "remove_token"}, {"token", utf8(token)}}, [](const std::optional<Json> &) {});
    if (!_roomSecrets.contains(room)) return; // the call ended: its room is gone
    _admin->videoRoom(Json{{"request", "allowed"},
                           {"room", utf8(room)},
                           {"secret", utf8(_roomSecrets.value(room))},
                           {"action", "remove"},
                           {"allowed", Json::array({utf8(token)})}},
                      [](const std::optional<Json> &) {});
}

} // namespace lirune::testserver
