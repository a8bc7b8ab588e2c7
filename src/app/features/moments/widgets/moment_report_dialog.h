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

// The body of the report dialog: the five reasons, in order, and a cancel
// button. Its modal closes with the chosen reason's code (the same in every
// language), or with nothing.
class MomentReportDialog final : public QWidget {
public:
    static QStringList reasonCodes();
    static QStringList reasons(); // their labels, in the language of the moment
    explicit MomentReportDialog(bool dark, QWidget *parent = nullptr);
};

} // namespace lirune
