/*
 * Registers a new account in two steps held in one stacked widget: first user name and password,
 * then avatar, nickname and agreement. Typing a user name starts a debounced check on the server,
 * whose answer feeds the status icon and the validation in _nextStep(). setStep() switches the
 * steps and keeps the indicator, the error lines and the animations in line with _currentStep.
 * _register() creates the account, then uploads the picked avatar, then opens the home page. The
 * coroutines hold a guarded pointer to their widget, since it may be deleted while they wait.
 */
#include "features/auth/pages/register_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/log/log.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/device_service.h"
#include "core/services/upload_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "features/auth/pages/agreement_page.h"
#include "features/auth/utils/auth_validation.h"
#include "features/auth/utils/mounted.h"
#include "features/auth/widgets/agreement_row.h"
#include "features/auth/widgets/auth_text_field.h"
#include "features/auth/widgets/error_line.h"
#include "features/auth/widgets/loading_button.h"
#include "shared/widgets/auth_desktop_layout.h"
#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/image_file_picker.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace lirune {

// Drops every character but a-z, A-Z, 0-9 and "_" as it is typed or pasted.
class UsernameCharFilter final : public QValidator {
public:
    using QValidator::QValidator;
    // Always returns Acceptable and edits the text in place, so a paste with unwanted characters
    // loses just those instead of being refused whole. The cursor moves back by one for each
    // character dropped before it: "ab c!d" with the cursor at 5 becomes "abcd" with the cursor at
    // 3, still right after the c.
    State validate(QString &input, int &pos) const override {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            const char16_t u = input.at(i).unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
            if (ok) kept.append(input.at(i));
            else if (i < pos) --newPos;
        }
        input = kept;
        pos = std::clamp(newPos, 0, int(kept.size()));
        return Acceptable;
    }
};

// Two 32 px dots joined by a short line; a reached step is filled with the
// accent colour and shows a check, the other a grey ring with its number.
class StepIndicator final : public QWidget {
public:
    explicit StepIndicator(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("stepIndicator"));
        setFixedHeight(40);
    }
    void setStep(int step) {
        _step = step;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = QColor::fromRgba(theme::kAccent);
        const QColor grey = QColor::fromRgba(theme::kGrey);
        const double d = 32, line = 60;
        // Centres the whole figure, 2 * 32 + 60 = 124 px wide. At a width of 324 the left dot
        // starts at 100, the line runs from 136 to 188 with a 4 px gap at both ends, and the right
        // dot starts at 192.
        const double left = (width() - (2 * d + line)) / 2.0;
        const double cy = height() / 2.0;
        p.setPen(QPen(_step >= 1 ? accent : grey, 2));
        p.drawLine(QPointF(left + d + 4, cy), QPointF(left + d + line - 4, cy));
        for (int i = 0; i < 2; ++i) {
            const QRectF dot(left + i * (d + line), cy - d / 2, d, d);
            // The current step counts as reached: step 0 shows a check and a "2", step 1 shows two
            // checks.
            if (i <= _step) {
                p.setPen(Qt::NoPen);
                p.setBrush(accent);
                p.drawEllipse(dot);
                LineIcons::paint(p, LineIcon::check, dot.adjusted(7, 7, -7, -7), Qt::white);
            } else {
                p.setPen(QPen(grey, 2));
                p.setBrush(Qt::NoBrush);
                // The 2 px pen is centred on its path, so the ring is drawn 1 px further in to end
                // at the same outer edge as a filled dot.
                p.drawEllipse(dot.adjusted(1, 1, -1, -1));
                p.setFont(theme::appFont(14, QFont::DemiBold));
                p.drawText(dot, Qt::AlignCenter, QString::number(i + 1));
            }
        }
    }

private:
    int _step = 0;
};

// The 100 px round avatar of the profile step with its camera badge: the
// picked picture, or the placeholder of the nickname typed so far ("?" while
// empty). A tap anywhere on it picks a picture. Fades in while growing from
// 0.9 when shown.
class RegisterAvatarPicker final : public QWidget {
public:
    static constexpr int kSize = 100;
    // The 8 px over kSize leave 4 px around the picture, room for the badge's outline, which
    // reaches 1 px past the picture's box.
    explicit RegisterAvatarPicker(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("avatarPicker"));
        setFixedSize(kSize + 8, kSize + 8);
        setCursor(Qt::PointingHandCursor);
        _appear.setDuration(300);
        _appear.setCurves(ui::curves::easeOut);
        _appear.onTick([this] { update(); });
    }
    std::function<void()> onTap;

    void setName(const QString &name) {
        _spec.name = name.isEmpty() ? QStringLiteral("?") : name;
        update();
    }
    // Waits for the decoded image and then swaps it in. The path is taken by value because the
    // coroutine can outlive the caller's string. A decode that yields a null image makes
    // paintEvent() draw the placeholder.
    QCoro::Task<void> setPicture(QString path) {
        QPointer<RegisterAvatarPicker> self(this);
        const QImage image = co_await AvatarImages::decode(path, AvatarPainter::decodeSize(kSize));
        if (!self) co_return;
        self->_picture = image;
        self->update();
    }
    void appear() { _appear.forward(0.0); }
    QString initial() const { return AvatarPainter::initialOf(_spec.name); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        // Counts as a tap only if the release is still over the widget, so a press can be called
        // off by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double t = _appear.curved();
        // Before the first appear() the animation has not run and t is 0; the avatar is then drawn
        // in full, not invisible. During the run t serves as the opacity and drives the scale: t =
        // 0.5 gives half opacity and a scale of 0.95.
        p.setOpacity(_appear.isRunning() || t > 0 ? t : 1.0);
        const QPointF c(width() / 2.0, height() / 2.0);
        const double scale = 0.9 + 0.1 * (_appear.isRunning() || t > 0 ? t : 1.0);
        // Moves the origin to the centre for the scaling, so the avatar grows from its middle and
        // not from the top left corner.
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
        const QRectF box(4, 4, kSize, kSize);
        if (!_picture.isNull()) AvatarPainter::paintImage(p, box, _picture, std::nullopt);
        else AvatarPainter::paintPlaceholder(p, box, initial(), AvatarPainter::gradientFor(_spec), std::nullopt);
        const QRectF badge(box.right() - 30, box.bottom() - 30, 30, 30);
        p.setPen(QPen(theme::AppTheme::isDark() ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white), 2));
        p.setBrush(QColor::fromRgba(theme::kAccent));
        p.drawEllipse(badge);
        LineIcons::paint(p, LineIcon::camera, badge.adjusted(7, 7, -7, -7), Qt::white);
    }

private:
    AvatarSpec _spec{QStringLiteral("?")};
    QImage _picture;
    ui::Animator _appear;
};

namespace {

// The old step fading out over the new one.
class StepFade final : public QWidget {
public:
    // Lays the picture of the old step over the new one, as a sibling with the same geometry.
    // Mouse events pass through, so the new step can be used during the fade. The widget deletes
    // itself when the animation finishes; the caller keeps no pointer.
    StepFade(QWidget *over, QPixmap before) : QWidget(over->parentWidget()), _before(std::move(before)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->geometry());
        _fade.setDuration(RegisterPage::kStepFadeMs);
        _fade.onTick([this] { update(); });
        _fade.onFinished([this](bool) { deleteLater(); });
        _fade.forward(0.0);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setOpacity(1.0 - _fade.curved());
        p.drawPixmap(0, 0, _before);
    }

private:
    QPixmap _before;
    ui::Animator _fade;
};

QLabel *makeLabel(const QString &text, double size, int weight, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(theme::appFont(size, weight));
    return l;
}

} // namespace

// Builds the widgets in an order that matters: _texts before the first bindText(), and both steps
// before applyTheme() and setStep(), which use their labels, fields and error lines. The page is
// not visible yet, so setStep(0) switches without a fade.
RegisterPage::RegisterPage(QWidget *parent) : QWidget(parent), _checkGrow(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("registerPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _layout = new AuthDesktopLayout(this);
    root->addWidget(_layout);
    _layout->setShowBackButton(true);
    _texts = i18n::LiveTexts::of(this);
    bindText(_layout, u"register_account", [this](const QString &t) { _layout->setTitle(t); });
    _layout->setOnBack([this] { _goBack(); });

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("registerContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 0, 24, 16);
    col->setSpacing(0);
    _indicator = new StepIndicator(content);
    col->addWidget(_indicator);
    col->addSpacing(16);
    _steps = new QStackedWidget(content);
    _steps->addWidget(buildAccountStep());
    _steps->addWidget(buildProfileStep());
    col->addWidget(_steps);
    col->addSpacing(20);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *have = makeLabel(QString(), 14, QFont::Normal, content);
    bindText(have, u"have_account", [have](const QString &t) { have->setText(t); });
    _greyTexts << have;
    bottom->addWidget(have);
    auto *loginLink = new QPushButton(content);
    bindText(loginLink, u"login_now", [loginLink](const QString &t) { loginLink->setText(t); });
    loginLink->setObjectName(QStringLiteral("loginLink"));
    loginLink->setFlat(true);
    loginLink->setCursor(Qt::PointingHandCursor);
    loginLink->setFocusPolicy(Qt::TabFocus);
    loginLink->setAutoDefault(false);
    QPointer<RegisterPage> self(this);
    connect(loginLink, &QPushButton::clicked, this, [self] {
        if (!self) return;
        if (router::AppRouter *r = router::AppRouter::of(self)) r->goNamed(QStringLiteral("login"));
    });
    bottom->addWidget(loginLink);
    bottom->addStretch(1);
    col->addLayout(bottom);
    _layout->setChild(content);

    // The status icon's check grows from nothing over 300 ms.
    _checkGrow->setDuration(300);
    _checkGrow->setCurves(ui::curves::easeOut);
    _checkGrow->onTick([this] { updateUsernameStatus(); });

    applyTheme();
    setStep(0);
}

RegisterPage::~RegisterPage() {
    _debounceTimer.cancel();
    _statusSpin.cancel();
}

QWidget *RegisterPage::avatarPicker() const { return _avatar; }

// Callers pass a setter instead of a finished text, so that live texts can apply it. When none
// were found it runs once, right here, with the text of the current language.
void RegisterPage::bindText(QObject *target, const char16_t *key, std::function<void(const QString &)> apply) {
    if (_texts) _texts->bind(target, QString::fromUtf16(key), std::move(apply));
    else apply(i18n::currentTexts().get(key));
}

// Needs a column already set on its widget: the labels take column->parentWidget() as their
// parent. They are also put into _titles and _greyTexts, from which applyTheme() colours them.
void RegisterPage::addHeading(QVBoxLayout *column, const char16_t *title, const char16_t *subtitle) {
    QWidget *parent = column->parentWidget();
    auto *t = makeLabel(QString(), 24, QFont::Bold, parent);
    auto *s = makeLabel(QString(), 14, QFont::Normal, parent);
    bindText(t, title, [t](const QString &text) { t->setText(text); });
    bindText(s, subtitle, [s](const QString &text) { s->setText(text); });
    _titles << t;
    _greyTexts << s;
    column->addWidget(t);
    column->addSpacing(6);
    column->addWidget(s);
    column->addSpacing(24);
}

// Returns the step without a parent; the stacked widget it is added to becomes its owner. Nothing
// is played or checked here: updateWink() starts the picture, and the user name's textChanged
// signal starts the check.
QWidget *RegisterPage::buildAccountStep() {
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("accountStep"));
    auto *col = new QVBoxLayout(step);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *wink = new QLabel(step);
    wink->setObjectName(QStringLiteral("winkPicture"));
    wink->setFixedSize(100, 100);
    _wink = new QMovie(QStringLiteral(":/assets/icons/chat/wink_3bcb645d.gif"), QByteArray(), wink);
    _wink->setScaledSize(QSize(100, 100));
    wink->setMovie(_wink);
    col->addWidget(wink, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    addHeading(col, u"create_account", u"register_account_subtitle");

    _username = new AuthTextField(LineIcon::atSign, step);
    _username->setObjectName(QStringLiteral("usernameField"));
    bindText(_username, u"register_username_hint", [this](const QString &t) { _username->setPlaceholderText(t); });
    _username->setMaxLength(kFieldMaxLength);
    _username->setValidator(new UsernameCharFilter(_username));
    _username->setPlainInput();
    _password = new AuthTextField(LineIcon::lock, step);
    _password->setObjectName(QStringLiteral("passwordField"));
    bindText(_password, u"register_password_hint", [this](const QString &t) { _password->setPlaceholderText(t); });
    _password->setMaxLength(kFieldMaxLength);
    _password->setPasswordField(true);
    _confirm = new AuthTextField(LineIcon::lock, step);
    _confirm->setObjectName(QStringLiteral("confirmPasswordField"));
    bindText(_confirm, u"confirm_password", [this](const QString &t) { _confirm->setPlaceholderText(t); });
    _confirm->setMaxLength(kFieldMaxLength);
    _confirm->setPasswordField(true);
    connect(_username, &QLineEdit::textChanged, this, [this] {
        _clearError();
        _onUsernameChanged();
    });
    connect(_password, &QLineEdit::textChanged, this, [this] { _clearError(); });
    connect(_confirm, &QLineEdit::textChanged, this, [this] { _clearError(); });
    col->addWidget(_username);
    col->addSpacing(14);
    col->addWidget(_password);
    col->addSpacing(14);
    col->addWidget(_confirm);
    _accountError = new ErrorLine(step);
    col->addWidget(_accountError);
    col->addSpacing(20);
    _nextButton = new LoadingButton(QString(), step);
    bindText(_nextButton, u"next", [this](const QString &t) { _nextButton->setLabel(t); });
    _nextButton->setObjectName(QStringLiteral("nextButton"));
    connect(_nextButton, &QPushButton::clicked, this, [this] { _nextStep(); });
    col->addWidget(_nextButton);
    QWidget::setTabOrder(_username, _password);
    QWidget::setTabOrder(_password, _confirm);
    QWidget::setTabOrder(_confirm, _nextButton);
    return step;
}

// The child widgets report a tap, a toggle and an opened agreement through callbacks.
// _agreedToTerms is a copy of the row's state, kept by onToggled and read in _register().
QWidget *RegisterPage::buildProfileStep() {
    auto *step = new QWidget;
    step->setObjectName(QStringLiteral("profileStep"));
    auto *col = new QVBoxLayout(step);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _avatar = new RegisterAvatarPicker(step);
    _avatar->onTap = [this] { _pickAvatar(); };
    col->addWidget(_avatar, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    addHeading(col, u"complete_profile", u"register_profile_subtitle");
    _nickname = new AuthTextField(LineIcon::face, step);
    _nickname->setObjectName(QStringLiteral("nicknameField"));
    bindText(_nickname, u"nickname", [this](const QString &t) { _nickname->setPlaceholderText(t); });
    _nickname->setMaxLength(kNicknameMaxLength);
    connect(_nickname, &QLineEdit::textChanged, this, [this](const QString &text) {
        _clearError();
        _avatar->setName(text);
    });
    col->addWidget(_nickname);
    _profileError = new ErrorLine(step);
    col->addWidget(_profileError);
    col->addSpacing(12);
    _agreement = new AgreementRow(QString(), step);
    bindText(_agreement, u"agree_terms_prefix", [this](const QString &t) { _agreement->setPrefix(t); });
    _agreement->onToggled = [this](bool on) { _agreedToTerms = on; };
    _agreement->onOpenAgreement = [this](AgreementType type) { _openAgreement(type); };
    col->addWidget(_agreement);
    col->addSpacing(16);
    _registerButton = new LoadingButton(QString(), step);
    bindText(_registerButton, u"complete_register", [this](const QString &t) { _registerButton->setLabel(t); });
    _registerButton->setObjectName(QStringLiteral("registerButton"));
    connect(_registerButton, &QPushButton::clicked, this, [this] { _register(); });
    col->addWidget(_registerButton);
    QWidget::setTabOrder(_nickname, _agreement);
    QWidget::setTabOrder(_agreement, _registerButton);
    return step;
}

// Ends with the status icon because its pixmap has theme colours painted in and must be made anew.
void RegisterPage::applyTheme() {
    const bool dark = theme::AppTheme::isDark();
    for (QLabel *t : _titles)
        t->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(dark ? "#FFFFFF" : "#000000"));
    for (QLabel *g : _greyTexts)
        g->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(QColor::fromRgba(theme::kGrey).name()));
    updateUsernameStatus();
}

void RegisterPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

void RegisterPage::setStep(int step) {
    const bool animate = isVisible() && step != _currentStep;
    // The old step must be grabbed before setCurrentIndex() hides it. The overlay deletes itself
    // after the fade. There is no fade while the page is hidden, as in the constructor, or when
    // the step does not change.
    if (animate) new StepFade(_steps, _steps->grab());
    _currentStep = step;
    _steps->setCurrentIndex(step);
    _indicator->setStep(step);
    // Each step shows the one error line while it is current.
    _accountError->setMessage(step == 0 ? _errorMessage : std::nullopt);
    _profileError->setMessage(step == 1 ? _errorMessage : std::nullopt);
    updateWink();
    if (step == 1) _avatar->appear();
}

// Called from setStep(), showEvent() and hideEvent(), the moments when either condition can
// change. A paused picture goes on from the frame it stopped at; start() covers one that has not
// run yet or has ended.
void RegisterPage::updateWink() {
    // The animated picture plays only while its step is on screen.
    if (isVisible() && _currentStep == 0) {
        if (_wink->state() == QMovie::Paused) _wink->setPaused(false);
        else if (_wink->state() != QMovie::Running) _wink->start();
    } else if (_wink->state() == QMovie::Running) {
        _wink->setPaused(true);
    }
}

void RegisterPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateWink();
}

void RegisterPage::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    updateWink();
}

// Drives both buttons at once, whichever step is shown; _isLoading is what _nextStep() and
// _register() test to refuse a second run.
void RegisterPage::setLoading(bool loading) {
    _isLoading = loading;
    _nextButton->setLoading(loading);
    _registerButton->setLoading(loading);
}

// Stores the message as well as showing it, so that setStep() can hand it to the error line of the
// step it switches to.
void RegisterPage::_showError(const std::optional<QString> &message) {
    _errorMessage = message;
    (_currentStep == 0 ? _accountError : _profileError)->setMessage(message);
    HapticFeedback::heavy();
}

void RegisterPage::_clearError() {
    if (!_errorMessage) return;
    _errorMessage.reset();
    _accountError->setMessage(std::nullopt);
    _profileError->setMessage(std::nullopt);
}

void RegisterPage::_openAgreement(AgreementType type) { AgreementPage::open(this, type); }

// The order of the tests matters: a short name hides any answer, and a running check hides an
// older one. _usernameAvailable has three states; when it is empty it equals neither true nor
// false, so a failed check or one not yet made ends at none.
RegisterPage::UsernameStatus RegisterPage::usernameStatus() const {
    if (_username->text().trimmed().size() < kUsernameMinLength) return UsernameStatus::none;
    if (_isCheckingUsername) return UsernameStatus::checking;
    if (_usernameAvailable == true) return UsernameStatus::available;
    if (_usernameAvailable == false) return UsernameStatus::taken;
    return UsernameStatus::none;
}

void RegisterPage::updateUsernameStatus() {
    const UsernameStatus s = usernameStatus();
    const qreal dpr = devicePixelRatioF();
    QPixmap pm;
    if (s == UsernameStatus::checking) {
        // The pixmap has 20 * dpr real pixels a side but is painted in 20 x 20 logical units: at a
        // dpr of 1.5 it is 30 x 30 pixels, and the drawing coordinates stay the same.
        pm = QPixmap(QSize(20, 20) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        // The painter ends with this block, before the pixmap is handed to the field below.
        QPainter p(&pm);
        ProgressRing::paint(p, QRectF(0, 0, 20, 20), QColor::fromRgba(theme::kAccent), 2);
    } else if (s == UsernameStatus::available) {
        // The check grows around the centre (10, 10): at grow 0.5 its side is 10 and the rectangle
        // starts at 5, 5. Once the animation is over it is drawn at full size.
        const double grow = _checkGrow->isRunning() ? _checkGrow->curved() : 1.0;
        pm = QPixmap(QSize(20, 20) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        const double side = 20 * grow;
        LineIcons::paint(p, LineIcon::checkCircle, QRectF(10 - side / 2, 10 - side / 2, side, side),
                         QColor(0x34, 0xC7, 0x59));
    } else if (s == UsernameStatus::taken) {
        pm = LineIcons::pixmap(LineIcon::cancel, 20, theme::AppTheme::active().colors.error, dpr);
    }
    _username->setTrailingPixmap(pm);
    // The ring turns only while a check runs.
    if (s == UsernameStatus::checking) {
        // The timer calls this same method every 50 ms, so the isActive() test keeps a tick from
        // starting a further timer.
        if (!_statusSpin.isActive()) {
            QPointer<RegisterPage> self(this);
            _statusSpin = scheduler().periodic(50, [self] {
                if (self) self->updateUsernameStatus();
            });
        }
    } else {
        _statusSpin.cancel();
    }
}

// Each change cancels the waiting check and starts the delay again, so quick typing leads to one
// request, for the last name. A check already sent is not stopped; its answer is dropped on
// arrival if the field then holds another name.
void RegisterPage::_onUsernameChanged() {
    const QString name = _username->text().trimmed();
    _debounceTimer.cancel();
    // An answer belongs to the name it was asked for: any change forgets it.
    _usernameAvailable.reset();
    _usernameMessage.reset();
    _isCheckingUsername = false;
    _checkGrow->stop();
    if (name.size() >= kUsernameMinLength) {
        QPointer<RegisterPage> self(this);
        _debounceTimer = scheduler().singleShot(kDebounceMs, [self, name] {
            if (self) self->_checkUsernameAvailability(name);
        });
    }
    updateUsernameStatus();
}

// Takes the name by value, as the coroutine needs it after the wait to tell whether the answer
// still fits the field.
QCoro::Task<void> RegisterPage::_checkUsernameAvailability(QString username) {
    if (username.size() < kUsernameMinLength) co_return;
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    auto client = c->read(apiClientProvider);
    _isCheckingUsername = true;
    updateUsernameStatus();
    QPointer<RegisterPage> self(this);
    Json body = Json::object();
    body["username"] = toStd(username);
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/auth/check-username"), body);
    if (!self) co_return;
    // The field moved on: this answer is about another name.
    if (_username->text().trimmed() != username) co_return;
    _isCheckingUsername = false;
    _usernameAvailable.reset();
    _usernameMessage.reset();
    // Any other answer, such as a failed request, leaves the availability unset: the icon goes
    // away and the name counts as neither free nor taken.
    if (r.code == 0 && r.data && r.data->is_object()) {
        const Json &data = *r.data;
        const auto available = data.find("available");
        // A missing or non-boolean field counts as taken. The optional has a value from here on,
        // which the test of *_usernameAvailable below relies on.
        _usernameAvailable = available != data.end() && available->is_boolean() && available->get<bool>();
        const auto message = data.find("message");
        if (message != data.end() && message->is_string())
            _usernameMessage = QString::fromStdString(message->get<std::string>());
        if (*_usernameAvailable) _checkGrow->forward(0.0);
    }
    updateUsernameStatus();
}

// The validation also gets the state of the availability check and the server's message, not just
// the three texts. The step changes only when it returns no error.
void RegisterPage::_nextStep() {
    if (_isLoading) return;
    if (const auto error = auth::validateRegisterAccount(_username->text(), _password->text(), _confirm->text(),
                                                         _usernameAvailable, _usernameMessage, _isCheckingUsername,
                                                         i18n::currentTexts())) {
        _showError(*error);
        return;
    }
    HapticFeedback::medium();
    setStep(1);
}

// Serves the layout's back button on both steps: from the profile step it returns to the account
// step, from the account step it leaves for the login page.
void RegisterPage::_goBack() {
    HapticFeedback::selection();
    if (_currentStep == 0) {
        if (router::AppRouter *r = router::AppRouter::of(this)) r->goNamed(QStringLiteral("login"));
        return;
    }
    setStep(0); // the fields keep their texts
}

QCoro::Task<void> RegisterPage::_pickAvatar() {
    QPointer<RegisterPage> self(this);
    const SharedFuture<std::optional<QString>> picked = ImageFilePicker::pickImage(this);
    const std::optional<QString> path = co_await picked;
    if (!self || !path) co_return; // a cancel changes nothing
    // The path is stored at once and the preview is decoded on its own, so registering does not
    // have to wait for it.
    _avatarPath = *path;
    _avatar->setPicture(*path);
}

// Once the account is created the registration counts as done: an exception from the avatar upload
// does not turn it into an error for the user, and the page still goes home.
QCoro::Task<void> RegisterPage::_register() {
    if (_isLoading) co_return;
    if (const auto error = auth::validateRegisterProfile(_agreedToTerms, _nickname->text(), i18n::currentTexts())) {
        _showError(*error);
        co_return;
    }
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    HapticFeedback::medium();
    // Set before the first wait, so a second click during the request returns at the top.
    setLoading(true);
    // The avatar steps run to their end even when the page is replaced
    // meanwhile (the signed-in state leads home by itself): they hold what
    // they need from here on.
    auto service = c->read(authServiceProvider);
    auto uploads = c->read(uploadServiceProvider);
    auto client = c->read(apiClientProvider);
    const QString username = _username->text();
    const QString password = _password->text();
    const QString nickname = _nickname->text(); // all exactly as typed
    const std::optional<QString> avatarPath = _avatarPath;
    QPointer<RegisterPage> self(this);
    const QString deviceId = co_await DeviceService::getDeviceId();
    const QString deviceName = co_await DeviceService::getDeviceName();
    const ApiResponse<Json> r = co_await service->registerUser(username, password, nickname, deviceId, deviceName);
    // On failure the loading state is lifted so the user can correct the fields and try again; a
    // page that is gone shows nothing.
    if (!r.isSuccess()) {
        if (!self || !auth::isMounted(self)) co_return;
        setLoading(false);
        _showError(r.message);
        co_return;
    }
    // The avatar comes after the account, since it is set on the current user (/user/me). It is
    // optional: without a picked path the block is skipped, and an upload that returns no address
    // leaves the profile as it is.
    if (avatarPath) {
        try {
            const std::optional<QString> url = co_await uploads->uploadAvatar(*avatarPath);
            if (url) {
                Json body = Json::object();
                body["avatar"] = toStd(*url);
                co_await client->put(QStringLiteral("/user/me"), body);
                co_await service->getCurrentUser();
            }
        } catch (const std::exception &e) {
            LOG_LINE("Register", QStringLiteral("Avatar upload failed: ") + QString::fromUtf8(e.what()));
        }
    }
    // If the signed-in state has already replaced the page, it does not navigate a second time.
    if (!self || !auth::isMounted(self)) co_return;
    setLoading(false);
    // The local variable has the name of the namespace, but a name before :: is not looked up
    // among variables, so router::AppRouter still resolves.
    if (router::AppRouter *router = router::AppRouter::of(this)) router->go(QStringLiteral("/home"));
}

} // namespace lirune
