/*
 * Looks up header fields, builds responses and joins a late answer to the code that delivers it. A
 * handler either fills a response at once or returns one that carries a PendingAnswer. In the
 * second case send and onSent may come in either order: the shared object stores whichever half
 * arrives first, and the other half triggers the delivery.
 */
#include "server/http_message.h"

namespace lirune::testserver {

QByteArray headerValue(const HeaderList &headers, const QByteArray &name) {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

HttpResponse HttpResponse::json(int status, const QByteArray &body) {
    HttpResponse r;
    r.status = status;
    addHeader(r.headers, "Content-Type", "application/json; charset=utf-8");
    r.body = body;
    return r;
}

HttpResponse HttpResponse::later(std::shared_ptr<PendingAnswer> pending) {
    HttpResponse r;
    r.pending = std::move(pending);
    return r;
}

// The first answer wins. A second send returns at once, so the delivery never sees two responses.
void PendingAnswer::send(HttpResponse response) {
    if (_response) return;
    _response = std::move(response);
    // The member is emptied before the call, so whatever the callback captured is released after
    // this one delivery.
    if (_deliver) std::exchange(_deliver, {})(*_response);
}

void PendingAnswer::onSent(std::function<void(const HttpResponse &)> deliver) {
    if (_response) deliver(*_response);
    else _deliver = std::move(deliver);
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Codes missing from the table still get a phrase: 299 gives "OK", 418 gives "Error".
    default: return status < 400 ? "OK" : "Error";
    }
}

} // namespace lirune::testserver
