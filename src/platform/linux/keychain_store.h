#pragma once

#include "core/platform/secure_store.h"

namespace lirune::linux_platform {

// The keychain through QtKeychain (Secret Service over D-Bus), whose jobs run
// on a thread of their own (keychain_jobs.h). Its plaintext
// fallback stays off: when no keyring answers, writes fail and nothing is
// stored anywhere else.
class KeychainStore final : public platform::SecureStore {
public:
    explicit KeychainStore(QString service);
    QCoro::Task<platform::SecureReadResult> read(QString key) override;
    QCoro::Task<platform::SecureWriteResult> write(QString key, QString value) override;
    QCoro::Task<platform::SecureWriteResult> remove(QString key) override;

private:
    QString _service;
};

} // namespace lirune::linux_platform
