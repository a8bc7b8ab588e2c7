#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>
#include <optional>

namespace lirune::platform {

struct SecureReadResult {
    bool ok = false;              // false: the store refused or failed
    std::optional<QString> value; // nullopt when no entry exists
    QString error;
};

struct SecureWriteResult {
    bool ok = false;
    QString error;
};

// The system keychain. Values never leave it in the clear: implementations
// must not fall back to plain files.
class SecureStore : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "secure_store";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::Keychain; }

    virtual QCoro::Task<SecureReadResult> read(QString key) = 0;
    virtual QCoro::Task<SecureWriteResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<SecureWriteResult> remove(QString key) = 0;
};

} // namespace lirune::platform
