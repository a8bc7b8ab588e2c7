#pragma once

#include <QList>
#include <QString>

namespace lirune::testserver {

class TestServer;
struct TestUser;

// A small world to sign in to: a few users (password as given, or a random
// one per user when empty), contacts, a private chat with more history than
// one page, a group with a pin and a reaction, an official channel.
QList<TestUser> seedDemoWorld(TestServer &server, const QString &password);

} // namespace lirune::testserver
