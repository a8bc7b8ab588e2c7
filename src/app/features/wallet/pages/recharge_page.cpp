#include "features/wallet/pages/recharge_page.h"

#include "core/i18n/live_texts.h"
#include "core/i18n/current_texts.h"
#include "core/di/app_container.h"
#include "core/services/api/api_config.h"
#include "core/services/api/api_client.h"
#include "core/services/upload_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "shared/widgets/image_preview_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/services/wallet_service.h"
#include "features/wallet/utils/amount_input_filter.h"
#include "features/wallet/utils/amount_text.h"
#include "features/wallet/utils/pay_password_prompt.h"
#include "features/wallet/utils/recharge_account_info.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "features/wallet/widgets/payment_request_parts.h"
#include "features/wallet/widgets/wallet_form_card.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/image_file_picker.h"
#include "shared/widgets/picked_image.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/network_images.h"
#include "shared/widgets/progress_ring.h"

#include <cmath>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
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

const QColor kRechargeAccent(0xFF1E9AFE);

// The type's glyph: a QR code, a bank, or a payment card.
void paintRechargeMethodIcon(QPainter &p, const QString &type, const QRectF &box, const QColor &color) {
    if (type == QStringLiteral("qrcode")) {
        LineIcons::paint(p, LineIcon::qrCode, box, color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double u = box.width() / 24.0;
    const QPointF o = box.topLeft();
    if (type == QStringLiteral("bank")) {
        QPolygonF roof{o + QPointF(3 * u, 9 * u), o + QPointF(12 * u, 4 * u), o + QPointF(21 * u, 9 * u)};
        p.drawPolygon(roof);
        for (double x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(o + QPointF(x * u, 11 * u), o + QPointF(x * u, 17 * u));
        p.drawLine(o + QPointF(3 * u, 20 * u), o + QPointF(21 * u, 20 * u));
    } else {
        p.drawRoundedRect(QRectF(o + QPointF(3 * u, 6 * u), QSizeF(18 * u, 13 * u)), 2 * u, 2 * u);
        p.drawLine(o + QPointF(3 * u, 10 * u), o + QPointF(21 * u, 10 * u));
        p.drawLine(o + QPointF(6 * u, 15 * u), o + QPointF(10 * u, 15 * u));
    }
    p.restore();
}

// The method selector: icon, name (or "请选择"), remark, chevron.
class RechargeMethodTile final : public QAbstractButton {
public:
    explicit RechargeMethodTile(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("rechargeMethodTile"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(60);
    }
    void setMethod(const std::optional<RechargeMethod> &m) {
        _method = m;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tile = kRechargeAccent;
        tile.setAlphaF(0.12);
        const QRectF icon(0, height() / 2.0 - 18, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(tile);
        p.drawRoundedRect(icon, 8, 8);
        paintRechargeMethodIcon(p, _method ? _method->type : QString(), icon.adjusted(7, 7, -7, -7), kRechargeAccent);
        const int left = 48, w = std::max(0, width() - left - 28);
        const bool remark = _method && _method->remark && !_method->remark->isEmpty();
        p.setFont(theme::appFont(15, QFont::Medium));
        p.setPen(paymentInk());
        const QString name = _method ? _method->name : i18n::currentTexts().get(u"please_select");
        p.drawText(QRect(left, remark ? height() / 2 - 20 : 0, w, remark ? 20 : height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(name, Qt::ElideRight, w));
        if (remark) {
            p.setFont(theme::appFont(12));
            p.setPen(paymentGrey());
            p.drawText(QRect(left, height() / 2 + 2, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(p.font()).elidedText(_method->remark->simplified(), Qt::ElideRight, w));
        }
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 20, height() / 2.0 - 9, 18, 18), paymentGrey());
    }

private:
    std::optional<RechargeMethod> _method;
};

// A network picture fitted in its box; "加载失败" (or the broken-image icon)
// when it cannot be had.
class RechargeImageBox final : public QAbstractButton {
public:
    RechargeImageBox(QString url, bool cover, QWidget *parent) : QAbstractButton(parent), _url(std::move(url)), _cover(cover) {
        setCursor(Qt::PointingHandCursor);
        load();
    }
    bool failed() const { return _failed; }
    // A widget kept at the top right corner (the proof's close button).
    void setCorner(QWidget *corner) { _corner = corner; }

protected:
    void resizeEvent(QResizeEvent *) override {
        if (_corner) _corner->move(width() - _corner->width() - 6, 6);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        p.setBrush(_cover ? QColor(0xFFF0F0F0) : QColor(Qt::white));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        if (!_image.isNull()) {
            const QSizeF s = QSizeF(_image.size()).scaled(size(), _cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
            const QRectF target(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
            p.save();
            p.setClipRect(rect());
            p.drawImage(target, _image);
            p.restore();
        } else if (_failed) {
            if (_cover) {
                LineIcons::paint(p, LineIcon::brokenImage, QRectF(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32), paymentGrey());
            } else {
                p.setPen(paymentGrey());
                p.setFont(theme::appFont(13));
                p.drawText(rect(), Qt::AlignCenter, i18n::currentTexts().get(u"loading_failed"));
            }
        }
    }

private:
    void load() {
        QPointer<RechargeImageBox> self(this);
        const QString url = _url;
        const QSize px = QSize(600, 600);
        (void)[](QPointer<RechargeImageBox> box, QString u, QSize size) -> QCoro::Task<void> {
            const QImage image = co_await NetworkImages::load(u, size);
            if (!box) co_return;
            box->_image = image;
            box->_failed = image.isNull();
            box->update();
        }(self, url, px);
    }

    QString _url;
    QWidget *_corner = nullptr;
    bool _cover;
    QImage _image;
    bool _failed = false;
};

// The proof tile without a proof: add-photo icon and the two lines, or a spinner while uploading.
class RechargeProofTile final : public QAbstractButton {
public:
    explicit RechargeProofTile(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("rechargeProofTile"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(64);
        _spinner = new ProgressRing(20, kRechargeAccent, 2.5, this);
        _spinner->move(14, 22);
        _spinner->hide();
    }
    void setUploading(bool uploading) {
        _spinner->setVisible(uploading);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::AppTheme::isDark() ? QColor(0xFF48484A) : QColor(0xFFDDDDDD), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (_spinner->isHidden()) LineIcons::paint(p, LineIcon::photoLibrary, QRectF(12, 20, 24, 24), kRechargeAccent);
        p.setPen(paymentInk());
        p.setFont(theme::appFont(14));
        p.drawText(QRect(48, 12, width() - 56, 22), Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"recharge_upload_proof"));
        p.setPen(paymentGrey());
        p.setFont(theme::appFont(12));
        p.drawText(QRect(48, 34, width() - 56, 18), Qt::AlignLeft | Qt::AlignVCenter, i18n::currentTexts().get(u"recharge_proof_formats"));
    }

private:
    ProgressRing *_spinner;
};

} // namespace

RechargePage::RechargePage(std::shared_ptr<WalletNotifier> wallet, std::shared_ptr<WalletService> service,
                           std::shared_ptr<UploadService> upload, QWidget *parent)
    : QWidget(parent), _wallet(std::move(wallet)), _service(std::move(service)), _upload(std::move(upload)) {
    setObjectName(QStringLiteral("rechargePage"));
    auto *texts = new i18n::LiveTexts(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _header = new PaymentHeaderBar(kRechargeAccent, QString(), this);
    texts->bindTo(_header, QStringLiteral("wallet_recharge"), &PaymentHeaderBar::setTitle);
    _header->onBack = [this] { closePage(); };
    col->addWidget(_header);
    _spinner = new ProgressRing(32, kRechargeAccent, 3, this);
    _spinner->setObjectName(QStringLiteral("rechargeLoading"));
    col->addWidget(_spinner, 1, Qt::AlignCenter);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->hide();
    col->addWidget(_scroll, 1);

    // The fields outlive every rebuild of the sections around them.
    _amountField = new QLineEdit;
    _amountField->setObjectName(QStringLiteral("rechargeAmountField"));
    texts->bindTo(_amountField, QStringLiteral("recharge_other_amount"), &QLineEdit::setPlaceholderText);
    _amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _amountField->setFrame(false);
    _amountField->setFont(theme::appFont(16));
    AmountInputFilter::attach(_amountField);
    connect(_amountField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty() && _selectedPresetIndex >= 0) {
            _selectedPresetIndex = -1;
            for (int i = 0; i < _chips.size(); ++i) WalletFormCard::setChipSelected(_chips[i], false, kRechargeAccent);
        }
        refreshAmount();
    });
    _remarkField = new QLineEdit;
    _remarkField->setObjectName(QStringLiteral("rechargeRemarkField"));
    texts->bindTo(_remarkField, QStringLiteral("recharge_remark_hint"), &QLineEdit::setPlaceholderText);
    _remarkField->setFrame(false);
    _submitButton = new QPushButton;
    _submitButton->setObjectName(QStringLiteral("rechargeSubmit"));
    _submitButton->setCursor(Qt::PointingHandCursor);
    _submitButton->setFixedHeight(48);
    _submitButton->setFont(theme::appFont(16, QFont::DemiBold));
    _submitButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:12px;background:#1E9AFE;color:#FFFFFF;}"
        "QPushButton:disabled{background:#A5D3FE;color:#FFFFFF;}"));
    connect(_submitButton, &QPushButton::clicked, this, [this] { (void)_submit(); });
    for (int i = 0; i < kPresetAmounts.size(); ++i) {
        QPushButton *chip = WalletFormCard::chip(QStringLiteral("¥") + QString::number(kPresetAmounts[i]), nullptr);
        chip->setObjectName(QStringLiteral("rechargePreset%1").arg(kPresetAmounts[i]));
        chip->setFixedHeight(44);
        WalletFormCard::setChipSelected(chip, false, kRechargeAccent);
        connect(chip, &QPushButton::clicked, this, [this, i] { _selectPreset(i); });
        _chips << chip;
    }
    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { refreshAmount(); });
    texts->onChange([this] { _loading ? refreshAmount() : rebuild(); });
    refreshAmount();
    (void)_loadData();
}

RechargePage::~RechargePage() {
    // Fields not placed in the sections yet belong to nobody.
    for (QWidget *w : std::initializer_list<QWidget *>{_amountField, _remarkField, _submitButton})
        if (w && !w->parent()) delete w;
    for (QPushButton *chip : std::as_const(_chips))
        if (!chip->parent()) delete chip;
}

RechargePage *RechargePage::create() {
    AppContainer *c = AppContainer::current();
    if (!c) return new RechargePage(nullptr, nullptr, nullptr);
    return new RechargePage(c->read(walletProvider), c->read(walletServiceProvider),
                            std::make_shared<UploadService>(c->read(apiClientProvider)));
}

Money RechargePage::_amount() const {
    if (_selectedPresetIndex >= 0) return Money::fromCents(qint64(kPresetAmounts[_selectedPresetIndex]) * 100);
    return AmountText::parse(_amountField->text());
}

QCoro::Task<void> RechargePage::_loadData() {
    std::shared_ptr<WalletService> service = _service;
    const Lifetime::Guard alive = _lifetime.guard();
    if (!service) {
        _loading = false;
        rebuild();
        co_return;
    }
    try {
        auto settingsLoad = service->getWalletSettings();
        auto methodsLoad = service->getRechargeMethods();
        const auto settings = co_await std::move(settingsLoad);
        const auto methods = co_await std::move(methodsLoad);
        if (!alive) co_return;
        if (settings.code == 0 && settings.data) _rechargeNotice = settings.data->rechargeNotice;
        if (methods.code == 0 && methods.data) {
            _methods = *methods.data;
            if (!_methods.isEmpty()) _selectedMethod = _methods.first();
        }
    } catch (const std::exception &) {
        if (!alive) co_return;
    }
    _loading = false;
    rebuild();
}

void RechargePage::_selectPreset(int index) {
    _selectedPresetIndex = index;
    for (int i = 0; i < _chips.size(); ++i) WalletFormCard::setChipSelected(_chips[i], i == index, kRechargeAccent);
    _amountField->clear(); // keeps the choice: an empty field does not clear it
    _selectedPresetIndex = index;
    refreshAmount();
}

void RechargePage::_selectMethod(const RechargeMethod &method) {
    _selectedMethod = method;
    rebuild();
}

void RechargePage::refreshAmount() {
    const Money amount = _amount();
    _submitButton->setEnabled(!_submitting && amount.cents > 0);
    const i18n::AppLocalizations l = i18n::currentTexts();
    _submitButton->setText(_submitting ? QString()
                           : amount.cents > 0 ? l.get(u"recharge_amount_button").arg(amount.yuanText())
                                              : l.get(u"wallet_recharge"));
    if (auto *line = qobject_cast<QLabel *>(_balanceLine)) {
        const Money balance = _wallet && _wallet->state().wallet ? _wallet->state().wallet->balance : Money{};
        line->setText(l.get(u"recharge_current_balance").arg(balance.yuanText()));
    }
}

void RechargePage::rebuild() {
    _spinner->setVisible(_loading);
    _scroll->setVisible(!_loading);
    if (_loading) return;
    // Keep the lasting fields out of the content that goes away.
    for (QWidget *w : std::initializer_list<QWidget *>{_amountField, _remarkField, _submitButton}) w->setParent(nullptr);
    for (QPushButton *chip : std::as_const(_chips)) chip->setParent(nullptr);
    _balanceLine = nullptr;
    _proofTile = nullptr;

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 24);
    body->setSpacing(10);
    const i18n::AppLocalizations l = i18n::currentTexts();
    auto heading = [&](const QString &text) {
        body->addSpacing(4);
        body->addWidget(paymentLabel(text, 14, paymentGrey(), content, QFont::Medium));
    };

    if (!_rechargeNotice.isEmpty()) {
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("rechargeNotice"));
        box->setStyleSheet(QStringLiteral("#rechargeNotice{background:#FFF7E6;border:1px solid #FFD591;border-radius:10px;}"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(box);
        icon->setPixmap(LineIcons::pixmap(LineIcon::error, 18, QColor(0xFFFA8C16), devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel *text = paymentLabel(_rechargeNotice, 13, QColor(0xFFAD6800), box);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        body->addWidget(box);
    }

    if (!_methods.isEmpty()) {
        heading(l.get(u"recharge_choose_method"));
        auto *card = new WalletFormCard(content);
        auto *tile = new RechargeMethodTile(card);
        tile->setMethod(_selectedMethod);
        connect(tile, &QAbstractButton::clicked, this, [this] { _showMethodPicker(); });
        card->addRow(tile);
        body->addWidget(card);
    }
    if (_selectedMethod) body->addWidget(paymentInfo(*_selectedMethod, content));

    heading(l.get(u"recharge_amount"));
    {
        auto *card = new WalletFormCard(content);
        auto *gridHost = new QWidget(card);
        auto *grid = new QGridLayout(gridHost);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        for (int i = 0; i < _chips.size(); ++i) {
            _chips[i]->setParent(gridHost);
            grid->addWidget(_chips[i], i / 3, i % 3);
        }
        card->addRow(gridHost);
        auto *fieldRow = new QWidget(card);
        auto *row = new QHBoxLayout(fieldRow);
        row->setContentsMargins(4, 6, 4, 0);
        row->addWidget(paymentLabel(QStringLiteral("¥"), 18, paymentInk(), fieldRow, QFont::DemiBold));
        _amountField->setParent(fieldRow);
        row->addWidget(_amountField, 1);
        card->addRow(fieldRow);
        body->addWidget(card);
    }

    if (!_methods.isEmpty()) {
        heading(l.get(u"recharge_proof"));
        auto *card = new WalletFormCard(content);
        if (_proofImageUrl) {
            auto *image = new RechargeImageBox(ApiConfig::getMediaUrl(*_proofImageUrl), true, card);
            image->setObjectName(QStringLiteral("rechargeProofImage"));
            image->setFixedHeight(180);
            const QString url = ApiConfig::getMediaUrl(*_proofImageUrl);
            connect(image, &QAbstractButton::clicked, this, [this, url] {
                (void)ImagePreviewPage::open(this, ImagePreviewPage::Spec{url, false, {}, {}, false});
            });
            auto *remove = new QPushButton(image);
            remove->setObjectName(QStringLiteral("rechargeProofRemove"));
            remove->setCursor(Qt::PointingHandCursor);
            remove->setFixedSize(24, 24);
            remove->setIcon(LineIcons::icon(LineIcon::close, 14, Qt::white));
            remove->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:12px;background:rgba(0,0,0,140);}"));
            image->setCorner(remove);
            connect(remove, &QPushButton::clicked, this, [this] {
                _proofImageUrl.reset();
                rebuild();
            });
            card->addRow(image);
            _proofTile = image;
        } else {
            auto *tile = new RechargeProofTile(card);
            tile->setUploading(_uploading);
            connect(tile, &QAbstractButton::clicked, this, [this] {
                if (!_uploading) (void)_pickProofImage();
            });
            card->addRow(tile);
            _proofTile = tile;
        }
        auto *remarkRow = new QWidget(card);
        auto *row = new QHBoxLayout(remarkRow);
        row->setContentsMargins(4, 6, 4, 0);
        auto *note = new QLabel(remarkRow);
        note->setPixmap(LineIcons::pixmap(LineIcon::chatBubble, 18, paymentGrey(), devicePixelRatioF()));
        row->addWidget(note);
        _remarkField->setParent(remarkRow);
        row->addWidget(_remarkField, 1);
        card->addRow(remarkRow);
        body->addWidget(card);
    }

    QLabel *balance = paymentLabel(QString(), 13, paymentGrey(), content);
    balance->setObjectName(QStringLiteral("rechargeBalance"));
    balance->setAlignment(Qt::AlignCenter);
    _balanceLine = balance;
    body->addSpacing(6);
    body->addWidget(balance);
    _submitButton->setParent(content);
    body->addWidget(_submitButton);
    body->addStretch(1);

    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(content);
    if (old) old->deleteLater();
    for (QWidget *w : std::initializer_list<QWidget *>{_amountField, _remarkField, _submitButton}) w->show();
    for (QPushButton *chip : std::as_const(_chips)) chip->show();
    refreshAmount();
}

QWidget *RechargePage::paymentInfo(const RechargeMethod &method, QWidget *parent) {
    auto *card = new WalletFormCard(parent);
    card->setObjectName(QStringLiteral("rechargePaymentInfo"));
    const i18n::AppLocalizations l = i18n::currentTexts();
    card->addRow(paymentLabel(l.get(u"recharge_payee_info").arg(method.name), 15, paymentInk(), card, QFont::DemiBold));
    if (method.type == QStringLiteral("qrcode") && method.qrcodeUrl && !method.qrcodeUrl->isEmpty()) {
        const QString url = ApiConfig::getMediaUrl(*method.qrcodeUrl);
        auto *holder = new QWidget(card);
        auto *col = new QVBoxLayout(holder);
        col->setContentsMargins(0, 4, 0, 0);
        col->setSpacing(6);
        auto *qr = new RechargeImageBox(url, false, holder);
        qr->setObjectName(QStringLiteral("rechargeQrCode"));
        qr->setFixedSize(200, 200);
        connect(qr, &QAbstractButton::clicked, this, [this, url] {
            (void)ImagePreviewPage::open(this, ImagePreviewPage::Spec{url, false, {}, {}, false});
        });
        col->addWidget(qr, 0, Qt::AlignHCenter);
        QLabel *caption = paymentLabel(l.get(u"recharge_tap_to_enlarge"), 12, paymentGrey(), holder);
        col->addWidget(caption, 0, Qt::AlignHCenter);
        card->addRow(holder);
    }
    if (method.accountInfo && !method.accountInfo->isEmpty()) {
        for (const RechargeAccountInfo::Row &r : RechargeAccountInfo::rows(*method.accountInfo)) {
            auto *line = new QWidget(card);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 2, 0, 2);
            row->setSpacing(8);
            if (!r.label.isEmpty()) {
                QLabel *label = paymentLabel(r.label, 13, paymentGrey(), line);
                label->setFixedWidth(72);
                row->addWidget(label);
            }
            QLabel *value = paymentLabel(r.value, 14, paymentInk(), line);
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(value, 1);
            auto *copy = new QPushButton(l.get(u"copy"), line);
            copy->setObjectName(QStringLiteral("rechargeCopy"));
            copy->setCursor(Qt::PointingHandCursor);
            copy->setFixedHeight(24);
            copy->setFont(theme::appFont(12));
            copy->setStyleSheet(QStringLiteral(
                "QPushButton{border:none;border-radius:12px;padding:0 10px;background:rgba(30,154,254,31);color:#1E9AFE;}"));
            const QString text = r.value, what = r.copyLabel;
            connect(copy, &QPushButton::clicked, this, [this, text, what] {
                QGuiApplication::clipboard()->setText(text);
                HapticFeedback::light();
                msg(i18n::currentTexts().get(u"recharge_copied").arg(what));
            });
            row->addWidget(copy);
            card->addRow(line);
        }
    }
    QLabel *limits = paymentLabel(l.get(u"recharge_limits")
                                      .arg(std::llround(method.minAmount.toYuan()))
                                      .arg(std::llround(method.maxAmount.toYuan())),
                                  12, paymentGrey(), card);
    limits->setObjectName(QStringLiteral("rechargeLimits"));
    card->addRow(limits);
    return card;
}

void RechargePage::_showMethodPicker() {
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("rechargeMethodSheet"));
    QVBoxLayout *col = paymentMethodSheetColumn(sheet, i18n::currentTexts().get(u"recharge_choose_method"));
    for (int i = 0; i < _methods.size(); ++i) {
        const RechargeMethod &m = _methods[i];
        const bool chosen = _selectedMethod && _selectedMethod->id == m.id;
        auto *row = new QPushButton(sheet);
        row->setObjectName(QStringLiteral("rechargeMethodOption"));
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(52);
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;background:transparent;}"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 4, 0);
        const QColor c = chosen ? kRechargeAccent : paymentGrey();
        QPixmap pic(QSize(32, 32) * devicePixelRatioF());
        pic.setDevicePixelRatio(devicePixelRatioF());
        pic.fill(Qt::transparent);
        {
            QPainter p(&pic);
            p.setRenderHint(QPainter::Antialiasing);
            QColor tile = c;
            tile.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(tile);
            p.drawRoundedRect(QRectF(0, 0, 32, 32), 8, 8);
            paintRechargeMethodIcon(p, m.type, QRectF(6, 6, 20, 20), c);
        }
        auto *icon = new QLabel(row);
        icon->setPixmap(pic);
        line->addWidget(icon);
        line->addWidget(paymentLabel(m.name, 15, paymentInk(), row), 1);
        if (chosen) {
            auto *check = new QLabel(row);
            check->setPixmap(LineIcons::pixmap(LineIcon::check, 20, kRechargeAccent, devicePixelRatioF()));
            line->addWidget(check);
        }
        connect(row, &QPushButton::clicked, sheet, [sheet, i] {
            HapticFeedback::light();
            ui::ModalRoute::closeFrom(sheet, i);
        });
        col->addWidget(row);
    }
    QPointer<RechargePage> self(this);
    ui::showBottomSheet(this, sheet).then([self](const QVariant &chosen) {
        if (!self || !chosen.isValid()) return;
        const int i = chosen.toInt();
        if (i >= 0 && i < self->_methods.size()) self->_selectMethod(self->_methods[i]);
    });
}

QCoro::Task<void> RechargePage::_submit() {
    const Money amount = _amount();
    if (amount.cents <= 0) {
        msg(i18n::currentTexts().get(u"recharge_enter_amount"));
        co_return;
    }
    if (!_methods.isEmpty() && !_selectedMethod) {
        msg(i18n::currentTexts().get(u"recharge_select_method"));
        co_return;
    }
    const Lifetime::Guard alive = _lifetime.guard();
    _submitting = true;
    refreshAmount();
    if (!_selectedMethod) {
        std::shared_ptr<WalletNotifier> wallet = _wallet;
        bool ok = false;
        if (wallet) {
            auto charging = wallet->recharge(amount);
            ok = co_await std::move(charging);
        }
        if (!alive) co_return;
        _submitting = false;
        refreshAmount();
        if (ok) {
            msg(i18n::currentTexts().get(u"wallet_recharge_succeeded"));
            closePage();
        } else {
            const auto error = wallet ? wallet->state().error : std::nullopt;
            msg(error && !error->isEmpty() ? *error : i18n::currentTexts().get(u"wallet_recharge_failed"));
        }
        co_return;
    }
    std::shared_ptr<WalletService> service = _service;
    try {
        if (!service) throw std::runtime_error("no wallet service");
        auto filing = service->createRechargeOrder(_selectedMethod->id, amount, _proofImageUrl,
                                                   _remarkField->text().trimmed());
        const auto answer = co_await std::move(filing);
        if (!alive) co_return;
        _submitting = false;
        refreshAmount();
        if (answer.code == 0) showSuccess();
        else msg(answer.message);
    } catch (const std::exception &) {
        if (!alive) co_return;
        _submitting = false;
        refreshAmount();
        msg(i18n::currentTexts().get(u"submit_failed"));
    }
}

QCoro::Task<void> RechargePage::_pickProofImage() {
    const Lifetime::Guard alive = _lifetime.guard();
    const SharedFuture<std::optional<QString>> picking = ImageFilePicker::pickImage(this);
    const std::optional<QString> path = co_await picking;
    if (!alive || !path) co_return;
    _uploading = true;
    rebuild();
    std::optional<QString> url;
    try {
        const QByteArray jpeg = reencodePickedImage(*path, 0, 80);
        if (!jpeg.isEmpty() && _upload) {
            auto sending = _upload->uploadImageData(jpeg);
            url = co_await std::move(sending);
        }
    } catch (const std::exception &) {
        url.reset();
    }
    if (!alive) co_return;
    _uploading = false;
    if (url && !url->isEmpty()) _proofImageUrl = *url;
    else msg(i18n::currentTexts().get(u"upload_failed"));
    rebuild();
}

void RechargePage::showSuccess() {
    QPointer<RechargePage> self(this);
    const i18n::AppLocalizations l = i18n::currentTexts();
    showPaymentSubmitted(this, QStringLiteral("recharge"), l.get(u"recharge_submitted"), l.get(u"recharge_submitted_line"),
                         QString(), [self] {
                             if (self) self->closePage();
                         });
}

void RechargePage::msg(const QString &text) {
    if (paymentPageShown(this)) ui::MessageBar::show(this, text);
}

void RechargePage::closePage() {
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) nav->pop();
}

void RechargePage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::isDark() ? QColor(Qt::black) : QColor(0xFFF5F5F5));
}

} // namespace lirune
