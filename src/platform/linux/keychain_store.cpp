#include "keychain_store.h"

#include "keychain_jobs.h"

#include <qt6keychain/keychain.h>

namespace lirune::linux_platform {

namespace {
template <typename JobT>
struct KeychainJobDisposer {
    void operator()(JobT *job) const { keychain_jobs::dispose(job); }
};
template <typename JobT>
using KeychainJobPtr = std::unique_ptr<JobT, KeychainJobDisposer<JobT>>;
} // namespace

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) { keychain_jobs::warmUp(_service); }

QCoro::Task<platform::SecureReadResult> KeychainStore::read(QString key) {
    KeychainJobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_service));
    job->setKey(key);
    co_await keychain_jobs::run(job.get());
    platform::SecureReadResult r;
    if (job->error() == QKeychain::NoError) {
        r.ok = true;
        r.value = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        r.ok = true;
    } else {
        r.error = job->errorString();
    }
    co_return r;
}

QCoro::Task<platform::SecureWriteResult> KeychainStore::write(QString key, QString value) {
    KeychainJobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(_service));
    job->setKey(key);
    job->setTextData(value);
    co_await keychain_jobs::run(job.get());
    platform::SecureWriteResult r;
    r.ok = job->error() == QKeychain::NoError;
    if (!r.ok) r.error = job->errorString();
    co_return r;
}

QCoro::Task<platform::SecureWriteResult> KeychainStore::remove(QString key) {
    KeychainJobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_service));
    job->setKey(key);
    co_await keychain_jobs::run(job.get());
    platform::SecureWriteResult r;
    r.ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!r.ok) r.error = job->errorString();
    co_return r;
}

} // namespace lirune::linux_platform
