// The rules of the profile editing page (user-name characters, phone text,
// the availability check and when a save may go), the personalization
// page's reading of the style string, and the blocked-user entries.
#include "core/json/json_reader.h"
#include "features/settings/models/blocked_user.h"
#include "features/settings/utils/profile_edit_rules.h"
#include "features/settings/utils/user_style_string.h"
#include "shared/widgets/avatar_palette.h"

#include "test_main.h"

#include <QTest>

using namespace lirune;
using profile_edit::UsernameCheck;

namespace {

constexpr int kNone = 1000;

// One step of a user-name editing session, written as text so that the
// sequences read as tables: "type:<name>", "due:<name>" (the debounce ran
// out), "ok:<asked>:<true|false>[:<message>]" (accepted answer),
// "refused:<asked>:<message>", "saved:<name>".
void runSteps(UsernameCheck &check, const QStringList &steps, QString &field) {
    for (const QString &step : steps) {
        const QStringList p = step.split(QLatin1Char(':'));
        const QString kind = p.value(0);
        if (kind == QLatin1String("type")) {
            field = p.value(1);
            check.edited(field);
        } else if (kind == QLatin1String("due")) {
            check.due(p.value(1));
        } else if (kind == QLatin1String("ok")) {
            check.answered(p.value(1), field, true, p.value(2) == QLatin1String("true"),
                           p.size() > 3 ? std::optional<QString>(p.value(3)) : std::nullopt);
        } else if (kind == QLatin1String("refused")) {
            check.answered(p.value(1), field, false, false, p.value(2));
        } else if (kind == QLatin1String("saved")) {
            check.saved(p.value(1));
        }
    }
}

} // namespace

class ProfileEditRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usernameCharacters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters digits underscore") << "Ab_09z" << "Ab_09z";
        QTest::newRow("hyphen, full stop, blank dropped") << "a-b.c d" << "abcd";
        QTest::newRow("leading blank dropped") << " alice" << "alice";
        QTest::newRow("other scripts dropped") << QStringLiteral("爱丽丝alice") << "alice";
        QTest::newRow("fullwidth letters dropped") << QStringLiteral("ａｂc") << "c";
        QTest::newRow("paste cut to 20") << "abcdefghij_klmnopqrstuvwxyz" << "abcdefghij_klmnopqrs";
        QTest::newRow("cut after dropping") << "a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v" << "abcdefghijklmnopqrst";
        QTest::newRow("exactly 20") << "abcdefghijabcdefghij" << "abcdefghijabcdefghij";
        QTest::newRow("nothing allowed") << "@#!" << "";
    }
    void usernameCharacters() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(profile_edit::filterUsername(typed), kept);
    }

    void phoneText_data() {
        QTest::addColumn<std::optional<QString>>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("未绑定手机");
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("未绑定手机");
        QTest::newRow("10 characters as is") << std::optional<QString>("1380013800") << "1380013800";
        QTest::newRow("11 characters masked") << std::optional<QString>("13800138000") << "+86 138****8000";
        QTest::newRow("13 characters masked") << std::optional<QString>("8613800138000") << "+86 861****8000";
    }
    void phoneText() {
        QFETCH(std::optional<QString>, phone);
        QFETCH(QString, shown);
        QCOMPARE(profile_edit::formatPhone(phone, QStringLiteral("未绑定手机")), shown);
    }

    // Sessions on a user stored as "alice": what the mark shows and what a
    // save does at the end.
    void usernameCheck_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<int>("available"); // -1 undecided, 0 no, 1 yes
        QTest::addColumn<int>("save");      // UsernameCheck::SaveStep
        QTest::addColumn<QString>("refusal");
        using S = UsernameCheck::SaveStep;
        QTest::newRow("untouched") << QStringList{} << false << -1 << int(S::save) << "请先验证用户名";
        QTest::newRow("typed back to the stored name")
            << QStringList{"type:alic", "type:alice"} << false << -1 << int(S::save) << "请先验证用户名";
        QTest::newRow("save inside the debounce is refused")
            << QStringList{"type:alice_2"} << true << -1 << int(S::refuse) << "请先验证用户名";
        QTest::newRow("asked, not answered yet")
            << QStringList{"type:alice_2", "due:alice_2"} << true << -1 << int(S::refuse) << "请先验证用户名";
        QTest::newRow("available asks to confirm")
            << QStringList{"type:alice_2", "due:alice_2", "ok:alice_2:true"} << false << 1 << int(S::confirm) << "请先验证用户名";
        QTest::newRow("taken keeps the server's message")
            << QStringList{"type:brian", "due:brian", "ok:brian:false:该用户名已被使用"} << false << 0 << int(S::refuse)
            << "该用户名已被使用";
        QTest::newRow("refused request counts as not available")
            << QStringList{"type:alice_2", "due:alice_2", "refused:alice_2:网络错误"} << false << 0 << int(S::refuse)
            << "网络错误";
        QTest::newRow("next keystroke keeps the old message until checked")
            << QStringList{"type:brian", "ok:brian:false:该用户名已被使用", "type:brian_x"} << true << -1
            << int(S::refuse) << "该用户名已被使用";
        QTest::newRow("answer for an older text is dropped")
            << QStringList{"type:brian", "due:brian", "type:brian_x", "ok:brian:false:该用户名已被使用"} << true << -1
            << int(S::refuse) << "请先验证用户名";
        QTest::newRow("older answer after the newer one changes nothing")
            << QStringList{"type:brian", "type:brian_x", "ok:brian_x:true", "ok:brian:false:taken"} << false << 1
            << int(S::confirm) << "请先验证用户名";
        QTest::newRow("cleared field is not asked about and saves")
            << QStringList{"type:al", "type:", "due:"} << false << -1 << int(S::save) << "请先验证用户名";
        QTest::newRow("after a save the new name is the stored one")
            << QStringList{"type:alice_2", "ok:alice_2:true", "saved:alice_2"} << false << -1 << int(S::save)
            << "请先验证用户名";
    }
    void usernameCheck() {
        QFETCH(QStringList, steps);
        QFETCH(bool, checking);
        QFETCH(int, available);
        QFETCH(int, save);
        QFETCH(QString, refusal);
        UsernameCheck check(QStringLiteral("alice"));
        QString field = QStringLiteral("alice");
        runSteps(check, steps, field);
        QCOMPARE(check.checking(), checking);
        QCOMPARE(check.available(), available < 0 ? std::optional<bool>() : std::optional<bool>(available == 1));
        QCOMPARE(int(check.saveStep(field)), save);
        QCOMPARE(check.refusalText(), refusal);
    }

    void checkAnswer_data() {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("envelopeMessage");
        QTest::addColumn<QByteArray>("data"); // JSON, empty: none
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("message"); // "<none>": no message
        QTest::newRow("free") << qint64(0) << "ok" << QByteArray(R"({"available":true})") << true << true << "<none>";
        QTest::newRow("taken with message") << qint64(0) << "ok" << QByteArray(R"({"available":false,"message":"已被使用"})")
                                            << true << false << "已被使用";
        QTest::newRow("available as text is not true") << qint64(0) << "ok" << QByteArray(R"({"available":"true"})")
                                                       << true << false << "<none>";
        QTest::newRow("no data") << qint64(0) << "ok" << QByteArray() << false << false << "ok";
        QTest::newRow("null data") << qint64(0) << "ok" << QByteArray("null") << false << false << "ok";
        QTest::newRow("refused") << qint64(400) << "用户名无效" << QByteArray(R"({"available":true})") << false << false
                                 << "用户名无效";
        QTest::newRow("transport failure") << qint64(-1) << "网络连接失败" << QByteArray() << false << false << "网络连接失败";
    }
    void checkAnswer() {
        QFETCH(qint64, code);
        QFETCH(QString, envelopeMessage);
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);
        QFETCH(bool, available);
        QFETCH(QString, message);
        ApiResponse<Json> r(code, envelopeMessage,
                            data.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(data.toStdString())));
        const profile_edit::UsernameCheckAnswer a = profile_edit::readUsernameCheckAnswer(r);
        QCOMPARE(a.accepted, accepted);
        QCOMPARE(a.available, available);
        QCOMPARE(a.message, message == QLatin1String("<none>") ? std::optional<QString>() : std::optional<QString>(message));
    }

    // The page walks every token (the last wins); the views take the first.
    void stylePicks_data() {
        QTest::addColumn<std::optional<QString>>("style");
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("nameColor");
        QTest::addColumn<int>("viewBackground"); // kNone: no index
        QTest::addColumn<int>("viewName");       // kNone: no index
        QTest::newRow("both") << std::optional<QString>("bg:3,name:10") << 3 << 10 << 3 << 10;
        QTest::newRow("name only") << std::optional<QString>("name:5") << 0 << 5 << kNone << 5;
        QTest::newRow("missing") << std::optional<QString>() << 0 << 0 << kNone << kNone;
        QTest::newRow("empty") << std::optional<QString>(QString()) << 0 << 0 << kNone << kNone;
        QTest::newRow("clamped") << std::optional<QString>("bg:12,name:-1") << 7 << 0 << 12 << -1;
        QTest::newRow("unparsable background") << std::optional<QString>("bg:x,name:4") << 0 << 4 << kNone << 4;
        QTest::newRow("repeated background") << std::optional<QString>("bg:1,bg:6") << 6 << 0 << 1 << kNone;
        QTest::newRow("blank before a prefix") << std::optional<QString>("bg:2, name:2") << 2 << 0 << 2 << kNone;
        QTest::newRow("order free") << std::optional<QString>("name:11,bg:7") << 7 << 11 << 7 << 11;
    }
    void stylePicks() {
        QFETCH(std::optional<QString>, style);
        QFETCH(int, background);
        QFETCH(int, nameColor);
        QFETCH(int, viewBackground);
        QFETCH(int, viewName);
        const user_style::Picks picks = user_style::readPicks(style);
        QCOMPARE(picks.background, background);
        QCOMPARE(picks.nameColor, nameColor);
        const QString s = style.value_or(QString());
        QCOMPARE(AvatarPalette::bgIndex(s), viewBackground == kNone ? std::optional<qint64>() : std::optional<qint64>(viewBackground));
        QCOMPARE(AvatarPalette::nameIndex(s), viewName == kNone ? std::optional<qint64>() : std::optional<qint64>(viewName));
        QCOMPARE(AvatarPalette::nameColor(s).has_value(), viewName != kNone);
        // Saving writes both tokens, whatever was read.
        const QString written = user_style::write(picks);
        QCOMPARE(written, QStringLiteral("bg:%1,name:%2").arg(background).arg(nameColor));
        QCOMPARE(user_style::readPicks(written), picks);
        QCOMPARE(AvatarPalette::bgIndex(written), std::optional<qint64>(background));
    }

    void blockedUserEntry_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("fails");
        QTest::newRow("full") << QByteArray(R"({"id":1,"user_id":"7","username":"brian","nickname":"布莱恩","avatar":"/a.png"})")
                              << "1" << "7" << QStringLiteral("布莱恩") << false;
        QTest::newRow("only blocked_user_id") << QByteArray(R"({"id":"b2","blocked_user_id":9,"username":"carol"})")
                                              << "b2" << "9" << "carol" << false;
        QTest::newRow("user_id wins") << QByteArray(R"({"user_id":3,"blocked_user_id":9})") << "" << "3" << "" << false;
        QTest::newRow("no nickname shows the user name") << QByteArray(R"({"user_id":3,"username":"dave"})") << ""
                                                         << "3" << "dave" << false;
        QTest::newRow("no ids") << QByteArray(R"({"username":"x"})") << "" << "" << "x" << false;
        QTest::newRow("username not text") << QByteArray(R"({"user_id":3,"username":5})") << "" << "" << "" << true;
        QTest::newRow("avatar not text") << QByteArray(R"({"user_id":3,"avatar":{}})") << "" << "" << "" << true;
    }
    void blockedUserEntry() {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, userId);
        QFETCH(QString, title);
        QFETCH(bool, fails);
        const Json j = Json::parse(json.toStdString());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, BlockedUser::fromJson(j));
            return;
        }
        const BlockedUser u = BlockedUser::fromJson(j);
        QCOMPARE(u.id, id);
        QCOMPARE(u.userId, userId);
        QCOMPARE(u.nickname, title);
    }
};

LIRUNE_TEST_MAIN(ProfileEditRulesTest)
#include "profile_edit_rules_test.moc"
