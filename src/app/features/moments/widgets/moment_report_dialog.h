#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace lirune {

// One reason row of the report dialog: a full-width row with its label.
class ReportOption final : public QAbstractButton {
public:
    ReportOption(const QString &label, bool dark, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _dark;
    bool _hover = false;
};

// The body of the dialog titled "举报动态": the five reasons, in order, and
// "取消". Its modal closes with the chosen label, or with nothing.
class MomentReportDialog final : public QWidget {
public:
    static QStringList reasons();
    explicit MomentReportDialog(bool dark, QWidget *parent = nullptr);
};

} // namespace lirune
