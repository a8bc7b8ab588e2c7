#include "features/profile/pages/report_page.h"

#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/auth/widgets/page_top_bar.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {
namespace {

ProfileIconPainter reportReasonIcon(int index) {
    switch (index) {
    case 0: return profileEnvelopeIcon();
    case 1: return profileWarningIcon();
    case 2: return profileDangerIcon();
    case 3: return profileIcon(LineIcon::block);
    case 4: return profilePersonOffIcon();
    case 5: return profileCopyrightIcon();
    default: return profileIcon(LineIcon::moreHoriz);
    }
}

QColor reportText() { return theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black); }
QColor reportGrey() { return QColor(0x8E, 0x8E, 0x93); }

// One reason: icon, title and, when chosen, an accent check mark.
class ReportReasonRow final : public QWidget {
public:
    ReportReasonRow(int index, QString title, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _icon(reportReasonIcon(index)), _title(std::move(title)), _onTap(std::move(onTap)) {
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
    }
    bool chosen = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        _icon(p, QRectF(16, 14, 22, 22), reportGrey());
        p.setFont(theme::appFont(16));
        p.setPen(reportText());
        p.drawText(QRect(52, 0, width() - 100, height()), Qt::AlignLeft | Qt::AlignVCenter, _title);
        if (chosen)
            LineIcons::paint(p, LineIcon::check, QRectF(width() - 40, 13, 24, 24), QColor::fromRgba(theme::kAccent));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    ProfileIconPainter _icon;
    QString _title;
    std::function<void()> _onTap;
};

// "提交" in the accent colour, or a progress ring while the report is sent.
class ReportSubmitButton final : public QWidget {
public:
    ReportSubmitButton(std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _onTap(std::move(onTap)), _ring(new ProgressRing(18, QColor::fromRgba(theme::kAccent), 2, this)) {
        setObjectName(QStringLiteral("reportSubmitButton"));
        setFixedSize(56, 40);
        setCursor(Qt::PointingHandCursor);
        _ring->move(19, 11);
        _ring->hide();
    }
    void setBusy(bool busy) {
        setEnabled(!busy);
        _ring->setVisible(busy);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (_ring->isVisible()) return;
        QPainter p(this);
        p.setFont(theme::appFont(16, QFont::DemiBold));
        p.setPen(QColor::fromRgba(theme::kAccent));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("提交"));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
    ProgressRing *_ring;
};

QLabel *reportLabel(const QString &text, double size, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::appFont(size));
    l->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
    return l;
}

} // namespace

const QList<ReportPage::Reason> &ReportPage::reasons() {
    static const QList<Reason> list{
        {QStringLiteral("spam"), QStringLiteral("垃圾信息")},
        {QStringLiteral("fake"), QStringLiteral("虚假信息/诈骗")},
        {QStringLiteral("violence"), QStringLiteral("暴力或危险内容")},
        {QStringLiteral("porn"), QStringLiteral("色情内容")},
        {QStringLiteral("harassment"), QStringLiteral("骚扰或欺凌")},
        {QStringLiteral("copyright"), QStringLiteral("侵犯版权")},
        {QStringLiteral("other"), QStringLiteral("其他")},
    };
    return list;
}

ReportPage::ReportPage(QString targetId, QString targetType, QString targetName, QWidget *parent)
    : QWidget(parent), _targetId(std::move(targetId)), _targetType(std::move(targetType)),
      _targetName(std::move(targetName)) {
    setObjectName(QStringLiteral("reportPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::AppTheme::active().pageBackground);
    setPalette(pal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new PageTopBar(LineIcon::back, this);
    bar->setTitle(QStringLiteral("举报"));
    bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    auto *submit = new ReportSubmitButton([this] { (void)submitReport(); }, bar);
    _submit = submit;
    _bar = bar;
    column->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget();
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 12, 16, 24);
    list->setSpacing(8);
    const QColor card = profileSectionBackground();
    const QColor divider = profileDividerColor();

    auto *target = new QWidget();
    target->setFixedHeight(64);
    auto *targetRow = new QHBoxLayout(target);
    targetRow->setContentsMargins(16, 8, 16, 8);
    auto *icon = new QLabel(target);
    icon->setPixmap(LineIcons::pixmap(LineIcon::person, 24, reportGrey(), devicePixelRatioF()));
    targetRow->addWidget(icon);
    auto *targetText = new QVBoxLayout();
    targetText->setSpacing(2);
    targetText->addWidget(reportLabel(QStringLiteral("举报对象"), 13, reportGrey(), target));
    auto *name = reportLabel(_targetName, 16, reportText(), target);
    name->setObjectName(QStringLiteral("reportTargetName"));
    targetText->addWidget(name);
    targetRow->addLayout(targetText, 1);
    list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, card, divider, {target}));

    list->addSpacing(8);
    list->addWidget(reportLabel(QStringLiteral("选择举报原因"), 14, reportGrey(), body));
    QList<QWidget *> rows;
    for (int i = 0; i < reasons().size(); ++i) {
        const QString id = reasons()[i].id;
        auto *row = new ReportReasonRow(i, reasons()[i].title, [this, id] { selectReason(id); }, nullptr);
        row->setObjectName(QStringLiteral("reportReason_") + id);
        rows << row;
    }
    _reasonRows = rows;
    list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, card, divider, rows));

    list->addSpacing(8);
    list->addWidget(reportLabel(QStringLiteral("补充说明（可选）"), 14, reportGrey(), body));
    _description = new QPlainTextEdit();
    _description->setObjectName(QStringLiteral("reportDescription"));
    _description->setPlaceholderText(QStringLiteral("请详细描述问题，帮助我们更好地处理..."));
    _description->setFont(theme::appFont(15));
    _description->setFrameShape(QFrame::NoFrame);
    _description->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;padding:8px;}"));
    _description->setFixedHeight(4 * _description->fontMetrics().lineSpacing() + 24);
    connect(_description, &QPlainTextEdit::textChanged, this, [this] { _limitDescription(); });
    list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, card, divider, {_description}));
    _counter = reportLabel(counterText(), 12, reportGrey(), body);
    _counter->setObjectName(QStringLiteral("reportCounter"));
    _counter->setAlignment(Qt::AlignRight);
    list->addWidget(_counter);
    list->addSpacing(8);
    list->addWidget(reportLabel(
        QStringLiteral("我们会对举报内容进行审核，如确认违规将采取相应措施。感谢您帮助维护社区环境。"), 13, reportGrey(), body));
    list->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QString ReportPage::counterText() const {
    return QString::number(_description ? _description->toPlainText().size() : 0) + QStringLiteral("/500");
}

void ReportPage::_limitDescription() {
    const QString text = _description->toPlainText();
    if (text.size() > kMaxDescription) {
        // Further input is refused: keep the first 500 characters, caret at the end.
        QSignalBlocker block(_description);
        _description->setPlainText(text.left(kMaxDescription));
        _description->moveCursor(QTextCursor::End);
    }
    _counter->setText(counterText());
}

void ReportPage::selectReason(const QString &id) {
    _selectedReason = id;
    _updateReasons();
}

void ReportPage::_updateReasons() {
    for (QWidget *w : _reasonRows) {
        auto *row = static_cast<ReportReasonRow *>(w);
        row->chosen = _selectedReason && row->objectName() == QStringLiteral("reportReason_") + *_selectedReason;
        row->update();
    }
}

void ReportPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _submit->move(_bar->width() - _submit->width() - 8, (_bar->height() - _submit->height()) / 2);
    _submit->raise();
}

void ReportPage::_updateSubmit() { static_cast<ReportSubmitButton *>(_submit)->setBusy(_isSubmitting); }

QCoro::Task<void> ReportPage::submitReport() {
    if (_isSubmitting) co_return;
    if (!_selectedReason) {
        ui::MessageBar::show(this, QStringLiteral("请选择举报原因"));
        co_return;
    }
    AppContainer *container = AppContainer::current();
    if (!container) co_return;
    QPointer<ReportPage> self(this);
    _isSubmitting = true;
    _updateSubmit();
    Json body = Json::object();
    body["target_id"] = _targetId.toStdString();
    body["target_type"] = _targetType.toStdString();
    body["reason"] = _selectedReason->toStdString();
    body["description"] = _description->toPlainText().trimmed().toStdString();
    auto api = container->read(apiClientProvider);
    try {
        auto request = api->post(QStringLiteral("/report"), body);
        const ApiResponse<Json> r = co_await request;
        if (!self) co_return;
        if (r.code == 0) {
            // The bar belongs to the window: it stays over the page below.
            ui::MessageBar::show(self, QStringLiteral("举报已提交，我们会尽快处理"));
            if (ui::Navigator *nav = ui::Navigator::of(self)) nav->pop();
        } else {
            ui::MessageBar::show(self, r.message);
        }
    } catch (const std::exception &) {
        if (self) ui::MessageBar::show(self, QStringLiteral("提交失败，请重试"));
    }
    if (!self) co_return;
    self->_isSubmitting = false;
    self->_updateSubmit();
}

} // namespace lirune
