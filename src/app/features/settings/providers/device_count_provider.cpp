#include "features/settings/providers/device_count_provider.h"

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/services/session/session_scoped.h"

#include <exception>

namespace lirune {

int countOtherDevices(const ApiResponse<Json> &answer) {
    if (answer.code != 0 || !answer.data || answer.data->is_null()) return 0;
    const Json &data = *answer.data;
    if (!data.is_object()) return 0;
    const auto list = data.find("devices");
    if (list == data.end() || !list->is_array()) return 0;
    int others = 0;
    for (const Json &entry : *list) {
        const bool current = entry.is_object() && entry.contains("is_current") && entry["is_current"].is_boolean() &&
                             entry["is_current"].get<bool>();
        if (!current) ++others;
    }
    return others;
}

namespace {

QCoro::Task<int> fetchDeviceCount(std::shared_ptr<ApiClient> api) {
    try {
        const ApiResponse<Json> answer = co_await api->get(QStringLiteral("/user/devices"));
        co_return countOtherDevices(answer);
    } catch (const std::exception &e) {
        LOG_LINE("Settings", QStringLiteral("Get device count error: ") + QString::fromUtf8(e.what()));
        co_return 0;
    }
}

} // namespace

const Provider<DeviceCountValue> deviceCountProvider{"deviceCountProvider", [](AppContainer &c) {
                                                         auto api = c.read(apiClientProvider);
                                                         return std::make_shared<DeviceCountValue>(
                                                             [api] { return fetchDeviceCount(api); });
                                                     }};
const session::AccountChange deviceCountOfAccount{session::invalidating(deviceCountProvider)};


} // namespace lirune
