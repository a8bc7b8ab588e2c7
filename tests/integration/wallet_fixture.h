#pragma once

// Wallet tests against the test backend: alice, bob and carol with their own
// REST clients and wallet services, a private chat of alice and bob, a group
// of all three, and direct access to the backend's ledger.
#include "chat_service_fixture.h"
#include "json_read_check.h"
#include "features/wallet/services/wallet_service.h"
#include "server/backend.h"
#include "server/wallet_ledger.h"

namespace lirune::test {

struct WalletFixture {
    BackendFixture be;
    testserver::TestUser alice, bob, carol;
    QString privateChat; // alice and bob
    QString group;       // alice, bob and carol
    std::shared_ptr<ApiClient> aliceClient, bobClient, carolClient;
    std::shared_ptr<WalletService> alice_, bob_, carol_;

    static constexpr const char *kPayPassword = "012345";

    // A request still retrying holds its client; disposed, the clients end
    // what is in flight, so nothing is left running after the test.
    ~WalletFixture() {
        for (const auto &client : {aliceClient, bobClient, carolClient})
            if (client) client->dispose();
    }

    bool start() {
        if (!be.start()) return false;
        alice = be.server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("Alice"));
        bob = be.server.createUser(QStringLiteral("bobby"), QStringLiteral("secret123"), QStringLiteral("Bob"));
        carol = be.server.createUser(QStringLiteral("carol"), QStringLiteral("secret123"), QStringLiteral("Carol"));
        privateChat = be.server.createPrivateChat(alice.id, bob.id);
        group = be.server.createGroup(alice.id, {bob.id, carol.id}, QStringLiteral("Team"));
        aliceClient = clientOf(alice);
        bobClient = clientOf(bob);
        carolClient = clientOf(carol);
        alice_ = std::make_shared<WalletService>(aliceClient);
        bob_ = std::make_shared<WalletService>(bobClient);
        carol_ = std::make_shared<WalletService>(carolClient);
        return true;
    }

    std::shared_ptr<ApiClient> clientOf(const testserver::TestUser &u) {
        auto c = std::make_shared<ApiClient>();
        c->setToken(be.server.issueToken(u.id));
        return c;
    }

    testserver::WalletLedger &ledger() { return be.server.backend().wallet; }
    testserver::WalletAccount &account(const testserver::TestUser &u) {
        return ledger().account(u.id, be.server.store().nowUs());
    }
    // A balance and the fixture's pay password.
    void fund(const testserver::TestUser &u, qint64 cents) {
        account(u).balanceCents = cents;
        account(u).payPassword = QString::fromLatin1(kPayPassword);
    }
    qint64 balance(const testserver::TestUser &u) { return account(u).balanceCents; }

    QByteArray lastBody(const QString &path) const {
        const auto r = be.server.lastRequest(path);
        return r ? r->body : QByteArray("<no request>");
    }
    QStringList lastKeys(const QString &path) const {
        const auto r = be.server.lastRequest(path);
        return r ? r->bodyKeys() : QStringList{QStringLiteral("<no request>")};
    }
};

} // namespace lirune::test
