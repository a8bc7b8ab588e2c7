#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace lirune {

namespace i18n {
class AppLocalizations;
}
class AppContainer;

struct FAQItem {
    QString question;
    QString answer;
};

struct FAQCategory {
    QString title;
    QString icon; // the name of its glyph
    QRgb color;
    QList<FAQItem> items;
};

// The fixed questions and answers, in display order, in the language of `texts`.
QList<FAQCategory> faqCategories(const i18n::AppLocalizations &texts);
// The categories whose questions or answers contain the search text (lower-
// cased, not trimmed), each with its matching questions only.
QList<FAQCategory> filterFaq(const QList<FAQCategory> &categories, const QString &search);

// Common questions in six categories, a search over them, an answer sheet
// asking whether it helped, and the support contacts.
class FAQPage final : public QWidget {
public:
    FAQPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~FAQPage() override;

    QLineEdit *searchField() const { return _search; }
    // The categories on screen with their counts, e.g. "入门指南|2 个问题" (tests).
    QStringList shownHeaders() const;
    QWidget *emptyState() const { return _empty; }

    void _showAnswer(const FAQItem &item);
    void _contactSupport();

private:
    void rebuild();
    AppContainer &_container;
    bool _desktop;
    QList<FAQCategory> _categories;
    QString _searchText;
    QLineEdit *_search = nullptr;
    QVBoxLayout *_list = nullptr;
    QWidget *_empty = nullptr;
    QStringList _headers;
};

} // namespace lirune
