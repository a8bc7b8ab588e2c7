#pragma once

#include "core/config/config_file.h"
#include "keychain_store.h"
#include "server/test_server.h"

#include <QCoroTask>
#include <QString>

namespace lirune::test {

// Points the Lirune executable at the test server (config.json).
inline bool pointAppAt(testserver::TestServer &server) {
    ConfigFile config;
    config.apiHost = server.host();
    config.apiCaFile = server.caFile();
    return config.save();
}

// A session in the executable's keychain (the session bus of
// scripts/test.sh), as a signed-in user leaves it; gone again with this.
struct StoredSession {
    linux_platform::KeychainStore keychain{QStringLiteral("Lirune")};

    // False without an unlocked keyring.
    bool storeToken(const QString &token) {
        return QCoro::waitFor(keychain.write(QStringLiteral("auth_token"), token)).ok;
    }
    bool storeUser(const QString &userUuid) {
        return QCoro::waitFor(keychain.write(QStringLiteral("user_id"), userUuid)).ok;
    }
    ~StoredSession() {
        QCoro::waitFor(keychain.remove(QStringLiteral("auth_token")));
        QCoro::waitFor(keychain.remove(QStringLiteral("user_id")));
    }
};

} // namespace lirune::test
