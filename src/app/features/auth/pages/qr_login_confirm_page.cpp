/*
 * Asks the user to approve a sign-in on another device and sends the answer to the server. open()
 * pushes the page on the navigator, and the future it returns carries the outcome back to the
 * caller. The confirm button runs _confirm(), while the cancel button and the top bar's close
 * button both run _cancel(). Two flags keep these apart: _isProcessing is set while a confirm
 * request runs, and _closing once the page has decided to leave; either one makes both coroutines
 * return at once. After a request the page checks that it still exists and is mounted before it
 * touches its widgets.
 */
#include "features/auth/pages/qr_login_confirm_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/auth/utils/mounted.h"
#include "features/auth/widgets/loading_button.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {

// Draws the icon in the middle of a faint accent disc: the 48 px icon starts 24 px in from each
// side, and 24 + 48 + 24 fills the fixed 96 px. Change the size and the icon rectangle together.
class DeviceBadge final : public QWidget {
public:
    DeviceBadge(LineIcon icon, QWidget *parent) : QWidget(parent), _icon(icon) {
        setObjectName(QStringLiteral("deviceBadge"));
        setFixedSize(96, 96);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(theme::kAccent);
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(QRectF(rect()));
        LineIcons::paint(p, _icon, QRectF(24, 24, 48, 48), QColor::fromRgba(theme::kAccent));
    }

private:
    LineIcon _icon;
};

QLabel *centred(const QString &text, double size, int weight, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText); // the device name comes from the other client
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(theme::appFont(size, weight));
    return l;
}

} // namespace

QrLoginConfirmPage::QrLoginConfirmPage(QString sessionId, std::optional<QString> deviceType,
                                       std::optional<QString> deviceName, QWidget *parent)
    : QWidget(parent), _sessionId(std::move(sessionId)), _deviceType(std::move(deviceType)),
      _deviceName(std::move(deviceName)) {
    setObjectName(QStringLiteral("qrLoginConfirmPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _bar = new PageTopBar(LineIcon::close, this);
    _bar->onLeading = [this] { _cancel(); };
    root->addWidget(_bar);

    auto *body = new QHBoxLayout;
    body->addStretch(1);
    auto *column = new QWidget(this);
    // The column shares the width equally with the two stretches until it reaches this cap: a 1500
    // px page would give it 500, so it stays at 400 and the stretches take the rest.
    column->setMaximumWidth(400);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(24, 48, 24, 32);
    col->setSpacing(0);
    col->addWidget(new DeviceBadge(deviceIcon(), column), 0, Qt::AlignHCenter);
    col->addSpacing(24);
    const i18n::AppLocalizations texts = i18n::currentTexts();
    _title = centred(texts.get(u"qr_confirm_title"), 22, QFont::Bold, column);
    _line = centred(texts.get(u"qr_confirm_line_prefix") + deviceLabel() + texts.get(u"qr_confirm_line_suffix"), 16,
                    QFont::Normal, column);
    _line->setObjectName(QStringLiteral("deviceLine"));
    _warning = centred(texts.get(u"qr_confirm_warning"), 13, QFont::Normal, column);
    col->addWidget(_title);
    col->addSpacing(12);
    col->addWidget(_line);
    col->addSpacing(8);
    col->addWidget(_warning);
    col->addStretch(1);
    _confirmButton = new LoadingButton(texts.get(u"qr_confirm_button"), column);
    _confirmButton->setObjectName(QStringLiteral("confirmButton"));
    connect(_confirmButton, &QPushButton::clicked, this, [this] { _confirm(); });
    col->addWidget(_confirmButton);
    col->addSpacing(8);
    _cancelButton = new QPushButton(texts.cancel(), column);
    _cancelButton->setObjectName(QStringLiteral("cancelButton"));
    _cancelButton->setFlat(true);
    _cancelButton->setCursor(Qt::PointingHandCursor);
    _cancelButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _cancelButton->setAutoDefault(false);
    connect(_cancelButton, &QPushButton::clicked, this, [this] { _cancel(); });
    col->addWidget(_cancelButton);
    body->addWidget(column, 1);
    body->addStretch(1);
    root->addLayout(body, 1);
    applyTheme();
}

// Without a navigator around the context the caller gets a future that is already completed with
// an empty value, the same result as a page closed without a decision, so it can await in both
// cases.
SharedFuture<QVariant> QrLoginConfirmPage::open(QWidget *context, const QString &sessionId,
                                                const std::optional<QString> &deviceType,
                                                const std::optional<QString> &deviceName) {
    ui::Navigator *nav = ui::Navigator::of(context);
    if (!nav) {
        Completer<QVariant> none;
        none.complete(QVariant());
        return none.future();
    }
    return nav->push(new QrLoginConfirmPage(sessionId, deviceType, deviceName), ui::PageKind::slide);
}

// Types are compared exactly, with case. An empty name with type "macos" gives the qr_device_mac
// text; "Windows" with a capital, an unknown type or no type at all ends at qr_device_new.
QString QrLoginConfirmPage::labelFor(const std::optional<QString> &deviceType, const std::optional<QString> &deviceName) {
    if (deviceName && !deviceName->isEmpty()) return *deviceName;
    const QString type = deviceType.value_or(QString());
    const i18n::AppLocalizations texts = i18n::currentTexts();
    if (type == QLatin1String("windows")) return texts.get(u"qr_device_windows");
    if (type == QLatin1String("macos")) return texts.get(u"qr_device_mac");
    if (type == QLatin1String("linux")) return texts.get(u"qr_device_linux");
    if (type == QLatin1String("web")) return texts.get(u"qr_device_web");
    return texts.get(u"qr_device_new");
}

// An unset type becomes an empty string, matches nothing and gets the generic devices icon.
LineIcon QrLoginConfirmPage::iconFor(const std::optional<QString> &deviceType) {
    const QString type = deviceType.value_or(QString());
    if (type == QLatin1String("windows") || type == QLatin1String("macos") || type == QLatin1String("linux"))
        return LineIcon::computer;
    if (type == QLatin1String("web")) return LineIcon::globe;
    return LineIcon::devices;
}

QPushButton *QrLoginConfirmPage::confirmButton() const { return _confirmButton; }

QWidget *QrLoginConfirmPage::closeButton() const { return _bar->leadingButton(); }

// The labels have transparent backgrounds, so this fill is what shows behind them. The colour is
// looked up on each paint and needs no refresh in applyTheme().
void QrLoginConfirmPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

void QrLoginConfirmPage::applyTheme() {
    const bool dark = theme::AppTheme::isDark();
    const QString main = QStringLiteral("color:%1;background:transparent;").arg(dark ? "#FFFFFF" : "#000000");
    _title->setStyleSheet(main);
    _line->setStyleSheet(main);
    _warning->setStyleSheet(
        QStringLiteral("color:%1;background:transparent;").arg(QColor::fromRgba(theme::kGrey).name()));
}

void QrLoginConfirmPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

// Locks both ways to cancel while the confirm request runs, so the server is not sent a cancel for
// a sign-in it is just confirming.
void QrLoginConfirmPage::setProcessing(bool processing) {
    _isProcessing = processing;
    _confirmButton->setLoading(processing);
    _cancelButton->setEnabled(!processing);
    _bar->leadingButton()->setEnabled(!processing);
}

// Pops with the result at most once, and only while this page is on top, since pop() acts on the
// navigator and could otherwise take away another page.
void QrLoginConfirmPage::close(bool result) {
    if (_closing) return;
    _closing = true;
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop(result);
}

QCoro::Task<void> QrLoginConfirmPage::_confirm() {
    if (_isProcessing || _closing) co_return;
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    auto client = c->read(apiClientProvider);
    // Set before the wait below, so a second click finds _isProcessing and returns.
    setProcessing(true);
    HapticFeedback::medium();
    Json body = Json::object();
    body["session_id"] = toStd(_sessionId);
    // The page may be deleted while the request runs; this pointer then turns null, so it has to
    // be checked after the wait before a member is touched.
    QPointer<QrLoginConfirmPage> self(this);
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/auth/qr/confirm"), body);
    if (!self || !auth::isMounted(self)) co_return;
    setProcessing(false);
    if (r.isSuccess()) {
        ui::MessageBarOptions options;
        options.durationMs = 4000;
        // Shown before close(), while this page is still there to serve as the context.
        ui::MessageBar::show(this, i18n::currentTexts().get(u"login_succeeded"), options);
        close(true);
        co_return;
    }
    ui::MessageBar::show(this, r.message); // the user may confirm again or cancel
}

QCoro::Task<void> QrLoginConfirmPage::_cancel() {
    if (_isProcessing || _closing) co_return;
    _closing = true; // one cancel; the page closes whatever the server answers
    // Without a container no request is sent, but the page still closes with false.
    AppContainer *c = AppContainer::current();
    QPointer<QrLoginConfirmPage> self(this);
    if (c) {
        auto client = c->read(apiClientProvider);
        Json body = Json::object();
        body["session_id"] = toStd(_sessionId);
        co_await client->post(QStringLiteral("/auth/qr/cancel"), body); // the answer is not looked at
    }
    if (!self || !auth::isMounted(self)) co_return;
    // Pops directly because close() would return at once: _closing is already true here.
    if (ui::Navigator *nav = ui::Navigator::of(self); nav && nav->topPage() == self) nav->pop(false);
}

} // namespace lirune
