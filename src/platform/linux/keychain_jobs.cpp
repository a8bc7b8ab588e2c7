#include "keychain_jobs.h"

#include <QCoreApplication>
#include <QThread>
#include <qt6keychain/keychain.h>

namespace lirune::linux_platform::keychain_jobs {

namespace {

QThread *keychainThreadInstance = nullptr;

void stopKeychainThread() {
    if (!keychainThreadInstance) return;
    keychainThreadInstance->quit();
    keychainThreadInstance->wait();
    // Objects QtKeychain keeps on the thread stay until the process ends.
    keychainThreadInstance = nullptr;
}

QThread *keychainThread() {
    if (!keychainThreadInstance) {
        keychainThreadInstance = new QThread;
        keychainThreadInstance->setObjectName(QStringLiteral("keychain"));
        keychainThreadInstance->start();
        qAddPostRoutine(stopKeychainThread);
    }
    return keychainThreadInstance;
}

void startOnKeychainThread(QKeychain::Job *job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->moveToThread(keychainThread());
    QMetaObject::invokeMethod(job, [job] { job->start(); }, Qt::QueuedConnection);
}

} // namespace

SharedFuture<bool> run(QKeychain::Job *job) {
    Completer<bool> done;
    SharedFuture<bool> future = done.future();
    // Lives on the calling thread: the finish is delivered there.
    auto *receiver = new QObject;
    QObject::connect(
        job, &QKeychain::Job::finished, receiver,
        [receiver, done](QKeychain::Job *) mutable {
            receiver->deleteLater();
            done.complete(true);
        },
        Qt::QueuedConnection);
    startOnKeychainThread(job);
    return future;
}

void dispose(QKeychain::Job *job) {
    // On the keychain thread, after QtKeychain has let go of it.
    if (job) job->deleteLater();
}

void warmUp(const QString &service) {
    static bool started = false;
    if (started) return;
    started = true;
    auto *probe = new QKeychain::ReadPasswordJob(service);
    probe->setKey(QStringLiteral("keychain-warm-up"));
    QObject::connect(probe, &QKeychain::Job::finished, probe, &QObject::deleteLater);
    startOnKeychainThread(probe);
}

} // namespace lirune::linux_platform::keychain_jobs
