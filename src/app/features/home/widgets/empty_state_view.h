#pragma once

#include "core/i18n/app_language.h"

#include <QString>
#include <QWidget>

class QLabel;
class QMovie;

namespace lirune {

// What the content pane shows when nothing is open: the winking picture, a
// line and a hint, in the language of the interface, for the selected tab.
class EmptyStateView final : public QWidget {
public:
    struct Texts {
        QString line;
        QString hint;
    };
    // The texts of a tab (0 chats and any unknown index, 1 contacts, 2 square,
    // 3 me) in `language`.
    static Texts texts(int tab, i18n::AppLanguage language);

    explicit EmptyStateView(QWidget *parent = nullptr);
    void setContent(int tab, i18n::AppLanguage language);
    QString line() const;
    QString hint() const;
    QMovie *picture() const { return _movie; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QMovie *_movie = nullptr;
    QLabel *_line = nullptr;
    QLabel *_hint = nullptr;
};

} // namespace lirune
