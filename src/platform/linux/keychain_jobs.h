#pragma once

#include "core/async/shared_future.h"

#include <QString>

namespace QKeychain {
class Job;
}

namespace lirune::linux_platform {

// QtKeychain jobs run on a thread of their own: loading the Secret Service
// library, opening the session with the keyring and the D-Bus round trips
// never hold up the GUI thread. All jobs of the process go to that one
// thread, since QtKeychain queues them in a single executor that lives on the
// thread that used it first.
namespace keychain_jobs {

// Starts the job (taken over, plaintext fallback off) on the keychain thread.
// The future completes on the calling thread, whose event loop must run, once
// the job has finished; its result is then read from the job.
SharedFuture<bool> run(QKeychain::Job *job);

// Deletes a job handed to run() once it has finished.
void dispose(QKeychain::Job *job);

// Loads the keyring library and opens the session with the keyring ahead of
// the first request, by looking up an entry that never exists (so a locked
// keyring never asks to be unlocked for it). Once per process.
void warmUp(const QString &service);

} // namespace keychain_jobs
} // namespace lirune::linux_platform
