#include "core/config/config_file.h"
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
