#include "features/settings/widgets/my_qr_code_body.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/services/api/auth_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/settings/settings_texts.h"
#include "shared/widgets/avatar_palette.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/qr_code_image.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {
namespace {

constexpr int kQrCardPadding = 24;
constexpr int kQrCardAvatar = 56;
constexpr int kQrCardHeaderHeight = 56;
constexpr int kQrCardGap = 20;
constexpr int kQrCardHintHeight = 40;

} // namespace

MyQrCard::MyQrCard(AppContainer &container, QWidget *parent)
    : QWidget(parent), _auth(container.read(authServiceProvider)) {
    setObjectName(QStringLiteral("myQrCard"));
    _avatar = new AvatarWidget(AvatarSpec{}, this);
    _avatar->move(kQrCardPadding, kQrCardPadding);
    const int box = kWidth - 2 * kQrCardPadding;
    setFixedSize(kWidth, kQrCardPadding + kQrCardHeaderHeight + kQrCardGap + box + 12 + kQrCardHintHeight + 12);
    connect(_auth.get(), &AuthService::stateChanged, this, [this] { refresh(); });
    refresh();
}

QRect MyQrCard::qrBox() const {
    const int box = kWidth - 2 * kQrCardPadding;
    return {kQrCardPadding, kQrCardPadding + kQrCardHeaderHeight + kQrCardGap, box, box};
}

void MyQrCard::refresh() {
    const std::optional<User> &user = _auth->state().user;
    _name = settings_texts::displayName(user, i18n::currentTexts().language());
    _usernameLine = QStringLiteral("@") + (user ? user->username : QString());
    _style = user ? user->nicknameColor.value_or(QString()) : QString();
    _qrText = settings_texts::myQrText(user);
    // The code fills the white box less a white margin of 16 px.
    _qr = renderQrCode(_qrText, qrBox().width() - 16, 8, QColor::fromRgb(0x1A, 0x1A, 0x1A));
    AvatarSpec spec;
    spec.name = _name;
    spec.imageUrl = user ? user->avatar.value_or(QString()) : QString();
    if (user) spec.colorId = !user->uuid.isEmpty() ? user->uuid : user->id;
    spec.nicknameColor = _style;
    spec.size = kQrCardAvatar;
    _avatar->setSpec(spec);
    update();
}

void MyQrCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AvatarGradient g = AvatarPalette::profileBackground(_style);
    QLinearGradient fill(QPointF(0, 0), QPointF(width(), height()));
    fill.setColorAt(0, g.first);
    fill.setColorAt(1, g.second);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 20, 20);

    const double textLeft = kQrCardPadding + kQrCardAvatar + 14;
    const double textWidth = width() - textLeft - kQrCardPadding;
    const QFont nameFont = theme::appFont(18, QFont::Bold);
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(textLeft, kQrCardPadding + 4, textWidth, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(_name, Qt::ElideRight, textWidth));
    const QFont userFont = theme::appFont(14);
    p.setFont(userFont);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(QRectF(textLeft, kQrCardPadding + 30, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(userFont).elidedText(_usernameLine, Qt::ElideRight, textWidth));

    const QRect box = qrBox();
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(box), 16, 16);
    if (!_qr.isNull()) {
        const QRect target(box.center().x() - _qr.width() / 2 + 1, box.center().y() - _qr.height() / 2 + 1,
                           _qr.width(), _qr.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, _qr);
    }
    const QFont hintFont = theme::appFont(13);
    p.setFont(hintFont);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRectF(kQrCardPadding, box.bottom() + 12, box.width(), kQrCardHintHeight),
               Qt::AlignCenter | Qt::TextWordWrap, i18n::currentTexts().get(u"my_qr_scan_hint"));
}

MyQrCodeBody::MyQrCodeBody(AppContainer &container, bool isDesktop, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("myQrCodeBody"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, isDesktop ? 24 : 16, 16, 24);
    col->addStretch(1);
    _card = new MyQrCard(container, inner);
    col->addWidget(_card, 0, Qt::AlignHCenter);
    col->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
}

void MyQrCodeBody::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().pageBackground);
}

} // namespace lirune
