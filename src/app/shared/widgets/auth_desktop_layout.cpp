/*
 * Lays out the signed-out pages in two columns: a painted branding panel beside a form column with
 * an optional top bar. The caller's page is placed in a frame of limited width, centred inside a
 * scroll area. The branding panel draws everything itself, from a cached background and content
 * repainted on each tick of a one-time entrance. Title and back button go through updateTopBar,
 * while changes of theme and language arrive as change events and are applied to the existing
 * widgets.
 */
#include "shared/widgets/auth_desktop_layout.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "shared/widgets/icon_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirune {
namespace {

// Used by both columns, so the translucent parts of the branding gradient blend with the same
// ground the form shows.
QColor formBackground() { return theme::AppTheme::isDark() ? QColor::fromRgba(0xFF121212) : QColor(Qt::white); }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The branding side: gradient, circles, logo, name, slogan and the feature
// card. The static background is cached per size; the entrance runs once.
class BrandingSection final : public QWidget {
public:
    static constexpr qint64 kEntranceMs = 900;

    explicit BrandingSection(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("authBranding"));
        // Qt then does not clear the widget before painting, so paintEvent must cover every pixel;
        // the cached background does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
        _logo = QPixmap(QStringLiteral(":/assets/logo.png"));
        _entrance.setDuration(kEntranceMs);
        _entrance.onTick([this] { update(); });
    }

    double entranceProgress() const { return _entrance.value(); }

protected:
    // Starts at the first show rather than at construction, so the entrance is not spent while
    // hidden. The flag keeps a later hide and show from replaying it.
    void showEvent(QShowEvent *) override {
        if (_started) return;
        _started = true;
        _entrance.forward(0.0);
    }
    // A null pixmap marks the cache as stale. It is rebuilt in the next paint, so several resizes
    // before that paint cost one rebuild.
    void resizeEvent(QResizeEvent *) override { _background = QPixmap(); }
    void changeEvent(QEvent *e) override {
        // The form background, which depends on the theme, is baked into the pixmap. The texts are
        // not, since they are looked up at each paint, so a language change needs only a repaint.
        if (e->type() == QEvent::PaletteChange) _background = QPixmap();
        if (e->type() == QEvent::LanguageChange) update();
        QWidget::changeEvent(e);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // Sizes are compared in device pixels: a 600 x 800 widget at ratio 1.5 needs 900 x 1200.
        // This also catches a change of ratio without a resize.
        if (_background.isNull() || _background.size() != size() * devicePixelRatioF()) buildBackground();
        p.drawPixmap(0, 0, _background);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paintContent(p);
    }

private:
    void buildBackground() {
        const qreal dpr = devicePixelRatioF();
        // Allocated in device pixels but tagged with the ratio, so the drawing below can use the
        // widget's logical coordinates and stays sharp.
        _background = QPixmap(size() * dpr);
        _background.setDevicePixelRatio(dpr);
        QPainter p(&_background);
        p.setRenderHint(QPainter::Antialiasing);
        // A new pixmap has undefined content and the gradient ends are translucent (0.9 and 0.8),
        // so the ground must be filled first.
        p.fillRect(rect(), formBackground());
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        QColor a = QColor::fromRgba(theme::kAccent);
        QColor c0 = a, c2 = a;
        c0.setAlphaF(0.9);
        c2.setAlphaF(0.8);
        g.setColorAt(0, c0);
        g.setColorAt(0.5, a);
        g.setColorAt(1, c2);
        p.fillRect(rect(), g);
        p.setPen(Qt::NoPen);
        const int w = width(), h = height();
        p.setBrush(QColor(255, 255, 255, 26));
        // Parts outside the panel are clipped: this circle reaches 150 px in from the top left
        // corner, and the next is centred 20 px from the right and bottom edges.
        p.drawEllipse(QRectF(-70, -70, 220, 220));
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawEllipse(QRectF(w - 100, h - 100, 160, 160));
        p.setBrush(QColor(255, 255, 255, 31));
        p.drawEllipse(QRectF(w - 130, 60, 80, 80));
    }

    void paintContent(QPainter &p) {
        // Turns progress into elapsed milliseconds, from which each phase takes its own share. At
        // progress 0.5, t is 450: before easing, the logo is at 0.9, the name at 0.625, the slogan
        // at 0.375 and the card at 0.1. The card's phase ends at 400 + 500 = 900, exactly
        // kEntranceMs, so a later end would need a longer entrance.
        const double t = _entrance.value() * kEntranceMs;
        const auto phase = [t](double delay, double duration) {
            return ui::curves::easeOut(clamp01((t - delay) / duration));
        };
        const i18n::AppLocalizations texts = i18n::currentTexts();
        const QFont nameFont = theme::appFont(36, QFont::Bold);
        const QFont sloganFont = theme::appFont(16);
        const QFont rowTitle = theme::appFont(16, QFont::Bold);
        const QFont rowSub = theme::appFont(13);
        const QFontMetricsF nameFm(nameFont), sloganFm(sloganFont);

        // At most 360 px, with at least 24 px left on both sides: a 500 px panel gives 360, a 300
        // px panel 252.
        const double columnWidth = std::min(360.0, width() - 48.0);
        const double tile = 100, rowH = 64, cardPad = 8;
        const double cardH = cardPad * 2 + rowH * 3;
        // The sum must match the steps by which y advances below; a changed gap or height there
        // has to change here too, or the block is no longer centred.
        const double total = tile + 28 + nameFm.height() + 10 + sloganFm.height() + 40 + cardH;
        const double left = (width() - columnWidth) / 2.0;
        // Never above 24 px: with a total of 500 in a height of 400, centring would give -50 and
        // cut off the logo.
        double y = std::max(24.0, (height() - total) / 2.0);
        const double cx = width() / 2.0;

        // 1. Logo tile: fades in while growing from 0.8 to 1.0 (500 ms).
        const double logoT = phase(0, 500);
        p.save();
        p.setOpacity(logoT);
        // The origin moves to the tile's centre so that scaling grows it from the middle; the
        // tile's rectangle is therefore laid around zero.
        p.translate(cx, y + tile / 2);
        p.scale(0.8 + 0.2 * logoT, 0.8 + 0.2 * logoT);
        const QRectF tileRect(-tile / 2, -tile / 2, tile, tile);
        p.setPen(Qt::NoPen);
        // Six faint layers, the largest first, add up towards the tile and look like a blur. All
        // are shifted down by 6: the outermost starts level with the tile's top and ends 12 px
        // below its bottom.
        for (int i = 6; i >= 1; --i) { // soft shadow
            p.setBrush(QColor(0, 0, 0, 7));
            p.drawRoundedRect(tileRect.adjusted(-i, -i + 6, i, i + 6), 24 + i, 24 + i);
        }
        p.setBrush(Qt::white);
        p.drawRoundedRect(tileRect, 24, 24);
        if (!_logo.isNull()) p.drawPixmap(tileRect.adjusted(16, 16, -16, -16), _logo, QRectF(_logo.rect()));
        p.restore();
        y += tile + 28;

        // 2. Product name (after 200 ms, 400 ms).
        p.setPen(Qt::white);
        p.setOpacity(phase(200, 400));
        p.setFont(nameFont);
        p.drawText(QRectF(left, y, columnWidth, nameFm.height()), Qt::AlignCenter, QStringLiteral("Lirune"));
        y += nameFm.height() + 10;

        // 3. Slogan (after 300 ms, 400 ms).
        p.setOpacity(phase(300, 400) * 0.85);
        // The opacity set above replaces the previous one instead of multiplying it, so the slogan
        // settles at 0.85 whatever the name's opacity was.
        p.setFont(sloganFont);
        p.drawText(QRectF(left, y, columnWidth, sloganFm.height()), Qt::AlignCenter,
                   texts.get(u"auth_slogan"));
        y += sloganFm.height() + 40;

        // 4. Feature card: fades in after 400 ms, rising from a tenth of its height.
        const double cardT = phase(400, 500);
        p.save();
        p.setOpacity(cardT);
        // The card is 208 px high, so it starts 20.8 px low and arrives as it becomes opaque. The
        // translation covers the rows too, which are drawn at their final coordinates.
        p.translate(0, (1.0 - cardT) * cardH / 10.0);
        const QRectF card(left, y, columnWidth, cardH);
        p.setPen(QPen(QColor(255, 255, 255, 50), 1));
        p.setBrush(QColor(255, 255, 255, 38));
        p.drawRoundedRect(card, 16, 16);
        struct Row {
            LineIcon icon;
            const char16_t *title;
            const char16_t *subtitle;
        };
        // Holds text keys rather than texts, so the static table stays valid when the language
        // changes.
        static const Row rows[] = {
            {LineIcon::shield, u"auth_feature_encryption", u"auth_feature_encryption_detail"},
            {LineIcon::devices, u"auth_feature_sync", u"auth_feature_sync_detail"},
            {LineIcon::speed, u"auth_feature_speed", u"auth_feature_speed_detail"},
        };
        double ry = y + cardPad;
        // The count must agree with the table above and with the three row heights in cardH.
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                p.setPen(QPen(QColor(255, 255, 255, 40), 1));
                p.drawLine(QPointF(left + 16, ry), QPointF(left + columnWidth - 16, ry));
            }
            const QRectF iconTile(left + 16, ry + (rowH - 40) / 2, 40, 40);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 51));
            p.drawRoundedRect(iconTile, 10, 10);
            LineIcons::paint(p, rows[i].icon, iconTile.adjusted(9, 9, -9, -9), Qt::white);
            const double tx = iconTile.right() + 14;
            // What remains up to the 16 px padding on the right: in a 360 px column the text
            // starts at 70 and is 274 wide. The subtitle is elided to this width.
            const double tw = left + columnWidth - 16 - tx;
            p.setPen(Qt::white);
            p.setFont(rowTitle);
            p.drawText(QRectF(tx, ry + 12, tw, 22), Qt::AlignLeft | Qt::AlignVCenter,
                       texts.get(rows[i].title));
            QColor sub(Qt::white);
            sub.setAlphaF(0.8);
            p.setPen(sub);
            p.setFont(rowSub);
            p.drawText(QRectF(tx, ry + 34, tw, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(rowSub).elidedText(texts.get(rows[i].subtitle), Qt::ElideRight, tw));
            ry += rowH;
        }
        p.restore();
    }

    ui::Animator _entrance;
    QPixmap _logo;
    QPixmap _background;
    bool _started = false;
};

// The form side: white, or near-black in the dark theme.
class FormSection final : public QWidget {
public:
    explicit FormSection(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("authFormSection")); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), formBackground());
    }
};

} // namespace

AuthDesktopLayout::AuthDesktopLayout(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("authDesktopLayout"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _branding = new BrandingSection(this);
    _form = new FormSection(this);
    row->addWidget(_branding, kBrandingStretch);
    row->addWidget(_form, kFormStretch);

    auto *col = new QVBoxLayout(_form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _topBar = new QWidget(_form);
    _topBar->setObjectName(QStringLiteral("authTopBar"));
    _topBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(0);
    // Has the same fixed width as the empty slot on the other side, so the title stays centred in
    // the bar whether or not the button is visible.
    auto *backSlot = new QWidget(_topBar);
    backSlot->setFixedSize(48, 48);
    auto *back = new IconButton(LineIcon::back, backSlot);
    back->setObjectName(QStringLiteral("authBackButton"));
    back->setAccessibleName(i18n::currentTexts().get(u"back"));
    _backButton = back;
    // The callback is looked up at the click, so it can be set or replaced after construction;
    // without one the click does nothing.
    QObject::connect(back, &QAbstractButton::clicked, this, [this] {
        if (_onBack) _onBack();
    });
    _titleLabel = new QLabel(_topBar);
    _titleLabel->setObjectName(QStringLiteral("authTitle"));
    // Keeps a title that contains markup characters from being read as rich text.
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setAlignment(Qt::AlignCenter);
    _titleLabel->setFont(theme::appFont(17, QFont::DemiBold));
    auto *rightSlot = new QWidget(_topBar);
    rightSlot->setFixedSize(48, 48);
    bar->addWidget(backSlot);
    bar->addWidget(_titleLabel, 1);
    bar->addWidget(rightSlot);
    col->addWidget(_topBar);
    _topGap = new QWidget(_form);
    _topGap->setFixedHeight(32);
    col->addWidget(_topGap);

    _scroll = new QScrollArea(_form);
    _scroll->setObjectName(QStringLiteral("authScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport, which gives the stretches above and below the frame
    // room to centre it. Content taller than the viewport scrolls instead.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFocusPolicy(Qt::NoFocus); // a frame: Tab goes from field to field
    // Created without a parent because setWidget below takes ownership.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("authScrollContent"));
    auto *hv = new QVBoxLayout(holder);
    hv->setContentsMargins(0, 0, 0, 24);
    hv->setSpacing(0);
    auto *centerRow = new QHBoxLayout;
    centerRow->setSpacing(0);
    _frame = new QWidget(holder);
    _frame->setObjectName(QStringLiteral("authContentFrame"));
    _frame->setMaximumWidth(kContentMaxWidth);
    _frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _frameLayout = new QVBoxLayout(_frame);
    _frameLayout->setContentsMargins(0, 0, 0, 0);
    // The side stretches are 0 and the frame's is 1, so the frame takes the width up to its
    // maximum and only the rest goes to the sides.
    centerRow->addStretch(0);
    centerRow->addWidget(_frame, 1);
    centerRow->addStretch(0);
    hv->addStretch(1);
    hv->addLayout(centerRow);
    hv->addStretch(1);
    _scroll->setWidget(holder);
    col->addWidget(_scroll, 1);

    // Both run last because they use the bar, the button and the scroll area's widget, which must
    // exist by then.
    updateTopBar();
    applyTheme();
}

AuthDesktopLayout::~AuthDesktopLayout() = default;

// Takes over the child, which the layout reparents to the frame; null just removes the current
// one. The old page is deleted later rather than at once, so it may itself trigger its replacement
// from a signal handler. Passing the current child again must return early, or it would be
// scheduled for deletion.
void AuthDesktopLayout::setChild(QWidget *child) {
    if (_child == child) return;
    if (_child) _child->deleteLater();
    _child = child;
    if (child) _frameLayout->addWidget(child);
}

void AuthDesktopLayout::setShowBackButton(bool show) {
    _showBack = show;
    updateTopBar();
}

void AuthDesktopLayout::setTitle(std::optional<QString> title) {
    _title = std::move(title);
    updateTopBar();
}

// The bar appears for a back button or a title, even an empty one, and the 32 px gap takes its
// place otherwise. With a title alone, the button is hidden but its slot keeps its width.
void AuthDesktopLayout::updateTopBar() {
    const bool bar = _showBack || _title.has_value();
    _topBar->setVisible(bar);
    _topGap->setVisible(!bar);
    _backButton->setVisible(_showBack);
    _titleLabel->setText(_title.value_or(QString()));
}

// The scroll area's viewport and content must not fill themselves, or they would cover the form
// column's own background. QScrollArea::setWidget turns the content's filling on, so this has to
// run after it.
void AuthDesktopLayout::applyTheme() {
    _backButton->setIconColor(theme::AppTheme::active().colors.onSurface);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->widget()->setAutoFillBackground(false);
    _titleLabel->setStyleSheet(QStringLiteral("color:%1;background:transparent;")
                                   .arg(theme::AppTheme::active().colors.onSurface.name(QColor::HexArgb)));
}

void AuthDesktopLayout::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The icon and title colours are set explicitly and do not follow the palette, so they are
    // applied again.
    if (event->type() == QEvent::PaletteChange) applyTheme();
    if (event->type() == QEvent::LanguageChange && _backButton)
        _backButton->setAccessibleName(i18n::currentTexts().get(u"back"));
}

} // namespace lirune
