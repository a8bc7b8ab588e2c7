#include "features/profile/pages/report_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/profile/widgets/profile_icons.h"
#include "features/profile/widgets/profile_section.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/text_length_limit.h"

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
    ReportReasonRow(int index, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _icon(reportReasonIcon(index)), _onTap(std::move(onTap)) {
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
    }
    bool chosen = false;
    // The painted title, also the row's accessible name.
    void setTitle(const QString &title) {
        _title = title;
        setAccessibleName(title);
        update();
    }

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
    // The painted label, also the button's accessible name.
    void setLabel(const QString &label) {
        _label = label;
        setAccessibleName(label);
        update();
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
        p.drawText(rect(), Qt::AlignCenter, _label);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
    ProgressRing *_ring;
    QString _label;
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
        {QStringLiteral("spam"), u"spam"},
        {QStringLiteral("fake"), u"report_reason_fraud"},
        {QStringLiteral("violence"), u"report_reason_violence"},
        {QStringLiteral("porn"), u"adult_content"},
        {QStringLiteral("harassment"), u"report_reason_harassment"},
        {QStringLiteral("copyright"), u"report_reason_copyright"},
        {QStringLiteral("other"), u"report_reason_other"},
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

    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    auto *bar = new PageTopBar(LineIcon::back, this);
    texts->bindTo(bar, QStringLiteral("report"), &PageTopBar::setTitle);
    bar->onLeading = [this] {
        if (ui::Navigator *nav = ui::Navigator::of(this)) nav->pop();
    };
    auto *submit = new ReportSubmitButton([this] { (void)submitReport(); }, bar);
    texts->bindTo(submit, QStringLiteral("submit"), &ReportSubmitButton::setLabel);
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
    auto *targetCaption = reportLabel(QString(), 13, reportGrey(), target);
    texts->bindTo(targetCaption, QStringLiteral("report_target"), &QLabel::setText);
    targetText->addWidget(targetCaption);
    auto *name = reportLabel(_targetName, 16, reportText(), target);
    name->setObjectName(QStringLiteral("reportTargetName"));
    targetText->addWidget(name);
    targetRow->addLayout(targetText, 1);
    list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, card, divider, {target}));

    list->addSpacing(8);
    auto *reasonCaption = reportLabel(QString(), 14, reportGrey(), body);
    texts->bindTo(reasonCaption, QStringLiteral("report_choose_reason"), &QLabel::setText);
    list->addWidget(reasonCaption);
    QList<QWidget *> rows;
    for (int i = 0; i < reasons().size(); ++i) {
        const QString id = reasons()[i].id;
        auto *row = new ReportReasonRow(i, [this, id] { selectReason(id); }, nullptr);
        texts->bindTo(row, QString::fromUtf16(reasons()[i].titleKey), &ReportReasonRow::setTitle);
        row->setObjectName(QStringLiteral("reportReason_") + id);
        rows << row;
    }
    _reasonRows = rows;
    list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, card, divider, rows));

    list->addSpacing(8);
    auto *detailsCaption = reportLabel(QString(), 14, reportGrey(), body);
    texts->bindTo(detailsCaption, QStringLiteral("report_details"), &QLabel::setText);
    list->addWidget(detailsCaption);
    _description = new QPlainTextEdit();
    _description->setObjectName(QStringLiteral("reportDescription"));
    texts->bindTo(_description, QStringLiteral("report_details_hint"), &QPlainTextEdit::setPlaceholderText);
    _description->setFont(theme::appFont(15));
    _description->setFrameShape(QFrame::NoFrame);
    _description->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;padding:8px;}"));
    _description->setFixedHeight(4 * _description->fontMetrics().lineSpacing() + 24);
    TextLengthLimit::attach(_description, kMaxDescription);
    connect(_description, &QPlainTextEdit::textChanged, this, [this] { _counter->setText(counterText()); });
    list->addWidget(new ProfileSection(ProfileVariant::groupOrChannel, card, divider, {_description}));
    _counter = reportLabel(counterText(), 12, reportGrey(), body);
    _counter->setObjectName(QStringLiteral("reportCounter"));
    _counter->setAlignment(Qt::AlignRight);
    list->addWidget(_counter);
    list->addSpacing(8);
    auto *note = reportLabel(QString(), 13, reportGrey(), body);
    texts->bindTo(note, QStringLiteral("report_review_note"), &QLabel::setText);
    list->addWidget(note);
    list->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QString ReportPage::counterText() const {
    return QString::number(_description ? _description->toPlainText().size() : 0) + QStringLiteral("/500");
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
        ui::MessageBar::show(this, i18n::currentTexts().get(u"report_pick_reason"));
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
            ui::MessageBar::show(self, i18n::currentTexts().get(u"report_submitted_soon"));
            if (ui::Navigator *nav = ui::Navigator::of(self)) nav->pop();
        } else {
            ui::MessageBar::show(self, r.message);
        }
    } catch (const std::exception &) {
        if (self) ui::MessageBar::show(self, i18n::currentTexts().get(u"submit_failed_retry"));
    }
    if (!self) co_return;
    self->_isSubmitting = false;
    self->_updateSubmit();
}

} // namespace lirune
