/*
 * Keeps push handlers in two tables and runs them by frame type. Registration puts the same shared
 * handle in the per-type list, which dispatch walks, and in the id table, which lets a caller
 * remove it knowing only the id. Both removal paths must therefore touch both tables. Dispatch
 * runs each handler behind a guard that turns exceptions into log text.
 */
#include "core/services/api/ws_handler_registry.h"

#include "core/json/json.h"
#include "core/log/log.h"

#include <algorithm>
#include <exception>

namespace lirune {
namespace {

// Runs one handler; returns the error text when it threw.
std::optional<QString> runGuarded(const WSHandler &handler, const Json &frame) {
    // A null handle or an empty function counts as success; calling the latter would throw
    // std::bad_function_call.
    if (!handler || !*handler) return std::nullopt;
    try {
        (*handler)(frame);
        return std::nullopt;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void eraseFirst(std::vector<WSHandler> &list, const WSHandler &handler) {
    const auto it = std::find(list.begin(), list.end(), handler);
    if (it != list.end()) list.erase(it);
}

} // namespace

QString WSHandlerRegistry::registerHandler(const QString &type, WSHandler handler) {
    _handlers[type].push_back(handler);
    ++_handlerIdCounter;
    // The counter is shared by all types: registering "typing" and then "message_pinned" first
    // gives "typing_1" and "message_pinned_2".
    const QString id = type + QLatin1Char('_') + QString::number(_handlerIdCounter);
    _handlerIds.insert(id, {type, std::move(handler)});
    return id;
}

void WSHandlerRegistry::unregisterHandler(const QString &id) {
    const auto it = _handlerIds.find(id);
    if (it == _handlerIds.end()) return;
    // Copied out before the erase, which destroys the entry that the list lookup below still
    // needs.
    const auto [type, handler] = it.value();
    _handlerIds.erase(it);
    const auto list = _handlers.find(type);
    if (list != _handlers.end()) eraseFirst(list.value(), handler);
}

void WSHandlerRegistry::removeSpecificHandler(const QString &type, const WSHandler &handler) {
    const auto list = _handlers.find(type);
    if (list != _handlers.end()) eraseFirst(list.value(), handler);
    for (auto it = _handlerIds.begin(); it != _handlerIds.end();) {
        if (it.value().first == type && it.value().second == handler) it = _handlerIds.erase(it);
        else ++it;
    }
}

void WSHandlerRegistry::dispatch(const QString &type, const Json &frame) {
    const auto list = _handlers.constFind(type);
    if (list == _handlers.cend()) return;
    const std::vector<WSHandler> handlers = list.value(); // changes apply from the next frame
    // The copied handles also keep a handler alive while it removes itself; one removed by an
    // earlier handler still runs for this frame.
    for (const WSHandler &h : handlers) {
        if (const auto error = runGuarded(h, frame)) {
            LOG_LINE("WS", QStringLiteral("Handler error for %1: %2").arg(type, *error));
        }
    }
}

void WSHandlerRegistry::dispatchReconnected() {
    const auto list = _handlers.constFind(QLatin1String(kReconnected));
    if (list == _handlers.cend()) return;
    const std::vector<WSHandler> handlers = list.value();
    LOG_LINE("WS", QStringLiteral("Dispatching reconnected to %1 handlers").arg(handlers.size()));
    for (const WSHandler &h : handlers) {
        if (const auto error = runGuarded(h, Json::object())) {
            LOG_LINE("WS", QStringLiteral("Reconnected handler error: ") + *error);
        }
    }
}

// The id counter keeps running, so an old id cannot match a later registration.
void WSHandlerRegistry::clear() {
    _handlers.clear();
    _handlerIds.clear();
}

int WSHandlerRegistry::handlerCount(const QString &type) const {
    const auto list = _handlers.constFind(type);
    return list == _handlers.cend() ? 0 : int(list.value().size());
}

} // namespace lirune
