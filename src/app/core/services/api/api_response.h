#pragma once

#include "core/json/json.h"

#include <QString>
#include <optional>

namespace lirune {

// The envelope of every REST answer. code 0 is success; otherwise the
// server's own code, an HTTP status, or -1 for a failure on the client side.
template <typename T = Json>
struct ApiResponse {
    qint64 code = -1;
    QString message;
    std::optional<T> data;
    // The HTTP status of the answer this came from; 0 when none arrived
    // (transport failures, time-outs, a released client).
    int httpStatus = 0;
    // The server's certificate was refused (the message says so in the
    // language of the moment; this says it to the code).
    bool badCertificate = false;
    // The body was the backend's own envelope: a JSON object with an integer
    // "code" and a text "message" (not a proxy's or a firewall's page).
    bool fromBackend = false;
    // The envelope carried a payload ("data" present and not null). A list
    // answer without one still hands over an empty list: code 0 with a list
    // is no proof that the server sent one.
    bool carriedData = false;

    ApiResponse() = default;
    ApiResponse(qint64 c, QString m, std::optional<T> d = std::nullopt)
        : code(c), message(std::move(m)), data(std::move(d)) {}

    bool isSuccess() const { return code == 0; }
};

} // namespace lirune
