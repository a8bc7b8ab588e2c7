#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace lirune {

class ProgressRing;

// Reporting another user: one of seven reasons, an optional description of
// up to 500 characters, and "提交" (POST /report). A success closes the page
// and leaves "举报已提交，我们会尽快处理" over the page below; a refusal shows
// the server's message and keeps the form.
class ReportPage final : public QWidget {
public:
    static constexpr int kMaxDescription = 500;

    // A reason: the id sent (the same in every language) and the key of its title.
    struct Reason {
        QString id;
        const char16_t *titleKey;
    };
    static const QList<Reason> &reasons();

    ReportPage(QString targetId, QString targetType, QString targetName, QWidget *parent = nullptr);

    std::optional<QString> selectedReason() const { return _selectedReason; }
    bool isSubmitting() const { return _isSubmitting; }
    QPlainTextEdit *descriptionField() const { return _description; }
    QString counterText() const;
    void selectReason(const QString &id);
    QCoro::Task<void> submitReport();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _updateReasons();
    void _updateSubmit();

    QString _targetId;
    QString _targetType;
    QString _targetName;
    std::optional<QString> _selectedReason;
    bool _isSubmitting = false;
    QPlainTextEdit *_description = nullptr;
    QLabel *_counter = nullptr;
    QWidget *_submit = nullptr;
    QWidget *_bar = nullptr;
    QList<QWidget *> _reasonRows;
};

} // namespace lirune
