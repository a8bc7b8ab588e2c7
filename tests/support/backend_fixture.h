#pragma once

// A running test backend for integration tests, with the client configured
// to reach it (host and CA) and a fresh keychain fake.
#include "core/services/api/api_config.h"
#include "fake_platform.h"
#include "server/test_server.h"

#include <QtTest>
#include <memory>

namespace lirune::test {

struct BackendFixture {
    testserver::TestServer server;
    std::unique_ptr<FakePlatform> platform = std::make_unique<FakePlatform>();

    bool start() {
        if (!server.start()) {
            qWarning() << "test backend failed:" << server.errorString();
            return false;
        }
        ApiConfig::configure(server.host(), server.caFile());
        return true;
    }
};

} // namespace lirune::test
