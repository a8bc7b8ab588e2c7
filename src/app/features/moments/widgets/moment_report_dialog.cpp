/*
 * Builds the list of report reasons a user picks from and hands the choice back through the modal
 * that holds it. The language-free codes drive everything: each gives a translation key for its
 * label and is the value the modal closes with. The dialog stores no choice of its own, since a
 * click closes the modal at once. Rows paint themselves from the theme flag given at construction.
 */
#include "features/moments/widgets/moment_report_dialog.h"

#include "core/i18n/current_texts.h"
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
    // The y of height - 0.5 is the middle of the last pixel row: at 46 high the line lies at 45.5
    // and fills row 45 sharply, even with antialiasing.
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

QStringList MomentReportDialog::reasonCodes() {
    return {QStringLiteral("porn"), QStringLiteral("illegal"), QStringLiteral("fraud"), QStringLiteral("abuse"),
            QStringLiteral("other")};
}

QStringList MomentReportDialog::reasons() {
    const i18n::AppLocalizations l = i18n::currentTexts();
    QStringList out;
    // The code "fraud" looks up "moment_report_fraud", so a new code needs a text under that key.
    for (const QString &code : reasonCodes()) out << l.get(QStringLiteral("moment_report_") + code);
    return out;
}

MomentReportDialog::MomentReportDialog(bool dark, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("momentReportDialog"));
    const MomentPalette pal = MomentPalette::of(dark);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 20, 16, 10);
    col->setSpacing(2);
    const i18n::AppLocalizations l = i18n::currentTexts();
    auto *title = new QLabel(l.get(u"moment_report_title"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::appFont(18, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(pal.text.name()));
    title->setContentsMargins(8, 0, 0, 10);
    col->addWidget(title);
    // The two lists are matched by index, which holds because reasons() walks reasonCodes() in
    // order.
    const QStringList codes = reasonCodes(), labels = reasons();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        auto *row = new ReportOption(labels[i], dark, this);
        // The code is captured by value, as the lists are gone by the time a row is clicked.
        connect(row, &QAbstractButton::clicked, this, [this, code = codes[i]] { ui::ModalRoute::closeFrom(this, code); });
        col->addWidget(row);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(l.cancel(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("color:%1;").arg(pal.accent.name()));
    connect(cancel, &QPushButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this); });
    actions->addWidget(cancel);
    col->addSpacing(6);
    col->addLayout(actions);
}

} // namespace lirune
