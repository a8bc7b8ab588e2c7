/*
 * Builds and drives the page where a user takes money out of the wallet: balance, amount, method,
 * the fields that method asks for, then a pay-password check and the request. The constructor
 * creates the fixed controls and starts _loadMethodsFromServer, which fills _methods and selects
 * the first enabled entry. _selectMethod copies an entry into _selectedMethod and has rebuildForm
 * recreate its fields. Typing, wallet changes and method changes end in refresh, which derives
 * labels and button state from the current data. _submit runs the checks, asks for the password,
 * verifies it and sends the request. Coroutines and sheet callbacks can resume after the page is
 * gone, so they test a guard or QPointer before using it.
 */
#include "features/wallet/pages/withdraw_page.h"

#include "core/i18n/live_texts.h"
#include "core/i18n/current_texts.h"
#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/services/wallet_service.h"
#include "features/wallet/utils/amount_input_filter.h"
#include "features/wallet/utils/amount_text.h"
#include "features/wallet/utils/pay_password_prompt.h"
#include "features/wallet/widgets/pay_password_dialog.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "features/wallet/widgets/payment_request_parts.h"
#include "features/wallet/widgets/wallet_form_card.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {
namespace {

// The style sheets of the "withdraw all" and submit buttons spell the same colour out as #1E9AFE,
// so a change here has to be made there too.
const QColor kWithdrawBlue(0xFF1E9AFE);

// The method icon: a white glyph on a square of the method's colour.
void paintWithdrawMethodIcon(QPainter &p, const QString &icon, const QRectF &box) {
    // An icon name that matches none of the three cases keeps this blue and gets the plain card
    // outline drawn in the last branch.
    QColor colour(0xFF1E9AFE);
    if (icon == QStringLiteral("alipay")) colour = QColor(0xFF1677FF);
    else if (icon == QStringLiteral("wechat")) colour = QColor(0xFF07C160);
    else if (icon == QStringLiteral("bank")) colour = QColor(0xFFFF6B00);
    // Pen, brush and render hints are changed below; the save and restore pair keeps them from
    // leaking into the caller's own drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, 8, 8);
    // The glyph is inset by 22% on each side. In a 36 px box that is 7.92 px a side, leaving a
    // glyph 20.16 px wide.
    const QRectF glyph = box.adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22, -box.height() * 0.22);
    if (icon == QStringLiteral("alipay")) {
        paintWalletIcon(p, WalletIcon::yuan, glyph, Qt::white);
    } else if (icon == QStringLiteral("wechat")) {
        LineIcons::paint(p, LineIcon::chatBubble, glyph, Qt::white);
    } else {
        // The outlines below are laid out on a 24 by 24 grid, and u is the size of one grid unit:
        // 20.16 / 24 = 0.84 px for a 36 px box. The shapes therefore scale with the box, while the
        // pen width stays at 1.8.
        const double u = glyph.width() / 24.0;
        const QPointF o = glyph.topLeft();
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (icon == QStringLiteral("bank")) {
            p.drawPolygon(QPolygonF{o + QPointF(3 * u, 9 * u), o + QPointF(12 * u, 4 * u), o + QPointF(21 * u, 9 * u)});
            // Four columns, placed evenly around the grid's centre at 12, stand between the roof
            // above and the base line below.
            for (double x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(o + QPointF(x * u, 11 * u), o + QPointF(x * u, 17 * u));
            p.drawLine(o + QPointF(3 * u, 20 * u), o + QPointF(21 * u, 20 * u));
        } else {
            p.drawRoundedRect(QRectF(o + QPointF(3 * u, 6 * u), QSizeF(18 * u, 13 * u)), 2 * u, 2 * u);
            p.drawLine(o + QPointF(3 * u, 10 * u), o + QPointF(21 * u, 10 * u));
        }
    }
    p.restore();
}

// The method tile: icon, name and description, or "请选择提现方式"; an arrow down.
class WithdrawMethodTile final : public QAbstractButton {
public:
    explicit WithdrawMethodTile(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("withdrawMethodTile"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(64);
    }
    // The tile keeps its own copy of the method, so a later change to the page's selection shows
    // here only after another call. An empty optional brings back the hint.
    void setMethod(const std::optional<WithdrawMethodConfig> &m) {
        _method = m;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_method ? kWithdrawBlue : QColor(0xFFE5E5EA), _method ? 1.5 : 1));
        p.setBrush(Qt::NoBrush);
        // The inset is half of the thicker 1.5 px pen, so the stroke, which is centred on the
        // path, stays inside the widget instead of being cut off at its edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
        // The text starts after the icon, which spans 12 to 48, and leaves 36 px on the right for
        // the arrow. A tile 300 px wide gives 300 - 60 - 36 = 204 px of text; one narrower than 96
        // px is clamped to 0 rather than going negative.
        const int left = 60, w = std::max(0, width() - left - 36);
        if (_method) {
            paintWithdrawMethodIcon(p, _method->icon, QRectF(12, height() / 2.0 - 18, 36, 36));
            p.setPen(paymentInk());
            p.setFont(theme::appFont(15, QFont::Medium));
            // The two text lines sit around the middle: at the fixed height of 64 the name takes y
            // 12 to 32 and the description starts at 34.
            p.drawText(QRect(left, height() / 2 - 20, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(p.font()).elidedText(_method->name, Qt::ElideRight, w));
            p.setPen(paymentGrey());
            p.setFont(theme::appFont(12));
            p.drawText(QRect(left, height() / 2 + 2, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       _method->description.value_or(QString()));
        } else {
            p.save();
            p.setPen(QPen(paymentGrey(), 1.8));
            p.drawRoundedRect(QRectF(18, height() / 2.0 - 10, 24, 20), 3, 3);
            p.restore();
            p.setPen(paymentGrey());
            p.setFont(theme::appFont(15));
            p.drawText(QRect(left, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"withdraw_choose_method_hint"));
        }
        QPen arrow(paymentGrey(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(arrow);
        const QPointF c(width() - 22, height() / 2.0);
        p.drawPolyline(QPolygonF{c + QPointF(-5, -2.5), c + QPointF(0, 2.5), c + QPointF(5, -2.5)});
    }

private:
    std::optional<WithdrawMethodConfig> _method;
};

// One sheet covers both control types because a select field shows a QPushButton where the other
// fields show a QLineEdit. The left alignment makes the button's text start like that of an edit.
QString withdrawFieldStyle() {
    return theme::AppTheme::isDark()
               ? QStringLiteral("QLineEdit,QPushButton{border:none;border-radius:8px;padding:0 12px;background:#2C2C2E;"
                                "color:#FFFFFF;text-align:left;}")
               : QStringLiteral("QLineEdit,QPushButton{border:none;border-radius:8px;padding:0 12px;background:#F2F2F7;"
                                "color:#1D1D1F;text-align:left;}");
}

} // namespace

// Both services may be null: the connection to the wallet is then skipped and the method loading
// returns at once. The controls must all exist before the coroutine starts at the end, since it
// can run into refresh, which uses them without null checks.
WithdrawPage::WithdrawPage(std::shared_ptr<WalletNotifier> wallet, std::shared_ptr<WalletService> service, QWidget *parent)
    : QWidget(parent), _wallet(std::move(wallet)), _service(std::move(service)) {
    setObjectName(QStringLiteral("withdrawPage"));
    auto *live = new i18n::LiveTexts(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _header = new PaymentHeaderBar(kWithdrawBlue, QString(), this);
    live->bindTo(_header, QStringLiteral("wallet_withdraw"), &PaymentHeaderBar::setTitle);
    _header->onBack = [this] { closePage(); };
    col->addWidget(_header);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 24);
    body->setSpacing(12);

    // Balance.
    auto *balanceCard = new WalletFormCard(content);
    {
        auto *row = new QWidget(balanceCard);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *glyph = new QLabel(row);
        // The pixmap is allocated in device pixels but painted in logical ones: at a ratio of 2 it
        // is 48 by 48 pixels, and the 24 by 24 rectangle below still fills it. The inner block
        // ends the painter before the pixmap is handed to the label.
        QPixmap pic(QSize(24, 24) * devicePixelRatioF());
        pic.setDevicePixelRatio(devicePixelRatioF());
        pic.fill(Qt::transparent);
        {
            QPainter p(&pic);
            p.setRenderHint(QPainter::Antialiasing);
            paintWalletIcon(p, WalletIcon::yuan, QRectF(0, 0, 24, 24), kWithdrawBlue);
        }
        glyph->setPixmap(pic);
        line->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *available = paymentLabel(QString(), 13, paymentGrey(), row);
        live->bindTo(available, QStringLiteral("withdraw_available_balance"), &QLabel::setText);
        texts->addWidget(available);
        _balance = paymentLabel(QString(), 22, paymentInk(), row, QFont::DemiBold);
        _balance->setObjectName(QStringLiteral("withdrawBalance"));
        texts->addWidget(_balance);
        line->addLayout(texts, 1);
        auto *all = new QPushButton(row);
        live->bindTo(all, QStringLiteral("withdraw_all"), &QAbstractButton::setText);
        all->setObjectName(QStringLiteral("withdrawAll"));
        all->setCursor(Qt::PointingHandCursor);
        all->setFlat(true);
        all->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#1E9AFE;background:transparent;}"));
        // The field gets the balance's text(), while the labels use yuanText(). refresh is called
        // explicitly because textChanged does not fire when the field already holds the same text.
        connect(all, &QPushButton::clicked, this, [this] {
            const Money balance = _wallet && _wallet->state().wallet ? _wallet->state().wallet->balance : Money{};
            _amountField->setText(balance.text());
            refresh();
        });
        line->addWidget(all);
        balanceCard->addRow(row);
    }
    body->addWidget(balanceCard);

    // Amount.
    auto *amountCard = new WalletFormCard(content);
    live->bindTo(amountCard->addCaption(QString()), QStringLiteral("withdraw_amount"), &QLabel::setText);
    {
        auto *row = new QWidget(amountCard);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(paymentLabel(QStringLiteral("¥"), 24, paymentInk(), row, QFont::DemiBold));
        _amountField = new QLineEdit(row);
        _amountField->setObjectName(QStringLiteral("withdrawAmountField"));
        _amountField->setPlaceholderText(QStringLiteral("0.00"));
        _amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _amountField->setFrame(false);
        _amountField->setFont(theme::appFont(26, QFont::DemiBold));
        AmountInputFilter::attach(_amountField);
        connect(_amountField, &QLineEdit::textChanged, this, [this] { refresh(); });
        line->addWidget(_amountField, 1);
        amountCard->addRow(row);
    }
    // Left empty here; refresh fills it from the selected method and hides it while there is none.
    _limits = paymentLabel(QString(), 12, paymentGrey(), amountCard);
    _limits->setObjectName(QStringLiteral("withdrawLimits"));
    amountCard->addRow(_limits);
    body->addWidget(amountCard);

    // Method and its form.
    auto *methodCard = new WalletFormCard(content);
    live->bindTo(methodCard->addCaption(QString()), QStringLiteral("withdraw_method"), &QLabel::setText);
    auto *tile = new WithdrawMethodTile(methodCard);
    connect(tile, &QAbstractButton::clicked, this, [this] { _showMethodPicker(); });
    // Kept so that rebuildForm can pass the selection on; it casts this pointer back to
    // WithdrawMethodTile, so nothing but that type may be stored here.
    _methodTile = tile;
    methodCard->addRow(tile);
    _form = new QWidget(methodCard);
    _formColumn = new QVBoxLayout(_form);
    _formColumn->setContentsMargins(0, 0, 0, 0);
    _formColumn->setSpacing(8);
    methodCard->addRow(_form);
    body->addWidget(methodCard);

    _submitButton = new QPushButton(content);
    _submitButton->setObjectName(QStringLiteral("withdrawSubmit"));
    _submitButton->setCursor(Qt::PointingHandCursor);
    _submitButton->setFixedHeight(48);
    _submitButton->setFont(theme::appFont(16, QFont::DemiBold));
    _submitButton->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:12px;background:#1E9AFE;color:#FFFFFF;}"
                                                "QPushButton:disabled{background:#A5D3FE;color:#FFFFFF;}"));
    // A child of the button, so it is drawn on top of it. refresh finds it by type, centres it and
    // blanks the button's text while it shows.
    auto *spinner = new ProgressRing(20, Qt::white, 2.5, _submitButton);
    spinner->setObjectName(QStringLiteral("withdrawSpinner"));
    spinner->hide();
    connect(_submitButton, &QPushButton::clicked, this, [this] { (void)_submit(); });
    body->addWidget(_submitButton);
    _footnote = paymentLabel(QString(), 12, paymentGrey(), content);
    _footnote->setObjectName(QStringLiteral("withdrawFootnote"));
    _footnote->setAlignment(Qt::AlignCenter);
    body->addWidget(_footnote);
    body->addStretch(1);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);

    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { refresh(); });
    // The fee lines and the form's heading follow a language change; what was typed stays.
    live->onChange([this] {
        // _selectedMethod is a copy and not a reference into _methods, so it has to be
        // retranslated separately.
        for (WithdrawMethodConfig &m : _methods) m.retranslate();
        if (_selectedMethod) _selectedMethod->retranslate();
        if (_formHeading) _formHeading->setText(i18n::currentTexts().get(u"withdraw_payee_info"));
        // isHidden tells whether a label itself was hidden, whatever the state of its parents, so
        // this also works while the page is covered. Validating again only when an error is
        // already showing keeps a language change from raising errors on a form nobody has
        // submitted.
        const bool shownErrors = std::any_of(_fieldErrors.cbegin(), _fieldErrors.cend(),
                                             [](const QLabel *error) { return !error->isHidden(); });
        if (shownErrors) (void)validateForm();
        // The tile looks its hint up while painting, so a repaint is enough to pick up the new
        // language.
        _methodTile->update();
        refresh();
    });
    rebuildForm();
    (void)_loadMethodsFromServer();
}

WithdrawPage::~WithdrawPage() = default;

// Without an application container the page is still built, but with no wallet and no service: it
// loads no methods and shows a default balance.
WithdrawPage *WithdrawPage::create() {
    AppContainer *c = AppContainer::current();
    if (!c) return new WithdrawPage(nullptr, nullptr);
    return new WithdrawPage(c->read(walletProvider), c->read(walletServiceProvider));
}

Money WithdrawPage::_amount() const { return AmountText::parse(_amountField->text()); }

// Asks isHidden instead of isVisible, so the text is also returned while the page itself is not on
// screen. With no method selected refresh has hidden the label, and the result is empty.
QString WithdrawPage::limitsText() const { return _limits->isHidden() ? QString() : _limits->text(); }

// Starts from the constructor and runs there up to the first wait. An answer with a nonzero code
// or no data leaves the methods and the selection as they were.
QCoro::Task<void> WithdrawPage::_loadMethodsFromServer() {
    // The local shared pointer keeps the service alive across the wait, even if the page and its
    // own pointer are destroyed meanwhile.
    std::shared_ptr<WalletService> service = _service;
    if (!service) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    try {
        auto loading = service->getWithdrawMethods();
        const auto answer = co_await std::move(loading);
        // The guard is tested first, because the members below must not be touched once the page
        // is gone.
        if (!alive || answer.code != 0 || !answer.data) co_return;
        _methods.clear();
        for (const WithdrawMethod &m : *answer.data) _methods.push_back(WithdrawMethodConfig::from(m));
        // Takes the first enabled entry in server order: with the first disabled and the next two
        // enabled, the second is selected. If none is enabled, the selection does not change and
        // only the refresh after the loop runs.
        for (const WithdrawMethodConfig &m : std::as_const(_methods)) {
            if (!m.isEnabled) continue;
            _selectMethod(m);
            break;
        }
        refresh();
    } catch (const std::exception &e) {
        LOG_LINE("Withdraw", QStringLiteral("Load methods error: ") + QString::fromUtf8(e.what()));
    }
}

// The assignment comes first, since rebuildForm and refresh both read _selectedMethod.
void WithdrawPage::_selectMethod(const WithdrawMethodConfig &method) {
    _selectedMethod = method;
    rebuildForm();
    refresh();
}

// Clears the old controls and creates new ones for _selectedMethod, in the order of its fields.
// Each field gets an entry under its key in _fieldControllers and _fieldErrors; fieldTexts,
// validateForm and chooseOption find the controls that way. With no method the form is hidden and
// stays empty.
void WithdrawPage::rebuildForm() {
    // Values typed for the previous method go with its controls.
    while (QLayoutItem *item = _formColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater takes effect only once control is back in the event loop, so the old
            // control is hidden now to keep it from showing next to the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it does not delete the widget it
        // held, which is why the two are released separately.
        delete item;
    }
    // The maps hold plain pointers to controls that are now due for deletion, so they are emptied
    // before anything can look one up.
    _fieldControllers.clear();
    _fieldValues.clear();
    _fieldErrors.clear();
    static_cast<WithdrawMethodTile *>(_methodTile)->setMethod(_selectedMethod);
    _form->setVisible(_selectedMethod.has_value());
    if (!_selectedMethod) return;
    auto *divider = new QWidget(_form);
    divider->setFixedHeight(1);
    divider->setStyleSheet(theme::AppTheme::isDark() ? QStringLiteral("background:#38383A;")
                                                     : QStringLiteral("background:#EEEEEE;"));
    _formColumn->addWidget(divider);
    _formHeading = paymentLabel(i18n::currentTexts().get(u"withdraw_payee_info"), 14, paymentGrey(), _form, QFont::Medium);
    _formColumn->addWidget(_formHeading);
    for (const FormFieldConfig &field : std::as_const(_selectedMethod->fields)) {
        _formColumn->addWidget(paymentLabel(field.label, 13, paymentInk(), _form));
        auto *edit = new QLineEdit(_form);
        edit->setObjectName(QStringLiteral("withdrawField_") + field.key);
        edit->setFixedHeight(44);
        edit->setStyleSheet(withdrawFieldStyle());
        edit->setPlaceholderText(field.hint.value_or(QString()));
        // The hint only suggests a digit keyboard on platforms with an on-screen one; what the
        // field accepts is decided by the filter connected further down.
        if (field.type == FormFieldType::phone || field.type == FormFieldType::number ||
            field.type == FormFieldType::bankCard)
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        _fieldControllers.insert(field.key, edit);
        if (field.type == FormFieldType::select) {
            // The choice is written into the hidden text control; a button opens the list.
            edit->hide();
            auto *drop = new QPushButton(_form);
            drop->setObjectName(QStringLiteral("withdrawSelect_") + field.key);
            drop->setFixedHeight(44);
            drop->setCursor(Qt::PointingHandCursor);
            drop->setStyleSheet(withdrawFieldStyle());
            drop->setText(field.hint.value_or(QString()));
            const bool hasOptions = field.options && !field.options->isEmpty();
            drop->setEnabled(hasOptions);
            // The lambda needs its own copy: field refers into _selectedMethod, which is replaced
            // when another method is chosen, and the sheet's result comes back later still.
            const FormFieldConfig f = field;
            connect(drop, &QPushButton::clicked, this, [this, f] {
                auto *sheet = new QWidget;
                sheet->setObjectName(QStringLiteral("withdrawOptionSheet"));
                auto *col = new QVBoxLayout(sheet);
                col->setContentsMargins(16, 14, 16, 20);
                for (const QString &option : f.options.value_or(QStringList())) {
                    auto *row = new QPushButton(option, sheet);
                    row->setFixedHeight(48);
                    row->setFlat(true);
                    connect(row, &QPushButton::clicked, sheet, [sheet, option] { ui::ModalRoute::closeFrom(sheet, option); });
                    col->addWidget(row);
                }
                // The sheet closes at some later time, when the page may already be gone. An
                // invalid result leaves the field as it was; a valid one carries the option's
                // text.
                QPointer<WithdrawPage> self(this);
                ui::showBottomSheet(this, sheet).then([self, key = f.key](const QVariant &chosen) {
                    if (self && chosen.isValid()) self->chooseOption(key, chosen.toString());
                });
            });
            // Any change of the hidden edit's text shows on the button, and an empty text brings
            // the hint back. With drop as the context object, the connection ends when the button
            // is deleted.
            connect(edit, &QLineEdit::textChanged, drop, [drop, hint = field.hint.value_or(QString())](const QString &t) {
                drop->setText(t.isEmpty() ? hint : t);
            });
            _formColumn->addWidget(edit);
            _formColumn->addWidget(drop);
        } else {
            if (field.maxLength) edit->setMaxLength(*field.maxLength);
            const FormFieldConfig f = field;
            // textEdited fires for user edits but not for setText, so writing the filtered text
            // back does not run this handler again. It does raise textChanged, which brings the
            // page up to date.
            connect(edit, &QLineEdit::textEdited, edit, [edit, f](const QString &text) {
                const QString kept = f.filtered(text);
                if (kept != text) edit->setText(kept);
            });
            _formColumn->addWidget(edit);
        }
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
        QLabel *error = paymentLabel(QString(), 12, QColor(0xFFF56C6C), _form);
        error->setObjectName(QStringLiteral("withdrawError_") + field.key);
        error->hide();
        _fieldErrors.insert(field.key, error);
        _formColumn->addWidget(error);
    }
}

// The choice is stored twice because it is read from two places: validateForm takes select values
// from _fieldValues, while _canSubmit and the request read the hidden edit through fieldTexts.
void WithdrawPage::chooseOption(const QString &key, const QString &option) {
    _fieldValues.insert(key, option);
    if (QLineEdit *edit = _fieldControllers.value(key)) edit->setText(option);
    refresh();
}

// Covers select fields too, as their hidden edits are registered in the same map.
QHash<QString, QString> WithdrawPage::fieldTexts() const {
    QHash<QString, QString> out;
    for (auto it = _fieldControllers.begin(); it != _fieldControllers.end(); ++it) out.insert(it.key(), it.value()->text());
    return out;
}

// The null test comes first, so without a method the answer is false and nothing is dereferenced.
// refresh uses this to enable the button, and _submit checks it again.
bool WithdrawPage::_canSubmit() const { return _selectedMethod && _selectedMethod->canSubmit(_amount(), fieldTexts()); }

// Recomputes everything that depends on wallet, method, amount or submitting state, so callers
// change the state first and then call this. It writes to labels, button and spinner but not to
// the input fields: their textChanged signals lead back here, and setting one could recurse.
void WithdrawPage::refresh() {
    const Money balance = _wallet && _wallet->state().wallet ? _wallet->state().wallet->balance : Money{};
    _balance->setText(balance.yuanText());
    _limits->setVisible(_selectedMethod.has_value());
    if (_selectedMethod) _limits->setText(_selectedMethod->limitsText());
    const Money amount = _amount();
    _submitButton->setEnabled(!_isSubmitting && _canSubmit());
    const i18n::AppLocalizations l = i18n::currentTexts();
    // While submitting, the text is empty to make room for the spinner. Otherwise an amount of 1
    // cent or more is written into the label, and 0 gives the plain one.
    _submitButton->setText(_isSubmitting ? QString()
                           : amount.cents > 0 ? l.get(u"withdraw_amount_button").arg(amount.yuanText())
                                              : l.get(u"wallet_withdraw"));
    if (auto *spinner = _submitButton->findChild<ProgressRing *>()) {
        // The position is worked out on each call from the button's current width, which the
        // layout may have changed since the last one.
        spinner->move((_submitButton->width() - spinner->width()) / 2, (_submitButton->height() - spinner->height()) / 2);
        spinner->setVisible(_isSubmitting);
    }
    const bool note = _selectedMethod && _selectedMethod->description;
    _footnote->setVisible(note);
    if (note) _footnote->setText(*_selectedMethod->description);
}

// Goes through all fields without stopping at the first problem, so if the first and third of
// three fail, both show their messages. A field that passes has its old message cleared and
// hidden. With no method selected the form counts as invalid.
bool WithdrawPage::validateForm() {
    bool ok = true;
    if (!_selectedMethod) return false;
    for (const FormFieldConfig &f : std::as_const(_selectedMethod->fields)) {
        QLabel *error = _fieldErrors.value(f.key);
        const QString value = f.type == FormFieldType::select ? _fieldValues.value(f.key)
                                                              : fieldTexts().value(f.key);
        const std::optional<QString> problem = f.validate(value);
        if (error) {
            error->setText(problem.value_or(QString()));
            error->setVisible(problem.has_value());
        }
        if (problem) ok = false;
    }
    return ok;
}

void WithdrawPage::_showMethodPicker() {
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("withdrawMethodSheet"));
    QVBoxLayout *col = paymentMethodSheetColumn(sheet, i18n::currentTexts().get(u"withdraw_choose_method"));
    auto *divider = new QWidget(sheet);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:#EEEEEE;"));
    col->addWidget(divider);
    // The index into _methods is what a row returns, not its place in the sheet. With entry 0
    // disabled, the top row stands for entry 1 and closes the sheet with 1.
    for (int i = 0; i < _methods.size(); ++i) {
        const WithdrawMethodConfig &m = _methods[i];
        if (!m.isEnabled) continue;
        auto *row = new QPushButton(sheet);
        row->setObjectName(QStringLiteral("withdrawMethodOption"));
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(60);
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 4, 0);
        QPixmap pic(QSize(36, 36) * devicePixelRatioF());
        pic.setDevicePixelRatio(devicePixelRatioF());
        pic.fill(Qt::transparent);
        {
            QPainter p(&pic);
            paintWithdrawMethodIcon(p, m.icon, QRectF(0, 0, 36, 36));
        }
        auto *icon = new QLabel(row);
        icon->setPixmap(pic);
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(paymentLabel(m.name, 15, paymentInk(), row));
        texts->addWidget(paymentLabel(m.description.value_or(QString()), 12, paymentGrey(), row));
        line->addLayout(texts, 1);
        // Compared by id, since _selectedMethod is a copy and has no position in the list.
        if (_selectedMethod && _selectedMethod->id == m.id) {
            auto *check = new QLabel(row);
            check->setPixmap(LineIcons::pixmap(LineIcon::checkCircle, 22, kWithdrawBlue, devicePixelRatioF()));
            line->addWidget(check);
        }
        connect(row, &QPushButton::clicked, sheet, [sheet, i] {
            HapticFeedback::light();
            ui::ModalRoute::closeFrom(sheet, i);
        });
        col->addWidget(row);
    }
    QPointer<WithdrawPage> self(this);
    ui::showBottomSheet(this, sheet).then([self](const QVariant &chosen) {
        if (!self || !chosen.isValid()) return;
        const int i = chosen.toInt();
        // The index is checked against the list as it stands when the sheet closes, not as it was
        // when the rows were built.
        if (i >= 0 && i < self->_methods.size()) self->_selectMethod(self->_methods[i]);
    });
}

// Each wait gives control back to the event loop, so the guard is tested after each one before a
// member is touched. Once _isSubmitting is set, the paths that go on with a living page reset it
// and call refresh before showing a message.
QCoro::Task<void> WithdrawPage::_submit() {
    if (!_canSubmit() || !validateForm()) co_return;
    const Lifetime::Guard alive = _lifetime.guard();
    // Method and amount are copied before the first wait. The dialog names these two and the
    // request sends the same two, even if the page's own values change in between.
    const WithdrawMethodConfig method = *_selectedMethod;
    const Money amount = _amount();
    const SharedFuture<std::optional<QString>> asking =
        showPayPasswordDialog(this, amount.yuanText(), i18n::currentTexts().get(u"withdraw_confirm"),
                              i18n::currentTexts().get(u"withdraw_to").arg(method.name));
    const std::optional<QString> digits = co_await asking;
    // No digits means the dialog ended without a password. The submitting state is not set yet, so
    // the page simply stays editable.
    if (!alive || !digits) co_return;
    std::shared_ptr<WalletNotifier> wallet = _wallet;
    if (!wallet) co_return;
    _isSubmitting = true;
    refresh();
    auto verifying = wallet->verifyPayPassword(*digits);
    const bool valid = co_await std::move(verifying);
    if (!alive) co_return;
    // A rejected password ends the attempt before any withdrawal request is created; the fields
    // keep their text for another try.
    if (!valid) {
        _isSubmitting = false;
        refresh();
        msg(i18n::currentTexts().get(u"withdraw_wrong_pay_password"));
        co_return;
    }
    try {
        // The method's fields become one flat JSON object of strings: a field with key k and text
        // v gives {"k":"v"}. It is sent as text, together with the digits that were just verified.
        Json form = Json::object();
        const QHash<QString, QString> texts = fieldTexts();
        for (const FormFieldConfig &f : method.fields) form[f.key.toStdString()] = texts.value(f.key).toStdString();
        auto sending = wallet->createWithdrawRequest(method.numericId(), amount, QString::fromUtf8(toJsonBytes(form)), *digits);
        const bool ok = co_await std::move(sending);
        if (!alive) co_return;
        _isSubmitting = false;
        refresh();
        if (ok) {
            if (paymentPageShown(this)) showSuccess();
        } else {
            // The wallet's own error text is preferred; a missing or empty one falls back to the
            // general failure message.
            const auto error = wallet->state().error;
            msg(error && !error->isEmpty() ? *error : i18n::currentTexts().get(u"wallet_withdraw_failed"));
        }
    } catch (const std::exception &e) {
        // The exception may arrive after the page is gone, so the guard is needed here as much as
        // on the normal path.
        if (!alive) co_return;
        _isSubmitting = false;
        refresh();
        msg(i18n::currentTexts().get(u"withdraw_failed_reason").arg(QString::fromUtf8(e.what())));
    }
}

// The arrival line uses the selected method's description if it has one, otherwise a general text.
// The page closes from the callback, through a QPointer because it may no longer exist by then.
void WithdrawPage::showSuccess() {
    const QString expected = _selectedMethod && _selectedMethod->description ? *_selectedMethod->description
                                                                             : i18n::currentTexts().get(u"withdraw_arrival");
    QPointer<WithdrawPage> self(this);
    const i18n::AppLocalizations l = i18n::currentTexts();
    showPaymentSubmitted(this, QStringLiteral("withdraw"), l.get(u"withdraw_submitted"), l.get(u"withdraw_expected").arg(expected),
                         QStringLiteral("withdrawSuccessLine"), [self] {
                             if (self) self->closePage();
                         });
}

// Does nothing unless the page is showing, so a late result of a request does not put a message
// over another page.
void WithdrawPage::msg(const QString &text) {
    if (paymentPageShown(this)) ui::MessageBar::show(this, text);
}

// Pops only if this page is on top. A late callback while another page covers it, or a page
// outside a navigator, changes nothing.
void WithdrawPage::closePage() {
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop();
}

// The theme is read at each paint, so the first repaint after a theme switch already uses the new
// background.
void WithdrawPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::isDark() ? QColor(Qt::black) : QColor(0xFFF5F5F5));
}

} // namespace lirune
