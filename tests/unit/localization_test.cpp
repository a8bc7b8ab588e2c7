/*
 * Checks the built-in text table for its three languages, the lookup with its fallbacks, and the
 * switch of language at run time. The table tests walk every key and compare the languages with
 * each other, while quotedTexts holds chosen texts word for word. The later tests go through
 * AppContainer and languageProvider to a notifier, which takes its first language from Preferences
 * and writes a new choice back there. Preferences, the installed translators and the default
 * locale are shared by the whole process, so the stored language is removed before each test.
 */
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/localization_table.h"
#include "core/i18n/toolkit_translations.h"
#include "core/services/storage/preferences.h"
#include "test_main.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace lirune;
using namespace lirune::i18n;

namespace {
// Counts the language-change events a widget receives.
class LanguageWatcher final : public QWidget {
public:
    // Starts at zero for each watcher, so a test that creates its own reads only the events sent
    // to that widget.
    int changes = 0;

protected:
    // The event is still handed to QWidget after counting, so the widget's own handling of changes
    // stays as it would be without the counter.
    void changeEvent(QEvent *e) override {
        if (e->type() == QEvent::LanguageChange) ++changes;
        QWidget::changeEvent(e);
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared. A failed check returns from the
// current method at once, so later lines may rely on what earlier checks established.
class LocalizationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before every test and before every row of a table-driven one. Without
    // it, the "en" stored by one row would still be there for "nothing stored". It clears only the
    // stored code, not translators or the default locale.
    void init() {
        Preferences::instance().remove(QStringLiteral("app_language"));
    }

    // The 487 keys of the first table, "wallet" and "privacy_and_security"
    // for the settings home's wallet row and the privacy panel's title, and
    // 159 for the settings, devices, FAQ and moment publishing texts that
    // were fixed Chinese texts before, and 84 for those of search, contacts,
    // announcements, the signed-out pages, the shared widgets and the
    // remaining settings sheets, and 172 for the profile pages, member
    // administration, calls, the desktop empty views and the remaining small
    // pages, 266 for the conversation area's, 246 for the wallet, the
    // moment pages and the service errors, 17 for the emoji panel's
    // sections, the tray menu, a refused request id and the server's wallet
    // notice sentences, 7 for a group member's mute line, and 8 for the app
    // lock and the photo library's added folders.
    void everyLanguageHasTheSameKeys() {
        const auto &table = LocalizationTable::builtIn();
        // The order is part of the check, as the codes are compared as a list.
        QCOMPARE(table.codes(), QStringList({"zh_CN", "zh_TW", "en"}));
        const QStringList reference = table.keys(u"zh_CN");
        // A new key must be added to all three languages, and this number and the one below must
        // be raised with it.
        QCOMPARE(reference.size(), 1448);
        // The set drops repeated keys, so an equal size shows that no key is listed twice.
        QCOMPARE(QSet<QString>(reference.begin(), reference.end()).size(), 1448);
        // Lists are compared, not sets: a key put at another position in one language fails here
        // even when all keys are present.
        QCOMPARE(table.keys(u"zh_TW"), reference);
        QCOMPARE(table.keys(u"en"), reference);
        // Lower-case words joined by single underscores. "faq_q_register" passes; "Tab_me",
        // "tab__me" and a key with a digit such as "faq_q1" do not.
        const QRegularExpression keyForm(QStringLiteral("^[a-z]+(_[a-z]+)*$"));
        for (const QString &key : reference) QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(key));
    }

    void everyTextIsWrittenOut() {
        // Only the English count suffix is empty on purpose.
        const auto &table = LocalizationTable::builtIn();
        for (const QString &code : table.codes()) {
            for (const QString &key : table.keys(code)) {
                // find gives a pointer, which keeps a missing key (null) apart from a key with an
                // empty text. The check below stops the test before a null pointer could be read.
                const QString *text = table.find(code, key);
                QVERIFY(text);
                // The exception works both ways: the suffix must stay empty in English, so filling
                // it in fails too. Every other text is trimmed first, so one made only of blanks
                // counts as not written.
                if (code == QLatin1String("en") && key == QLatin1String("count_suffix")) QVERIFY(text->isEmpty());
                else QVERIFY2(!text->trimmed().isEmpty(), qPrintable(code + QLatin1Char('/') + key));
            }
        }
    }

    // An English text never falls back to Chinese characters.
    void englishTextsHaveNoChinese() {
        const auto &table = LocalizationTable::builtIn();
        for (const QString &key : table.keys(u"en")) {
            const QString text = *table.find(u"en", key);
            // Looks at the script of each character, so a single ideograph left in an English
            // sentence is enough to fail. The message gives the key and the whole text.
            for (const QChar c : text) QVERIFY2(c.script() != QChar::Script_Han, qPrintable(key + QLatin1String(": ") + text));
        }
    }

    // A formatted text has the same placeholders (%1, %2 ...) in every
    // language, and a date pattern none: a translation that drops one would
    // show the raw "%1" or lose the count.
    void placeholdersAreTheSameInEveryLanguage() {
        const auto &table = LocalizationTable::builtIn();
        const QRegularExpression placeholder(QStringLiteral("%\\d"));
        // Returns the placeholders sorted but with repeats kept. A translation may change the word
        // order, so "%2 of %1" equals "%1 / %2", but using %1 twice where the reference has it
        // once is a difference.
        const auto placeholders = [&](const QString &text) {
            QStringList out;
            for (auto it = placeholder.globalMatch(text); it.hasNext();) out << it.next().captured();
            out.sort();
            return out;
        };
        // Simplified Chinese is the reference for the two others. A placeholder added there must
        // be added to both translations as well.
        for (const QString &key : table.keys(u"zh_CN")) {
            const QStringList reference = placeholders(*table.find(u"zh_CN", key));
            for (const QString &code : {QStringLiteral("zh_TW"), QStringLiteral("en")})
                QVERIFY2(placeholders(*table.find(code, key)) == reference, qPrintable(code + QLatin1Char('/') + key));
        }
    }

    void twoSentenceTextsHoldABlankLine() {
        // These texts consist of two parts set apart by an empty line, and a translation must keep
        // both line breaks together; a single "\n" is not enough.
        for (const char *key : {"username_hint", "confirm_clear_cache", "confirm_delete_content"}) {
            for (auto lang : AppLanguage::values()) {
                const QString text = AppLocalizations(lang).get(QString::fromLatin1(key));
                QVERIFY2(text.contains(QStringLiteral("\n\n")), key);
            }
        }
    }

    void macFacilitiesUseTheirLinuxNames() {
        // No "⌘" or "Finder" anywhere; the desktop hint names Ctrl+N.
        const auto &table = LocalizationTable::builtIn();
        for (const QString &code : table.codes()) {
            for (const QString &key : table.keys(code)) {
                const QString text = *table.find(code, key);
                // 0x2318 is the code point of "⌘". Both searches are case-sensitive and cover all
                // languages, so a new text naming either one fails whatever its key is.
                QVERIFY2(!text.contains(QChar(0x2318)) && !text.contains(QLatin1String("Finder")), qPrintable(key));
            }
        }
        // The key names no file manager, so the wording itself is checked here for both Chinese
        // forms.
        QCOMPARE(AppLocalizations(AppLanguage::zhCN).get(u"show_in_folder"), QStringLiteral("在文件管理器中显示"));
        QCOMPARE(AppLocalizations(AppLanguage::zhTW).get(u"show_in_folder"), QStringLiteral("在檔案管理器中顯示"));
        QVERIFY(AppLocalizations(AppLanguage::en).get(u"press_to_start_chat").contains(QLatin1String("Ctrl+N")));
    }

    void quotedTexts_data() {
        // The row name repeats the key, so a failure names the text concerned. The key is given as
        // a plain C string, which Qt Test stores as a QString to fit the column.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("zhCN");
        QTest::addColumn<QString>("zhTW");
        QTest::addColumn<QString>("en");
        // The product name is the same in all languages and must not be translated.
        QTest::newRow("app_name") << "app_name" << QStringLiteral("Lirune") << QStringLiteral("Lirune") << QStringLiteral("Lirune");
        QTest::newRow("tab_chat") << "tab_chat" << QStringLiteral("聊天") << QStringLiteral("聊天") << QStringLiteral("Chats");
        QTest::newRow("tab_contacts") << "tab_contacts" << QStringLiteral("联系人") << QStringLiteral("聯絡人") << QStringLiteral("Contacts");
        QTest::newRow("tab_square") << "tab_square" << QStringLiteral("广场") << QStringLiteral("廣場") << QStringLiteral("Square");
        QTest::newRow("tab_me") << "tab_me" << QStringLiteral("我的") << QStringLiteral("我的") << QStringLiteral("Me");
        QTest::newRow("login") << "login" << QStringLiteral("登录") << QStringLiteral("登入") << QStringLiteral("Login");
        QTest::newRow("login_to_account") << "login_to_account" << QStringLiteral("登录您的账号") << QStringLiteral("登入您的帳號") << QStringLiteral("Login to your account");
        QTest::newRow("username_label") << "username_label" << QStringLiteral("用户名") << QStringLiteral("使用者名稱") << QStringLiteral("Username");
        QTest::newRow("password_label") << "password_label" << QStringLiteral("密码") << QStringLiteral("密碼") << QStringLiteral("Password");
        QTest::newRow("please_enter_username") << "please_enter_username" << QStringLiteral("请输入用户名") << QStringLiteral("請輸入使用者名稱") << QStringLiteral("Please enter username");
        QTest::newRow("please_enter_password") << "please_enter_password" << QStringLiteral("请输入密码") << QStringLiteral("請輸入密碼") << QStringLiteral("Please enter password");
        QTest::newRow("username_format_error") << "username_format_error" << QStringLiteral("用户名只能包含英文、数字和下划线") << QStringLiteral("使用者名稱只能包含英文、數字和底線") << QStringLiteral("Username can only contain letters, numbers and underscores");
        QTest::newRow("username_min_length") << "username_min_length" << QStringLiteral("用户名至少3位") << QStringLiteral("使用者名稱至少3位") << QStringLiteral("Username must be at least 3 characters");
        QTest::newRow("password_min_length") << "password_min_length" << QStringLiteral("密码至少6位") << QStringLiteral("密碼至少6位") << QStringLiteral("Password must be at least 6 characters");
        QTest::newRow("agree_terms_prefix") << "agree_terms_prefix" << QStringLiteral("我已阅读并同意") << QStringLiteral("我已閱讀並同意") << QStringLiteral("I have read and agree to");
        QTest::newRow("please_agree_terms") << "please_agree_terms" << QStringLiteral("请先阅读并同意用户协议和隐私政策") << QStringLiteral("請先閱讀並同意使用者協議和隱私政策") << QStringLiteral("Please read and agree to the Terms and Privacy Policy");
        QTest::newRow("no_account_yet") << "no_account_yet" << QStringLiteral("还没有账号？") << QStringLiteral("還沒有帳號？") << QStringLiteral("No account yet?");
        QTest::newRow("register_now") << "register_now" << QStringLiteral("立即注册") << QStringLiteral("立即註冊") << QStringLiteral("Register Now");
        QTest::newRow("language") << "language" << QStringLiteral("语言") << QStringLiteral("語言") << QStringLiteral("Language");
        QTest::newRow("dark_mode") << "dark_mode" << QStringLiteral("深色模式") << QStringLiteral("深色模式") << QStringLiteral("Dark");
        QTest::newRow("light_mode") << "light_mode" << QStringLiteral("浅色模式") << QStringLiteral("淺色模式") << QStringLiteral("Light");
        QTest::newRow("system_mode") << "system_mode" << QStringLiteral("跟随系统") << QStringLiteral("跟隨系統") << QStringLiteral("System");
        // One question cut in two, with room for a name between the parts. Chinese needs words
        // after the name, while English only needs "?", so neither half can be translated without
        // looking at the other.
        QTest::newRow("confirm_unblock") << "confirm_unblock" << QStringLiteral("确定要解除对") << QStringLiteral("確定要解除對") << QStringLiteral("Are you sure you want to unblock");
        QTest::newRow("unblock_suffix") << "unblock_suffix" << QStringLiteral("的屏蔽吗？") << QStringLiteral("的封鎖嗎？") << QStringLiteral("?");
        QTest::newRow("selected_count") << "selected_count" << QStringLiteral("已选择") << QStringLiteral("已選擇") << QStringLiteral("selected");
        // The count texts hold only the words, without a number or a placeholder. Whoever shows
        // them has to supply the number.
        QTest::newRow("devices_count") << "devices_count" << QStringLiteral("台设备") << QStringLiteral("台裝置") << QStringLiteral("devices");
        QTest::newRow("members_count") << "members_count" << QStringLiteral("位成员") << QStringLiteral("位成員") << QStringLiteral("members");
        QTest::newRow("subscribers_count") << "subscribers_count" << QStringLiteral("位订阅者") << QStringLiteral("位訂閱者") << QStringLiteral("subscribers");
        QTest::newRow("stickers_count") << "stickers_count" << QStringLiteral("个贴纸") << QStringLiteral("個貼圖") << QStringLiteral("stickers");
        QTest::newRow("questions_count") << "questions_count" << QStringLiteral("个问题") << QStringLiteral("個問題") << QStringLiteral("questions");
        // The one text that is empty on purpose: Chinese puts a measure word after a number,
        // English does not.
        QTest::newRow("count_suffix") << "count_suffix" << QStringLiteral("个") << QStringLiteral("個") << QStringLiteral("");
        QTest::newRow("just_now") << "just_now" << QStringLiteral("刚刚") << QStringLiteral("剛剛") << QStringLiteral("just now");
        // These hold only what follows the number, as in 5 and "分钟前" or 5 and "min ago". The
        // number is not part of the text.
        QTest::newRow("minutes_ago") << "minutes_ago" << QStringLiteral("分钟前") << QStringLiteral("分鐘前") << QStringLiteral("min ago");
        QTest::newRow("hours_ago") << "hours_ago" << QStringLiteral("小时前") << QStringLiteral("小時前") << QStringLiteral("hr ago");
        QTest::newRow("days_ago") << "days_ago" << QStringLiteral("天前") << QStringLiteral("天前") << QStringLiteral("d ago");
        QTest::newRow("last_seen_at") << "last_seen_at" << QStringLiteral("最近上线于") << QStringLiteral("最近上線於") << QStringLiteral("last seen");
        QTest::newRow("never_reset") << "never_reset" << QStringLiteral("从未重置") << QStringLiteral("從未重置") << QStringLiteral("Never");
        QTest::newRow("error") << "error" << QStringLiteral("错误") << QStringLiteral("錯誤") << QStringLiteral("Error");
        QTest::newRow("set") << "set" << QStringLiteral("已设置") << QStringLiteral("已設定") << QStringLiteral("Set");
        QTest::newRow("not_set") << "not_set" << QStringLiteral("未设置") << QStringLiteral("未設定") << QStringLiteral("Not Set");
        QTest::newRow("default") << "default" << QStringLiteral("默认") << QStringLiteral("預設") << QStringLiteral("Default");
        QTest::newRow("square") << "square" << QStringLiteral("广场") << QStringLiteral("廣場") << QStringLiteral("Square");
        QTest::newRow("call") << "call" << QStringLiteral("通话") << QStringLiteral("通話") << QStringLiteral("Call");
        QTest::newRow("name") << "name" << QStringLiteral("名字") << QStringLiteral("名字") << QStringLiteral("Name");
        // Choice texts that are also the stored values: only what is shown changes.
        QTest::newRow("privacy_everybody") << "privacy_everybody" << QStringLiteral("所有人") << QStringLiteral("所有人") << QStringLiteral("Everybody");
        QTest::newRow("privacy_my_contacts") << "privacy_my_contacts" << QStringLiteral("联系人") << QStringLiteral("聯絡人") << QStringLiteral("My Contacts");
        QTest::newRow("privacy_nobody") << "privacy_nobody" << QStringLiteral("无") << QStringLiteral("無") << QStringLiteral("Nobody");
        QTest::newRow("auto_lock_immediately") << "auto_lock_immediately" << QStringLiteral("立即") << QStringLiteral("立即") << QStringLiteral("Immediately");
        QTest::newRow("auto_lock_one_minute") << "auto_lock_one_minute" << QStringLiteral("1 分钟") << QStringLiteral("1 分鐘") << QStringLiteral("1 minute");
        QTest::newRow("auto_delete_six_months") << "auto_delete_six_months" << QStringLiteral("6 个月") << QStringLiteral("6 個月") << QStringLiteral("6 months");
        QTest::newRow("online_badge") << "online_badge" << QStringLiteral("在线") << QStringLiteral("上線") << QStringLiteral("Online");
        QTest::newRow("unknown_ip") << "unknown_ip" << QStringLiteral("未知IP") << QStringLiteral("未知IP") << QStringLiteral("Unknown IP");
        QTest::newRow("faq_cat_getting_started") << "faq_cat_getting_started" << QStringLiteral("入门指南") << QStringLiteral("入門指南") << QStringLiteral("Getting Started");
        QTest::newRow("faq_q_register") << "faq_q_register" << QStringLiteral("如何注册账号？") << QStringLiteral("如何註冊帳號？") << QStringLiteral("How do I create an account?");
        QTest::newRow("who_can_see") << "who_can_see" << QStringLiteral("谁可以看") << QStringLiteral("誰可以看") << QStringLiteral("Who Can See");
    }
    void quotedTexts() {
        QFETCH(QString, key);
        QFETCH(QString, zhCN);
        QFETCH(QString, zhTW);
        QFETCH(QString, en);
        // The same key is read in all three languages within one row, so a row fails as soon as
        // one of them differs.
        QCOMPARE(AppLocalizations(AppLanguage::zhCN).get(key), zhCN);
        QCOMPARE(AppLocalizations(AppLanguage::zhTW).get(key), zhTW);
        QCOMPARE(AppLocalizations(AppLanguage::en).get(key), en);
    }

    void lookupFallsBackToSimplifiedChineseThenToTheKey() {
        using Map = LocalizationTable::LanguageMap;
        std::vector<std::pair<QString, Map>> langs;
        // A small table with a gap of each kind: English lacks "b" and has "c" with an empty text,
        // so a missing and an empty entry can be told apart.
        langs.emplace_back(QStringLiteral("zh_CN"), Map{{"a", "甲"}, {"b", "乙"}, {"c", "丙"}});
        langs.emplace_back(QStringLiteral("en"), Map{{"a", "A"}, {"c", ""}});
        // The maps are moved into the table, so langs must not be used after this line.
        const LocalizationTable table(std::move(langs));
        QCOMPARE(table.lookup(u"en", u"a"), QStringLiteral("A"));
        QCOMPARE(table.lookup(u"en", u"b"), QStringLiteral("乙"));  // missing in English
        QCOMPARE(table.lookup(u"en", u"c"), QString(""));           // present but empty: no fallback
        // QCOMPARE treats a null and an empty QString as equal, so the line above cannot tell them
        // apart. This one requires the empty text that was stored, not a null string.
        QVERIFY(!table.lookup(u"en", u"c").isNull());
        QCOMPARE(table.lookup(u"en", u"zz"), QStringLiteral("zz"));  // nowhere: the key
        // An unknown language goes straight to Simplified Chinese instead of returning the key.
        QCOMPARE(table.lookup(u"fr", u"a"), QStringLiteral("甲"));  // a language without a map
        QCOMPARE(table.lookup(u"zh_CN", u"zz"), QStringLiteral("zz"));
    }

    void builtInLookups() {
        QCOMPARE(AppLocalizations(AppLanguage::en).get(u"set"), QStringLiteral("Set"));
        // This passes for an empty text, null or not. Had the lookup fallen back, it would return
        // 个 here.
        QCOMPARE(AppLocalizations(AppLanguage::en).get(u"count_suffix"), QString());
        // An unknown key comes back as itself in every language, so a mistyped key shows up on
        // screen as its own name.
        for (auto lang : AppLanguage::values())
            QCOMPARE(AppLocalizations(lang).get(u"no_such_key"), QStringLiteral("no_such_key"));
        const AppLocalizations en(AppLanguage::en);
        // The named getters must lead to the same texts as their keys: loginToAccount() gives what
        // "login_to_account" gives in quotedTexts.
        QCOMPARE(en.loginToAccount(), QStringLiteral("Login to your account"));
        QCOMPARE(en.tabMe(), QStringLiteral("Me"));
        QCOMPARE(en.languageText(), QStringLiteral("Language"));
        QCOMPARE(AppLocalizations(AppLanguage::zhTW).devicesCount(), QStringLiteral("台裝置"));
    }

    void languageFromCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("zh_CN") << "zh_CN" << int(AppLanguage::zhCN);
        QTest::newRow("zh_TW") << "zh_TW" << int(AppLanguage::zhTW);
        QTest::newRow("en") << "en" << int(AppLanguage::en);
        // Anything but an exact code gives Simplified Chinese. The comparison is case-sensitive,
        // so "EN" and "zh_tw" are unknown codes, not other spellings of known ones.
        QTest::newRow("other language") << "fr" << int(AppLanguage::zhCN);
        QTest::newRow("empty") << "" << int(AppLanguage::zhCN);
        QTest::newRow("other case") << "EN" << int(AppLanguage::zhCN);
        QTest::newRow("lower country") << "zh_tw" << int(AppLanguage::zhCN);
    }
    void languageFromCode() {
        QFETCH(QString, code);
        QFETCH(int, expected);
        QCOMPARE(int(AppLanguage::fromCode(code).value()), expected);
    }

    void languageAttributes() {
        // The name is written in the language itself, in traditional characters here.
        QCOMPARE(AppLanguage(AppLanguage::zhTW).displayName(), QStringLiteral("繁體中文"));
        // The locale name carries a country, while the code of the same language is plain "en".
        // The two are not interchangeable as keys of the table.
        QCOMPARE(AppLanguage(AppLanguage::en).locale().name(), QStringLiteral("en_US"));
        QCOMPARE(AppLanguage(AppLanguage::zhCN).locale().name(), QStringLiteral("zh_CN"));
        QCOMPARE(AppLanguage(AppLanguage::zhTW).locale().name(), QStringLiteral("zh_TW"));
    }

    void storedLanguageIsLoaded_data() {
        QTest::addColumn<QString>("stored"); // "-" = nothing stored
        QTest::addColumn<int>("expected");
        // The dash is a marker of this table and is never stored. It leaves the preference absent,
        // as init() left it.
        QTest::newRow("nothing stored") << "-" << int(AppLanguage::zhCN);
        QTest::newRow("zh_TW") << "zh_TW" << int(AppLanguage::zhTW);
        QTest::newRow("en") << "en" << int(AppLanguage::en);
        QTest::newRow("fr") << "fr" << int(AppLanguage::zhCN);
    }
    void storedLanguageIsLoaded() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        // The value has to be stored before the notifier is read, since this test checks the
        // language it starts with. Each row makes a new container, so no notifier is carried over
        // from the row before.
        if (stored != QLatin1String("-")) Preferences::instance().setString(QStringLiteral("app_language"), stored);
        AppContainer container;
        auto notifier = container.read(languageProvider);
        QCOMPARE(int(notifier->state().value()), expected);
        // A code that is not one of ours stays stored as it was.
        if (stored != QLatin1String("-"))
            QCOMPARE(Preferences::instance().getString(QStringLiteral("app_language")), std::optional<QString>(stored));
    }

    void qtControlsSpeakTheLanguage() {
        // The three languages are installed one after another in the same process, so each step
        // also shows that the previous one was replaced. After English, the source text "&Copy"
        // must return; a Chinese translator left in place would still answer.
        QVERIFY(installToolkitTranslations(AppLanguage::zhCN));
        // Chinese labels keep the Latin shortcut letter in brackets at the end, as the translated
        // word has no C to underline.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("复制(&C)"));
        QVERIFY(installToolkitTranslations(AppLanguage::zhTW));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("複製(&C)"));
        QVERIFY(installToolkitTranslations(AppLanguage::en));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Copy"));
    }

    void setLanguageChangesAtOnceAndIsStored() {
        AppContainer container;
        auto notifier = container.read(languageProvider);
        // The widget has no parent and is never shown. Qt passes a language change on to top-level
        // widgets whether they are visible or not, so this is enough to receive it.
        LanguageWatcher watcher;
        // The spy records only signals sent after it is connected, so it has to be set up before
        // the language is changed.
        QSignalSpy spy(notifier.get(), &LanguageNotifier::stateChanged);
        // setLanguage returns a task. waitFor blocks until it has finished, so the checks below
        // see the completed change and the stored value.
        QCoro::waitFor(notifier->setLanguage(AppLanguage::en));
        QCOMPARE(notifier->state().value(), AppLanguage::en);
        QCOMPARE(spy.count(), 1);
        // Exactly one event is expected, even if several translators are exchanged, so that a
        // widget rebuilds its texts once for each switch.
        QCOMPARE(watcher.changes, 1);
        // A QLocale made without arguments is the default locale of the process, so this shows
        // that number and date formats follow the language too.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("app_language")), std::optional<QString>("en"));
        // A later run starts in English.
        AppContainer next;
        // The second container has no notifier yet, so its language can only come from what the
        // first one stored.
        QCOMPARE(next.read(languageProvider)->state().value(), AppLanguage::en);
    }
};

// LanguageWatcher is a widget, so the main function made here has to provide a QApplication; a
// plain QCoreApplication would not do.
LIRUNE_TEST_MAIN(LocalizationTest)
#include "localization_test.moc"
