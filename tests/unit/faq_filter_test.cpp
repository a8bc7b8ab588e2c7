// The FAQ's questions and its search.
#include "features/settings/pages/faq_page.h"
#include "test_main.h"

using namespace lirune;

namespace {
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

class FaqFilterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shape");
        QTest::newRow("channel") << "频道"
                                 << QStringList{QStringLiteral("入门指南:如何添加联系人？,如何创建频道？"),
                                                QStringLiteral("聊天与消息:聊天记录可以清空吗？")};
        QTest::newRow("app") << "app" << QStringList{QStringLiteral("联系人:联系人列表为什么是空的？")};
        QTest::newRow("APP") << "APP" << QStringList{QStringLiteral("联系人:联系人列表为什么是空的？")};
        QTest::newRow("nowhere") << "量子纠缠" << QStringList{};
    }
    void filter() {
        QFETCH(QString, search);
        QFETCH(QStringList, shape);
        QCOMPARE(faqShape(filterFaq(faqCategories(), search)), shape);
    }

    // Six categories with 4, 3, 5, 4, 4 and 4 questions; an empty search
    // keeps them all, a single blank is a search like any other.
    void categories() {
        QList<int> counts;
        for (const FAQCategory &c : filterFaq(faqCategories(), QString())) counts << int(c.items.size());
        QCOMPARE(counts, (QList<int>{4, 3, 5, 4, 4, 4}));
        int blank = 0, all = 0;
        for (const FAQCategory &c : filterFaq(faqCategories(), QStringLiteral(" "))) blank += int(c.items.size());
        for (const FAQCategory &c : faqCategories()) all += int(c.items.size());
        QVERIFY(blank > 0);
        QVERIFY(blank < all);
    }
};

LIRUNE_TEST_MAIN(FaqFilterTest)
#include "faq_filter_test.moc"
