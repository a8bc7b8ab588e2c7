#include "features/chat/widgets/group_edit/group_username_rules.h"
#include "test_main.h"

#include <QTest>

using namespace lirune;

class GroupUsernameRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { lirune::test::hookQtMessages(); }

    void filter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters digits underscore") << "Ab_09z" << "Ab_09z";
        QTest::newRow("blank and hyphen") << "my group-1" << "mygroup1";
        QTest::newRow("non-Latin letters") << "频道abc" << "abc";
        QTest::newRow("accented letters") << "café_x" << "caf_x";
        QTest::newRow("33rd character refused") << QString(33, QLatin1Char('a')) << QString(32, QLatin1Char('a'));
        QTest::newRow("full-width digits") << "ａ１b" << "b";
    }
    void filter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(GroupUsernameRules::filter(typed), kept);
    }

    // The immediate verdict, then (when it asks for one) the delayed one.
    void verdicts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("available");
        QTest::newRow("empty") << "" << "" << true;
        QTest::newRow("four characters") << "abcd" << "用户名至少需要 5 个字符" << false;
        QTest::newRow("reserved but short") << "test" << "用户名至少需要 5 个字符" << false;
        QTest::newRow("digit first") << "1abcd" << "用户名必须以字母开头" << false;
        QTest::newRow("underscore first") << "_abcd" << "用户名必须以字母开头" << false;
        QTest::newRow("admin") << "admin" << "此用户名已被占用" << false;
        QTest::newRow("ADMIN") << "ADMIN" << "此用户名已被占用" << false;
        QTest::newRow("Official") << "Official" << "此用户名已被占用" << false;
        QTest::newRow("sYsTeM") << "sYsTeM" << "此用户名已被占用" << false;
        QTest::newRow("admin1 is free") << "admin1" << "" << true;
        QTest::newRow("free") << "hikers_2026" << "" << true;
    }
    void verdicts() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(bool, available);
        GroupUsernameRules::Verdict v = GroupUsernameRules::immediate(text);
        if (v.needsCheck) {
            QVERIFY(!v.error);
            v = GroupUsernameRules::delayed(text);
        }
        QCOMPARE(v.error.value_or(QString()), error);
        QCOMPARE(v.available, available);
        QVERIFY(!v.needsCheck);
    }
};

LIRUNE_TEST_MAIN(GroupUsernameRulesTest)
#include "group_username_rules_test.moc"
