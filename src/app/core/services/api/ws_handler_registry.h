#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <utility>
#include <vector>

namespace lirune {

using Json = nlohmann::ordered_json;

// What a push handler does with a frame: it receives the whole decoded frame
// (a JSON object, not only its "data"); its result is ignored.
using WSHandlerFn = std::function<void(const Json &frame)>;

// A handler as the registry holds it. Its identity is the handle itself: a
// registrant that wants to remove its handler by value keeps the WSHandler it
// registered and passes that same handle back. A second handle made from a
// function with the same body is another handler.
//
//   _onNewMessage = makeWSHandler([this](const Json &f) { ... });
//   ws.registerHandler("new_message", _onNewMessage);
//   ...
//   ws.removeSpecificHandler("new_message", _onNewMessage);
using WSHandler = std::shared_ptr<const WSHandlerFn>;

inline WSHandler makeWSHandler(WSHandlerFn fn) { return std::make_shared<const WSHandlerFn>(std::move(fn)); }

// Push handlers by frame type. Every handler of a type receives every frame
// of that type, in registration order. Dispatch walks a copy of the list, so
// handlers added or removed by a handler take effect from the next frame, and
// a handler that throws is logged while the others still run.
class WSHandlerRegistry {
public:
    // Appends the handler to the type's list and returns its id: the type, "_"
    // and the number of this registration among all registrations of this
    // registry (from 1). The same handler may be registered twice; it is then
    // called twice per frame.
    QString registerHandler(const QString &type, WSHandler handler);
    // Removes the registration with this id; an unknown id does nothing.
    void unregisterHandler(const QString &id);
    // Removes the first occurrence of this very handler from the type's list
    // and forgets every id that names the type and this handler.
    void removeSpecificHandler(const QString &type, const WSHandler &handler);

    // Calls the type's handlers with the frame (nothing when it has none).
    void dispatch(const QString &type, const Json &frame);
    // Calls the "reconnected" handlers, each with a new empty object.
    void dispatchReconnected();

    void clear();
    int handlerCount(const QString &type) const;

    static constexpr const char *kReconnected = "reconnected";

private:
    QHash<QString, std::vector<WSHandler>> _handlers;
    QHash<QString, std::pair<QString, WSHandler>> _handlerIds;
    qint64 _handlerIdCounter = 0;
};

} // namespace lirune
