/*
 * Sets or changes the pay password in steps on a keypad: 0 verifies the old password, 1 takes the
 * new one, 2 takes it again and submits it. Each step has its own digit string, and
 * _currentPassword() routes keys and box filling to the one that _step names. A full string moves
 * the flow on, through a wallet call after step 0 and after a matching step 2. Members are changed
 * first and refresh() then shows them, while _busy holds back keys during a call and _closing
 * stops a coroutine that resumes after the page was left.
 */
#include "features/wallet/pages/set_pay_password_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/wallet/pages/payment_form_page.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pin_boxes.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/page_top_bar.h"
#include "shared/widgets/progress_ring.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace lirune {

namespace {

constexpr int kPayStepBarNarrow = 16;
constexpr int kPayStepBarWide = 32;

// The lock, open lock or check of the current step.
class PayPasswordStepIcon final : public QWidget {
public:
    explicit PayPasswordStepIcon(QWidget *parent) : QWidget(parent) { setFixedSize(72, 72); }
    void setStep(int step) {
        _step = step;
        update();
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
        const QRectF box(18, 18, 36, 36);
        const QColor accent = QColor::fromRgba(theme::kAccent);
        if (_step == 0) LineIcons::paint(p, LineIcon::lock, box, accent);
        else if (_step == 1) paintWalletIcon(p, WalletIcon::lockOpen, box, accent);
        else LineIcons::paint(p, LineIcon::checkCircleOutline, box, accent);
    }

private:
    int _step = 0;
};

// One bar per step of the flow; the current one wide, done and current ones blue.
class PayPasswordStepBars final : public QWidget {
public:
    PayPasswordStepBars(QList<int> steps, QWidget *parent) : QWidget(parent), _steps(std::move(steps)) {
        setObjectName(QStringLiteral("stepIndicator"));
        setFixedHeight(6);
    }
    void setStep(int step) {
        _current = step;
        update();
    }
    QList<int> widths() const {
        QList<int> out;
        for (int s : _steps) out.append(s == _current ? kPayStepBarWide : kPayStepBarNarrow);
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QList<int> w = widths();
        int total = 0;
        for (int x : w) total += x;
        // Gaps of 6 lie between bars only. Three bars at step 0 give 32 + 16 + 16 + 12 = 76, so in
        // a width of 300 they start at x 112, 150 and 172.
        total += 6 * int(w.size() - 1);
        double x = (width() - total) / 2.0;
        for (int i = 0; i < w.size(); ++i) {
            // Compares step numbers, not positions: a first setup holds the steps 1 and 2, so its
            // first bar is lit and wide at step 1.
            const bool lit = _steps[i] <= _current;
            p.setPen(Qt::NoPen);
            p.setBrush(lit ? QColor::fromRgba(theme::kAccent) : QColor(0xFFD1D1D6));
            p.drawRoundedRect(QRectF(x, 0, w[i], 6), 3, 3);
            x += w[i] + 6;
        }
    }

private:
    QList<int> _steps;
    int _current = 0;
};

QLabel *setPasswordLabel(double size, int weight, const QString &name, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(theme::appFont(size, weight));
    return l;
}

} // namespace

// Without an existing password there is nothing to verify, so the flow starts at step 1 and step 0
// is never entered. refresh() touches the icon, labels, boxes, bars and spinner, so the call at
// the end comes after all of them are built.
SetPayPasswordPage::SetPayPasswordPage(bool hasPayPassword, std::shared_ptr<WalletNotifier> wallet, QWidget *parent)
    : QWidget(parent), _hasPayPassword(hasPayPassword), _wallet(std::move(wallet)), _step(hasPayPassword ? 0 : 1) {
    setObjectName(QStringLiteral("setPayPasswordPage"));
    const bool dark = theme::AppTheme::isDark();
    auto *texts = new i18n::LiveTexts(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _bar = new PageTopBar(LineIcon::back, this);
    texts->bindTo(_bar, hasPayPassword ? QStringLiteral("wallet_change_pay_password") : QStringLiteral("wallet_set_pay_password"),
                  &PageTopBar::setTitle);
    texts->onChange([this] { refresh(); });
    _bar->onLeading = [this] { closePage(); };
    root->addWidget(_bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 32, 24, 0);
    body->setSpacing(0);
    auto *icon = new PayPasswordStepIcon(this);
    icon->setObjectName(QStringLiteral("stepIcon"));
    _icon = icon;
    body->addWidget(icon, 0, Qt::AlignHCenter);
    body->addSpacing(20);
    _titleLabel = setPasswordLabel(22, QFont::Bold, QStringLiteral("stepTitle"), this);
    _titleLabel->setStyleSheet(dark ? QStringLiteral("color:#FFFFFF;") : QStringLiteral("color:#000000;"));
    body->addWidget(_titleLabel);
    body->addSpacing(8);
    _subtitleLabel = setPasswordLabel(14, QFont::Normal, QStringLiteral("stepSubtitle"), this);
    _subtitleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme::kGrey).name()));
    body->addWidget(_subtitleLabel);
    body->addSpacing(32);
    _boxes = new PinBoxes(PinBoxes::Highlight::filled, this);
    body->addWidget(_boxes);
    body->addSpacing(12);
    auto *status = new QWidget(this);
    // The fixed height keeps the boxes and bars in place while the spinner and the error text take
    // turns in this row.
    status->setFixedHeight(28);
    auto *statusRow = new QVBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    _spinner = new ProgressRing(20, QColor::fromRgba(theme::kAccent), 2, status);
    _spinner->setObjectName(QStringLiteral("busySpinner"));
    statusRow->addWidget(_spinner, 0, Qt::AlignCenter);
    _errorLabel = setPasswordLabel(14, QFont::Normal, QStringLiteral("errorText"), status);
    _errorLabel->setStyleSheet(QStringLiteral("color:#E53935;"));
    statusRow->addWidget(_errorLabel, 0, Qt::AlignCenter);
    body->addWidget(status);
    body->addSpacing(16);
    _steps = new PayPasswordStepBars(hasPayPassword ? QList<int>{0, 1, 2} : QList<int>{1, 2}, this);
    body->addWidget(_steps);
    body->addStretch(1);
    root->addLayout(body, 1);
    _keypad = new PayKeypad(this);
    _keypad->onKey = [this](const QString &key) { _onKeyPressed(key); };
    root->addWidget(_keypad);

    _shakeController.setDuration(400);
    _shakeController.setCurves(ui::curves::elasticIn);
    // Turns the curve value v into a sideways swing: v * 10 * (1 - v) is the reach, and the parity
    // of the whole part of v * 10 picks the side. At v = 0.5 that part is 5, odd, giving +2.5; at
    // 0.4 it is 4, even, giving -2.4; at 1 the reach is 0.
    _shakeController.onTick([this] {
        const double v = _shakeController.curved();
        const double dx = v * 10.0 * (1.0 - v);
        const bool right = (qint64(std::trunc(v * 10.0)) % 2) != 0;
        _boxes->setOffset(right ? dx : -dx);
    });
    _shakeController.onFinished([this](bool) {
        _shakeController.setValue(0.0);
        _boxes->setOffset(0.0);
    });
    refresh();
}

// The tick and finish callbacks use _boxes, so the animation is stopped before the page's parts
// are torn down.
SetPayPasswordPage::~SetPayPasswordPage() { _shakeController.stop(); }

SharedFuture<QVariant> SetPayPasswordPage::open(QWidget *context, bool hasPayPassword) {
    return pushWalletPage(context, [&](AppContainer &c) -> QWidget * {
        return new SetPayPasswordPage(hasPayPassword, c.read(walletProvider));
    });
}

QWidget *SetPayPasswordPage::backButton() const { return _bar->leadingButton(); }

QList<int> SetPayPasswordPage::stepBarWidths() const { return static_cast<PayPasswordStepBars *>(_steps)->widths(); }

// Returns a reference so that key presses edit the step's own string. A reference taken earlier
// keeps naming the old step's string after _step changes.
QString &SetPayPasswordPage::_currentPassword() {
    if (_step == 0) return _oldPassword;
    if (_step == 1) return _newPassword;
    return _confirmPassword;
}

QString SetPayPasswordPage::_title() const {
    const i18n::AppLocalizations l = i18n::currentTexts();
    if (_step == 0) return l.get(u"wallet_verify_old_password");
    if (_step == 1) return l.get(_hasPayPassword ? u"wallet_set_new_password" : u"wallet_set_pay_password");
    return l.get(_hasPayPassword ? u"wallet_confirm_new_password" : u"wallet_confirm_pay_password");
}

QString SetPayPasswordPage::_subtitle() const {
    const i18n::AppLocalizations l = i18n::currentTexts();
    if (_step == 0) return l.get(u"wallet_enter_old_pay_password");
    if (_step == 1) return l.get(u"wallet_set_six_digit_password");
    return l.get(u"wallet_enter_pay_password_again");
}

// _error holds a text key, not text, so the message is looked up on each read and follows a
// language change.
std::optional<QString> SetPayPasswordPage::error() const {
    if (!_error) return std::nullopt;
    return i18n::currentTexts().get(*_error);
}

void SetPayPasswordPage::_onKeyPressed(const QString &key) {
    // During a wallet call the digits it was started with must not change, and a further key must
    // not start a second call.
    if (_busy) return;
    HapticFeedback::light();
    _error.reset();
    QString &digits = _currentPassword();
    if (key == QLatin1String(PayKeypad::kDelete)) {
        if (!digits.isEmpty()) digits.chop(1);
        refresh();
        return;
    }
    if (digits.size() < PinBoxes::kLength) digits += key;
    refresh();
    if (digits.size() < PinBoxes::kLength) return;
    if (_step == 0) {
        _verifyOldPassword();
    } else if (_step == 1) {
        _step = 2;
        refresh();
    } else {
        _confirmAndSubmit();
    }
}

QCoro::Task<void> SetPayPasswordPage::_verifyOldPassword() {
    // Both locals outlive the page in the coroutine frame: self tells whether it was destroyed
    // during the call, and wallet keeps the notifier alive until the call ends.
    QPointer<SetPayPasswordPage> self(this);
    const auto wallet = _wallet;
    setBusy(true);
    const bool valid = co_await wallet->verifyPayPassword(_oldPassword);
    // self is tested first because _closing may be read only while the page exists; a page already
    // closing is left as it is.
    if (!self || _closing) co_return;
    setBusy(false);
    if (valid) {
        _step = 1;
        refresh();
        co_return;
    }
    _oldPassword.clear();
    _showError(QStringLiteral("wallet_wrong_password_retry"));
}

QCoro::Task<void> SetPayPasswordPage::_confirmAndSubmit() {
    // Checked before any wallet call. Only the repeat is cleared: _newPassword and step 2 stay, so
    // the user types just the confirmation again.
    if (_newPassword != _confirmPassword) {
        _confirmPassword.clear();
        _showError(QStringLiteral("password_not_match"));
        co_return;
    }
    QPointer<SetPayPasswordPage> self(this);
    const auto wallet = _wallet;
    setBusy(true);
    // GCC 12 destroys a temporary of a conditional inside a co_await twice:
    // the old password and the task are locals.
    std::optional<QString> oldPassword;
    if (_hasPayPassword) oldPassword = _oldPassword;
    auto setting = wallet->setPayPassword(_newPassword, std::move(oldPassword));
    const bool ok = co_await std::move(setting);
    if (!self || _closing) co_return;
    setBusy(false);
    if (ok) {
        ui::MessageBar::show(this, i18n::currentTexts().get(_hasPayPassword ? u"wallet_password_changed" : u"wallet_password_set"));
        closePage();
        co_return;
    }
    // After a failed call the new password is kept and step 2 stays current; completing a matching
    // repeat submits once more.
    _confirmPassword.clear();
    _showError(QStringLiteral("wallet_set_failed_retry"));
}

// Callers clear the rejected digits first, so the refresh() here empties the boxes as the error
// state is set and the shake begins.
void SetPayPasswordPage::_showError(const QString &key) {
    _error = key;
    HapticFeedback::heavy();
    refresh();
    _shakeController.forward(0.0);
}

void SetPayPasswordPage::setBusy(bool busy) {
    _busy = busy;
    refresh();
}

void SetPayPasswordPage::refresh() {
    static_cast<PayPasswordStepIcon *>(_icon)->setStep(_step);
    static_cast<PayPasswordStepBars *>(_steps)->setStep(_step);
    _titleLabel->setText(_title());
    _subtitleLabel->setText(_subtitle());
    _boxes->setFilled(int(_currentPassword().size()));
    _boxes->setError(_error.has_value());
    _spinner->setVisible(_busy);
    // Busy wins over an error, so the spinner and the text never share the row.
    _errorLabel->setVisible(!_busy && _error.has_value());
    _errorLabel->setText(error().value_or(QString()));
}

// The flag makes a second call do nothing, so the page pops at most once; it also ends a coroutine
// still waiting on the wallet.
void SetPayPasswordPage::closePage() {
    if (_closing) return;
    _closing = true;
    // pop() acts on the navigator and not on a given page, so it is called only while this page is
    // the top one; otherwise another page could be closed.
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop();
}

void SetPayPasswordPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
