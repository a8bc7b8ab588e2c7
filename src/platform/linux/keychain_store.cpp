#include "keychain_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace lirune::linux_platform {

namespace {
template <typename JobT>
QCoro::Task<void> runJob(JobT *job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}
} // namespace

KeychainStore::KeychainStore(QString service) : _service(std::move(service)) {}

QCoro::Task<platform::SecureReadResult> KeychainStore::read(QString key) {
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_service));
    job->setKey(key);
    co_await runJob(job.get());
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
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(_service));
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    platform::SecureWriteResult r;
    r.ok = job->error() == QKeychain::NoError;
    if (!r.ok) r.error = job->errorString();
    co_return r;
}

QCoro::Task<platform::SecureWriteResult> KeychainStore::remove(QString key) {
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_service));
    job->setKey(key);
    co_await runJob(job.get());
    platform::SecureWriteResult r;
    r.ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!r.ok) r.error = job->errorString();
    co_return r;
}

} // namespace lirune::linux_platform
