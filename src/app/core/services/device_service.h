#pragma once

#include <QCoroTask>
#include <QString>

namespace lirune {

// The identity this installation signs in under: a random id made once and
// kept in the preferences, and the computer's name.
class DeviceService {
public:
    static constexpr const char *kDeviceIdKey = "app_device_id";
    static QCoro::Task<QString> getDeviceId();
    static QCoro::Task<QString> getDeviceName();
    // Tests: forget the process-wide memos.
    static void resetMemosForTests();
};

} // namespace lirune
