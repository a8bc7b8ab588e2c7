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

    ApiResponse() = default;
    ApiResponse(qint64 c, QString m, std::optional<T> d = std::nullopt)
        : code(c), message(std::move(m)), data(std::move(d)) {}

    bool isSuccess() const { return code == 0; }
};

} // namespace lirune
