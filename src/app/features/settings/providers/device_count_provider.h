#pragma once

#include "core/async/async_value.h"
#include "core/di/app_container.h"
#include "core/json/json_fwd.h"

namespace lirune {

template <typename T>
struct ApiResponse;

// How many other devices the account is signed in on: GET /user/devices,
// every entry whose "is_current" is not true. Fetched on the first read and
// kept until a reader invalidates the provider; a refused or failed request
// counts 0.
using DeviceCountValue = AsyncValue<int>;
extern const Provider<DeviceCountValue> deviceCountProvider;

// The count an answer of GET /user/devices gives (0 unless code 0 with data).
int countOtherDevices(const ApiResponse<Json> &answer);

} // namespace lirune
