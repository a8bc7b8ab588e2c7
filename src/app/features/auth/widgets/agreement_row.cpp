/*
 * Draws the agreement line by hand and handles its clicks and keys itself, with no child widgets.
 * One layout calculation serves painting, the hover cursor, click handling and the public
 * rectangles, so what is drawn and what reacts stay aligned. Link texts are looked up in the
 * current language on every use, while the prefix is stored and must be set again by the owner.
 * Each change of the box goes through setChecked, which tells the owner through a callback.
 */
#include "features/auth/widgets/agreement_row.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/auth/pages/agreement_type.h"
#include "shared/widgets/line_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {
namespace {
// The two links and the word between them, in the current language.
QString agreementUserLink() { return i18n::currentTexts().get(u"agreement_user_link"); }
QString agreementJoiner() { return i18n::currentTexts().get(u"agreement_joiner"); }
QString agreementPrivacyLink() { return i18n::currentTexts().get(u"agreement_privacy_link"); }
QFont rowFont() { return theme::appFont(13); }
constexpr double kBox = 20;
constexpr double kGap = 6;
} // namespace

AgreementRow::AgreementRow(const QString &prefix, QWidget *parent) : QWidget(parent), _prefix(prefix) {
    setObjectName(QStringLiteral("agreementRow"));
    // Without tracking, move events arrive only while a button is held, and the hand cursor over
    // the links would not appear on a plain hover.
    setMouseTracking(true);
    // The row takes focus by Tab but not by click, so a mouse click does not bring up the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString AgreementRow::text() const { return _prefix + agreementUserLink() + agreementJoiner() + agreementPrivacyLink(); }

// The accessible name and the size hint depend on the whole text, links included, so both are
// renewed here along with the painting.
void AgreementRow::setPrefix(const QString &prefix) {
    _prefix = prefix;
    setAccessibleName(text());
    updateGeometry();
    update();
}

void AgreementRow::setChecked(bool checked) {
    // Setting the same value again is silent, so a handler that writes the value back does not
    // start a loop. The new state is stored before the callback, so isChecked() is already right
    // inside it.
    if (_checked == checked) return;
    _checked = checked;
    update();
    if (onToggled) onToggled(checked);
}

void AgreementRow::toggle() { setChecked(!_checked); }

QSize AgreementRow::sizeHint() const {
    const QFontMetricsF fm(rowFont());
    const double w = kBox + kGap + fm.horizontalAdvance(text());
    // The cast drops the fraction and the 2 makes up for it: 226.6 becomes 226, then 228.
    return {int(w) + 2, 32};
}

// Measures each piece with the font used for painting and lays them out from left to right, so a
// change of font, gap or order belongs here and in sizeHint.
AgreementRow::Geometry AgreementRow::geometry() const {
    const QFontMetricsF fm(rowFont());
    const double wPrefix = fm.horizontalAdvance(_prefix);
    const double wUser = fm.horizontalAdvance(agreementUserLink());
    const double wJoin = fm.horizontalAdvance(agreementJoiner());
    const double wPrivacy = fm.horizontalAdvance(agreementPrivacyLink());
    const double total = kBox + kGap + wPrefix + wUser + wJoin + wPrivacy;
    // Centres the line, but never starts left of the edge. With a total of 300, a width of 400
    // gives x = 50 and the prefix starts at 76; a width of 200 gives 0 instead of -50, and the end
    // of the line runs past the right edge.
    double x = std::max(0.0, (width() - total) / 2.0);
    const double cy = height() / 2.0;
    const double th = fm.height();
    Geometry g;
    g.box = QRectF(x, cy - kBox / 2, kBox, kBox);
    x += kBox + kGap;
    g.prefix = QRectF(x, cy - th / 2, wPrefix, th);
    x += wPrefix;
    g.userLink = QRectF(x, cy - th / 2, wUser, th);
    x += wUser;
    g.joiner = QRectF(x, cy - th / 2, wJoin, th);
    x += wJoin;
    g.privacyLink = QRectF(x, cy - th / 2, wPrivacy, th);
    return g;
}

QRect AgreementRow::checkBoxRect() const { return geometry().box.toAlignedRect(); }

QRect AgreementRow::linkRect(AgreementType type) const {
    const Geometry g = geometry();
    return (type == AgreementType::userAgreement ? g.userLink : g.privacyLink).toAlignedRect();
}

void AgreementRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QColor grey = QColor::fromRgba(theme::kGrey);
    // The check box.
    const QRectF box = g.box.adjusted(1, 1, -1, -1);
    if (_checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(box, 4, 4);
        LineIcons::paint(p, LineIcon::check, box.adjusted(1, 1, -1, -1), Qt::white);
    } else {
        p.setPen(QPen(grey, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 4, 4);
    }
    if (hasFocus()) {
        QColor ring = accent;
        ring.setAlphaF(0.4);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(g.box.adjusted(-2, -2, 2, 2), 6, 6);
    }
    p.setFont(rowFont());
    p.setPen(grey);
    p.drawText(g.prefix, Qt::AlignLeft | Qt::AlignVCenter, _prefix);
    p.drawText(g.joiner, Qt::AlignLeft | Qt::AlignVCenter, agreementJoiner());
    p.setPen(accent);
    p.drawText(g.userLink, Qt::AlignLeft | Qt::AlignVCenter, agreementUserLink());
    p.drawText(g.privacyLink, Qt::AlignLeft | Qt::AlignVCenter, agreementPrivacyLink());
}

void AgreementRow::mouseMoveEvent(QMouseEvent *event) {
    const Geometry g = geometry();
    const QPointF pos = event->position();
    const bool overLink = g.userLink.contains(pos) || g.privacyLink.contains(pos);
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AgreementRow::mouseReleaseEvent(QMouseEvent *event) {
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // dragging off the row before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const Geometry g = geometry();
    const QPointF pos = event->position();
    if (g.userLink.contains(pos)) {
        if (onOpenAgreement) onOpenAgreement(AgreementType::userAgreement);
    } else if (g.privacyLink.contains(pos)) {
        if (onOpenAgreement) onOpenAgreement(AgreementType::privacyPolicy);
    } else {
        // Box, prefix, joiner, gaps and the empty margins beside the centred line all end up here.
        toggle();
    }
}

void AgreementRow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space) {
        toggle();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that the parent can handle
    // them.
    QWidget::keyPressEvent(event);
}

} // namespace lirune
