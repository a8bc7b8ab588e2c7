#pragma once

#include "features/auth/pages/agreement_type.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedWidget;
class QTextEdit;

namespace lirune {

// One legal text, loaded from the server each time the page opens and
// rendered as Markdown: no HTML, remote and local resources never loaded,
// links shown but not opened, nothing selectable. Pushed as a plain page on
// the nearest navigator (not a router location).
class AgreementPage final : public QWidget {
public:
    explicit AgreementPage(AgreementType type, QWidget *parent = nullptr);
    ~AgreementPage() override;

    // Pushes the page on the navigator that holds `context`.
    static void open(QWidget *context, AgreementType type);

    AgreementType type() const { return _type; }
    bool isLoading() const { return _isLoading; }
    QString title() const;
    QString content() const { return _content; }
    std::optional<QString> error() const { return _error; }
    // The rendered document (tests).
    QTextEdit *view() const { return _view; }

    // Renders Markdown with the page's text styles into the document of `view`.
    static void renderMarkdown(QTextEdit *view, const QString &markdown, bool dark);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> _loadAgreement();
    void _buildBody();
    void applyTheme();

    AgreementType _type;
    bool _isLoading = true;
    QString _title;
    QString _content;
    std::optional<QString> _error;

    QLabel *_titleLabel = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorText = nullptr;
    QTextEdit *_view = nullptr;
};

} // namespace lirune
