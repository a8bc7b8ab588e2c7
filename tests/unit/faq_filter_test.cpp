// The FAQ's questions and its search.
#include "core/i18n/app_localizations.h"
#include "features/settings/pages/faq_page.h"
#include "test_main.h"

using namespace lirune;
using L = lirune::i18n::AppLanguage;

namespace {
QList<FAQCategory> simplifiedFaq() { return faqCategories(i18n::AppLocalizations(L::zhCN)); }

// Flattens the categories to one "title:question,question" line each, so a single comparison
// checks which entries remain and their order. Answers are left out.
QStringList faqShape(const QList<FAQCategory> &categories) {
    QStringList out;
    for (const FAQCategory &c : categories) {
        QStringList questions;
        for (const FAQItem &i : c.items) questions << i.question;
        out << c.title + QLatin1Char(':') + questions.join(QLatin1Char(','));
    }
    return out;
}
} // namespace

// The expected texts are the real translations, so rewording a question or a category title means
// changing the rows here too.
class FaqFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<int>("language"); // the texts searched
        // Neither the title nor the question of this category contains "频道" in every match; the
        // rows list only what the search keeps, grouped under its category.
        QTest::newRow("channel") << "频道"
                                 << QStringList{QStringLiteral("入门指南:如何添加联系人？,如何创建频道？"),
                                                QStringLiteral("聊天与消息:聊天记录可以清空吗？")}
                                 << int(L::zhCN);
        // Neither the title nor the question contains "app", so the match comes from the item's
        // other text. The next row shows that case is ignored.
        QTest::newRow("app") << "app" << QStringList{QStringLiteral("联系人:联系人列表为什么是空的？")} << int(L::zhCN);
        QTest::newRow("APP") << "APP" << QStringList{QStringLiteral("联系人:联系人列表为什么是空的？")} << int(L::zhCN);
        // A category left without questions is dropped, so no match gives an empty list and not a
        // row of bare titles.
        QTest::newRow("nowhere") << "量子纠缠" << QStringList{} << int(L::zhCN);
        // The other languages search their own texts.
        QTest::newRow("Channel en") << "Channel"
                                    << QStringList{QStringLiteral("Getting Started:How do I add a contact?,How do I create a channel?"),
                                                   QStringLiteral("Chats and Messages:Can I clear the chat history?")}
                                    << int(L::en);
        // A Chinese word finds nothing in the English texts: the search never falls back to
        // another language.
        QTest::newRow("频道 en") << "频道" << QStringList{} << int(L::en);
        QTest::newRow("頻道 zh_TW") << "頻道"
                                    << QStringList{QStringLiteral("入門指南:如何新增聯絡人？,如何建立頻道？"),
                                                   QStringLiteral("聊天與訊息:聊天紀錄可以清除嗎？")}
                                    << int(L::zhTW);
    }
    void filter() {
        QFETCH(QString, search);
        QFETCH(QStringList, shape);
        QFETCH(int, language);
        const QList<FAQCategory> all = faqCategories(i18n::AppLocalizations(L::Value(language)));
        QCOMPARE(faqShape(filterFaq(all, search)), shape);
    }

    // Six categories with 4, 3, 5, 4, 4 and 4 questions; an empty search
    // keeps them all, a single blank is a search like any other.
    void categories() {
        // Items are counted per category, so a question moved from one category to another is
        // noticed even though the total stays 24.
        QList<int> counts;
        for (const FAQCategory &c : filterFaq(simplifiedFaq(), QString())) counts << int(c.items.size());
        QCOMPARE(counts, (QList<int>{4, 3, 5, 4, 4, 4}));
        int blank = 0, all = 0;
        for (const FAQCategory &c : filterFaq(simplifiedFaq(), QStringLiteral(" "))) blank += int(c.items.size());
        for (const FAQCategory &c : simplifiedFaq()) all += int(c.items.size());
        // A blank must match some questions but not all 24. Trimming it to an empty search would
        // keep everything and fail the second check.
        QVERIFY(blank > 0);
        QVERIFY(blank < all);
    }
};

LIRUNE_TEST_MAIN(FaqFilterTest)
#include "faq_filter_test.moc"
