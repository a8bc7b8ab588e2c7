#include "features/moments/widgets/moment_report_dialog.h"

#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "features/moments/widgets/moment_palette.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

ReportOption::ReportOption(const QString &label, bool dark, QWidget *parent) : QAbstractButton(parent), _dark(dark) {
    setText(label);
    setObjectName(QStringLiteral("reportOption"));
    setCursor(Qt::PointingHandCursor);
}

QSize ReportOption::sizeHint() const { return QSize(240, 46); }

void ReportOption::paintEvent(QPaintEvent *) {
    const MomentPalette pal = MomentPalette::of(_dark);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(_dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 10));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setPen(pal.text);
    p.setFont(theme::appFont(15));
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    p.setPen(pal.divider);
    p.drawLine(QPointF(12, height() - 0.5), QPointF(width() - 12, height() - 0.5));
}

void ReportOption::enterEvent(QEnterEvent *) {
    _hover = true;
    update();
}

void ReportOption::leaveEvent(QEvent *) {
    _hover = false;
    update();
}

QStringList MomentReportDialog::reasons() {
    return {QStringLiteral("色情低俗"), QStringLiteral("违法违规"), QStringLiteral("诈骗信息"),
            QStringLiteral("人身攻击"), QStringLiteral("其他")};
}

MomentReportDialog::MomentReportDialog(bool dark, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("momentReportDialog"));
    const MomentPalette pal = MomentPalette::of(dark);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 20, 16, 10);
    col->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("举报动态"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::appFont(18, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(pal.text.name()));
    title->setContentsMargins(8, 0, 0, 10);
    col->addWidget(title);
    for (const QString &reason : reasons()) {
        auto *row = new ReportOption(reason, dark, this);
        connect(row, &QAbstractButton::clicked, this, [this, reason] { ui::ModalRoute::closeFrom(this, reason); });
        col->addWidget(row);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("color:%1;").arg(pal.accent.name()));
    connect(cancel, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this); });
    actions->addWidget(cancel);
    col->addSpacing(6);
    col->addLayout(actions);
}

} // namespace lirune
