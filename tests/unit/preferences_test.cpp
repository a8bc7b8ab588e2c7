#include "core/config/config_file.h"
#include "core/json/json.h"
#include "core/services/storage/preferences.h"
#include "test_main.h"

#include <QFile>

using namespace lirune;

class PreferencesTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    QString path(const char *name) const { return _dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void valuesSurviveReopen() {
        const QString file = path("round.json");
        {
            Preferences p(file);
            p.setBool(QStringLiteral("b"), true);
            p.setInt(QStringLiteral("i"), -9007199254740993LL);
            p.setDouble(QStringLiteral("d"), 0.1);
            p.setString(QStringLiteral("s"), QStringLiteral("简体 \"quoted\""));
            p.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
            p.setStringList(QStringLiteral("empty"), {});
        }
        Preferences p(file);
        QCOMPARE(p.getBool(QStringLiteral("b")), std::optional<bool>(true));
        QCOMPARE(p.getInt(QStringLiteral("i")), std::optional<qint64>(-9007199254740993LL));
        QCOMPARE(p.getDouble(QStringLiteral("d")), std::optional<double>(0.1));
        QCOMPARE(p.getString(QStringLiteral("s")), std::optional<QString>(QStringLiteral("简体 \"quoted\"")));
        QCOMPARE(p.getStringList(QStringLiteral("l")),
                 std::optional<QStringList>(QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
        QCOMPARE(p.getStringList(QStringLiteral("empty")), std::optional<QStringList>(QStringList{}));
    }

    // Kinds are kept apart: an int is not a double, a text is not a list.
    void wrongKindReadsAsAbsent_data() {
        QTest::addColumn<int>("stored");
        QTest::newRow("int read as others") << 0;
        QTest::newRow("text read as others") << 1;
    }
    void wrongKindReadsAsAbsent() {
        QFETCH(int, stored);
        Preferences p(path("kinds.json"));
        const QString key = QStringLiteral("k");
        if (stored == 0) p.setInt(key, 5);
        else p.setString(key, QStringLiteral("5"));
        test::clearLog();
        QCOMPARE(p.getDouble(key), std::nullopt);
        QCOMPARE(p.getBool(key), std::nullopt);
        QCOMPARE(p.getStringList(key), std::nullopt);
        if (stored == 0) QCOMPARE(p.getString(key), std::nullopt);
        else QCOMPARE(p.getInt(key), std::nullopt);
        QVERIFY(test::logContains(QStringLiteral("[Prefs] Key k holds")));
        QVERIFY(p.containsKey(key));
    }

    void removeAndClear() {
        const QString file = path("rm.json");
        {
            Preferences p(file);
            p.setInt(QStringLiteral("a"), 1);
            p.setInt(QStringLiteral("b"), 2);
            p.remove(QStringLiteral("a"));
        }
        {
            Preferences p(file);
            QVERIFY(!p.containsKey(QStringLiteral("a")));
            QCOMPARE(p.getInt(QStringLiteral("b")), std::optional<qint64>(2));
            p.clear();
        }
        Preferences p(file);
        QVERIFY(p.keys().isEmpty());
    }

    void writesAreAtomicAndPrivate() {
        const QString file = path("atomic.json");
        Preferences p(file);
        p.setString(QStringLiteral("x"), QStringLiteral("y"));
        p.flush();
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // No temporary files left beside it.
        QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral("atomic.json*")}, QDir::Files | QDir::Hidden).size(), 1);
    }

    void unreadableFileStartsEmpty() {
        const QString file = path("broken.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        Preferences p(file);
        QVERIFY(p.keys().isEmpty());
        p.setInt(QStringLiteral("k"), 1);
        p.flush();
        QCOMPARE(Preferences(file).getInt(QStringLiteral("k")), std::optional<qint64>(1));
    }

    // The device's keys are shared; an account's keys (listed or not) are
    // each account's own, and nobody's while signed out.
    void accountKeysAreKeptApart_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("shared");
        QTest::newRow("theme") << "theme_mode" << true;
        QTest::newRow("window width") << "window_width" << true;
        QTest::newRow("device id") << "app_device_id" << true;
        QTest::newRow("offline queue") << "offline_message_queue" << true;
        QTest::newRow("privacy choice") << "privacy_phone" << false;
        QTest::newRow("passcode verifier") << "app_lock_passcode_hash" << false;
        QTest::newRow("red packet status") << "rp_status_7_x" << false;
        QTest::newRow("a key nobody listed") << "some_new_setting" << false;
    }
    void accountKeysAreKeptApart() {
        QFETCH(QString, key);
        QFETCH(bool, shared);
        const QString file = path("apart.json");
        QFile::remove(file);
        {
            Preferences p(file);
            p.setAccount(QStringLiteral("uuid-a"));
            p.setString(key, QStringLiteral("A"));
            p.setAccount(QStringLiteral("uuid-b"));
            QCOMPARE(p.getString(key), shared ? std::optional<QString>(QStringLiteral("A")) : std::nullopt);
            QCOMPARE(p.keys().contains(key), shared);
            if (!shared) p.setString(key, QStringLiteral("B"));
            p.setAccount(QString());
            QCOMPARE(p.containsKey(key), shared);
            p.setAccount(QStringLiteral("uuid-a"));
        }
        Preferences p(file); // the account and its values hold across a restart
        QCOMPARE(p.account(), QStringLiteral("uuid-a"));
        QCOMPARE(p.getString(key), std::optional<QString>(QStringLiteral("A")));
        QVERIFY(p.keys().contains(key));
        p.setAccount(QStringLiteral("uuid-b"));
        QCOMPARE(p.getString(key), std::optional<QString>(shared ? QStringLiteral("A") : QStringLiteral("B")));
    }

    // Earlier versions kept an account's values under the plain key: they
    // go to the account that owned the data, or nowhere when nobody did; a
    // value that account already has wins.
    void valuesOfEarlierVersions_data() {
        QTest::addColumn<QString>("owner"); // empty: none recorded
        QTest::addColumn<bool>("alreadyMoved");
        QTest::addColumn<QString>("expected"); // empty: absent
        QTest::newRow("owner known") << "uuid-a" << false << "old";
        QTest::newRow("no owner") << "" << false << "";
        QTest::newRow("account has its own") << "uuid-a" << true << "new";
    }
    void valuesOfEarlierVersions() {
        QFETCH(QString, owner);
        QFETCH(bool, alreadyMoved);
        QFETCH(QString, expected);
        const QString file = path("earlier.json");
        Json doc = Json::object();
        doc["theme_mode"] = Json{{"text", "dark"}};
        doc["two_step_password_hash"] = Json{{"text", "old"}};
        doc["chat_bg_color"] = Json{{"int", 42}};
        if (!owner.isEmpty()) doc["cache_owner_uuid"] = Json{{"text", owner.toStdString()}};
        if (alreadyMoved) doc["account/uuid-a/two_step_password_hash"] = Json{{"text", "new"}};
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray::fromStdString(doc.dump()));
        }
        {
            Preferences p(file);
            p.flush();
        }
        Preferences p(file);
        QCOMPARE(p.getString(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("dark")));
        p.setAccount(QStringLiteral("uuid-a"));
        const std::optional<QString> hash = p.getString(QStringLiteral("two_step_password_hash"));
        QCOMPARE(hash, expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
        QCOMPARE(p.getInt(QStringLiteral("chat_bg_color")).has_value(), !owner.isEmpty());
        // Nothing of an account stays where every account would read it.
        p.setAccount(QStringLiteral("uuid-b"));
        QVERIFY(!p.containsKey(QStringLiteral("two_step_password_hash")));
        QVERIFY(!p.containsKey(QStringLiteral("chat_bg_color")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Json stored = Json::parse(f.readAll().toStdString());
        QVERIFY(!stored.contains("two_step_password_hash"));
        QVERIFY(!stored.contains("chat_bg_color"));
    }

    // A deleted account takes the device's values with it, not the other
    // accounts' on this device.
    void deletedAccountLeavesOtherAccounts() {
        const QString file = path("deleted.json");
        QFile::remove(file);
        {
            Preferences p(file);
            p.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
            p.setString(QStringLiteral("privacy_phone"), QStringLiteral("signed out"));
            for (const char *who : {"uuid-a", "uuid-b"}) {
                p.setAccount(QString::fromLatin1(who));
                p.setString(QStringLiteral("privacy_phone"), QString::fromLatin1(who));
                p.setBool(QStringLiteral("privacy_two_step"), true);
            }
            p.setAccount(QStringLiteral("uuid-a"));
            p.clearForDeletedAccount(QStringLiteral("uuid-a"));
            QCOMPARE(p.account(), QString());
        }
        Preferences p(file);
        QVERIFY(!p.containsKey(QStringLiteral("theme_mode")));
        QVERIFY(!p.containsKey(QStringLiteral("privacy_phone")));
        p.setAccount(QStringLiteral("uuid-a"));
        QVERIFY(p.keys() == QStringList{QStringLiteral("cache_owner_uuid")});
        p.setAccount(QStringLiteral("uuid-b"));
        QCOMPARE(p.getString(QStringLiteral("privacy_phone")), std::optional<QString>(QStringLiteral("uuid-b")));
        QCOMPARE(p.getBool(QStringLiteral("privacy_two_step")), std::optional<bool>(true));
    }

    void configFile_data() {
        QTest::addColumn<QString>("content"); // empty = no file
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("share"); // the short-link host of shared channels
        QTest::newRow("no file") << QString() << "127.0.0.1:8443" << "" << "";
        QTest::newRow("both keys") << R"({"api_host":"chat.example:9443","api_ca_file":"/etc/ca.pem"})"
                                   << "chat.example:9443" << "/etc/ca.pem" << "";
        QTest::newRow("host only") << R"({"api_host":"h"})" << "h" << "" << "";
        QTest::newRow("not json") << "nope" << "127.0.0.1:8443" << "" << "";
        QTest::newRow("host with scheme ignored") << R"({"api_host":"https://h/x"})" << "127.0.0.1:8443" << "" << "";
        QTest::newRow("host with credentials ignored") << R"({"api_host":"a@h"})" << "127.0.0.1:8443" << "" << "";
        QTest::newRow("share host") << R"({"share_link_host":" l.example "})" << "127.0.0.1:8443" << "" << "l.example";
        QTest::newRow("share host with scheme ignored") << R"({"share_link_host":"https://l.example"})" << "127.0.0.1:8443"
                                                        << "" << "";
        QTest::newRow("wrong kind ignored") << R"({"api_host":5})" << "127.0.0.1:8443" << "" << "";
    }
    void configFile() {
        QFETCH(QString, content);
        QFETCH(QString, host);
        QFETCH(QString, ca);
        QFETCH(QString, share);
        const QString file = path("config.json");
        QFile::remove(file);
        if (!content.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        const ConfigFile cfg = ConfigFile::load(file);
        QCOMPARE(cfg.apiHost, host);
        QCOMPARE(cfg.apiCaFile, ca);
        QCOMPARE(cfg.shareLinkHost, share);
    }
};

LIRUNE_TEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
