/*
 * Supplies the rows of the contacts list: a header for each section followed by its contacts.
 * setSections() flattens the sections into _rows, pairs of a section and a contact index, and the
 * other methods look a row up through them. Both lists must change together, since a pair is an
 * index into _sections. Painting reads the clock at that moment, so a repaint is enough to bring
 * the last-seen texts up to date.
 */
#include "features/contacts/widgets/contact_rows.h"

#include "core/async/scheduler.h"
#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/emoji_images.h"
#include "shared/widgets/official_badge.h"

#include <QFontMetrics>
#include <QPainter>

namespace lirune {

ContactRows::ContactRows(ui::VirtualListView *view)
    : _view(view), _now([] { return scheduler().now(); }), _pictures([view] { view->viewport()->update(); }) {}

ContactRows::~ContactRows() = default;

void ContactRows::setSections(QList<ContactSection> sections) {
    // The anchor is taken while the old rows are still in place and handed to reload() after the
    // change, to carry the scroll position over.
    const ui::VirtualListView::Anchor anchor = _view->captureAnchor();
    _sections = std::move(sections);
    _rows.clear();
    for (int s = 0; s < _sections.size(); ++s) {
        // A contact index of -1 marks a header. Sections with 2 and 1 contacts become (0,-1),
        // (0,0), (0,1), (1,-1), (1,0).
        _rows.push_back(Row{s, -1});
        for (int i = 0; i < _sections[s].contacts.size(); ++i) _rows.push_back(Row{s, i});
    }
    _view->reload(anchor);
}

void ContactRows::setOfficialUsers(QSet<QString> uuids) {
    _official = std::move(uuids);
    _view->viewport()->update();
}

// Null for a header or an index out of range. The pointer leads into _sections and is no longer
// valid after the next setSections().
const ContactItem *ContactRows::contactAt(int index) const {
    if (index < 0 || index >= rowCount()) return nullptr;
    const Row &r = _rows[size_t(index)];
    return r.contact < 0 ? nullptr : &_sections[r.section].contacts[r.contact];
}

// Returns -1 when no section has this letter.
int ContactRows::headerRowOf(const QString &letter) const {
    for (int i = 0; i < rowCount(); ++i)
        if (_rows[size_t(i)].contact < 0 && _sections[_rows[size_t(i)].section].letter == letter) return i;
    return -1;
}

// A contact without a uuid is never official.
bool ContactRows::isOfficial(const ContactItem &c) const { return c.uuid && _official.contains(*c.uuid); }

QRect ContactRows::avatarRect(const QRect &row) {
    return QRect(row.left() + kLeft, row.top() + (kRowHeight - kAvatar) / 2, kAvatar, kAvatar);
}

// Being online wins over the last visit, and that over the bio; with none of them the text is
// empty. The online pointer may be null.
QString ContactRows::statusText(const ContactItem &c, Timestamp now, bool *online,
                                const i18n::AppLocalizations &texts) {
    if (online) *online = c.isOnline;
    if (c.isOnline) return texts.get(u"online");
    if (c.lastSeen) return texts.get(u"last_seen_prefix") + formatLastSeen(now, *c.lastSeen, texts);
    return c.bio.value_or(QString());
}

// The key comes from the content, not the row number, so a contact keeps it when rows are added
// above. The prefixes keep a letter and a contact id from forming the same text.
quint64 ContactRows::rowKey(int row) const {
    const Row &r = _rows[size_t(row)];
    if (r.contact < 0) return qHash(QStringLiteral("#section:") + _sections[r.section].letter);
    const ContactItem &c = _sections[r.section].contacts[r.contact];
    return qHash(QStringLiteral("#contact:") + c.id + u':' + c.uuid.value_or(QString()));
}

// Heights do not depend on the width, as names and status texts are cut to one line.
int ContactRows::measureRow(int row, int) const {
    return _rows[size_t(row)].contact < 0 ? kHeaderHeight : kRowHeight;
}

void ContactRows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &state) const {
    const Row &r = _rows[size_t(row)];
    const ContactSection &section = _sections[r.section];
    if (r.contact < 0) {
        paintHeader(p, rect, section.letter);
        return;
    }
    // The last contact of a section gets no divider: of three contacts, 0 and 1 have one and 2
    // does not.
    paintContact(p, rect, section.contacts[r.contact], r.contact + 1 < section.contacts.size(), state.hovered);
}

void ContactRows::paintHeader(QPainter &p, const QRect &rect, const QString &letter) const {
    const auto &t = theme::AppTheme::active();
    p.fillRect(rect, t.pageBackground);
    p.setFont(theme::appFont(14, QFont::DemiBold));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(rect.adjusted(kLeft, 0, -kLeft, 0), Qt::AlignLeft | Qt::AlignVCenter, letter);
}

void ContactRows::paintContact(QPainter &p, const QRect &rect, const ContactItem &c, bool divider, bool hovered) const {
    const auto &t = theme::AppTheme::active();
    const bool dark = t.isDark();
    // The clip, pen and font set below must not leak into the next row, hence the save and the
    // restore at the end.
    p.save();
    p.setClipRect(rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, t.colors.surface);
    // The hover tint is translucent and needs the surface colour beneath it.
    if (hovered) p.fillRect(rect, dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 8));

    const QRect avatar = avatarRect(rect);
    AvatarSpec spec;
    spec.name = c.name;
    spec.imageUrl = c.avatar.value_or(QString());
    spec.colorId = c.uuid.value_or(c.id);
    spec.nicknameColor = c.nicknameColor.value_or(QString());
    spec.size = kAvatar;
    spec.borderRadius = kAvatarRadius;
    // Contacts without an avatar URL pass an empty image and request no picture.
    AvatarPainter::paint(p, QRectF(avatar), spec, spec.imageUrl.isEmpty() ? QImage() : _pictures.picture(spec));
    if (c.isOnline) {
        // QRect::right() and bottom() are the last pixel inside, so the + 1 puts the 12 px dot
        // flush with the avatar's corner. The ellipse 2 px larger in the surface colour draws a
        // ring around it.
        const QRectF dot(avatar.right() + 1 - 12, avatar.bottom() + 1 - 12, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.surface);
        p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
        p.setBrush(QColor::fromRgba(kOnlineGreen));
        p.drawEllipse(dot);
    }

    const int left = rect.left() + kDividerInset;
    const int right = rect.right() - 28; // room for the index bar
    const int nameTop = rect.top() + 12, nameH = 22;
    const QFont nameFont = theme::appFont(16, QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    // The width of the emoji (4 + 18) and the badge is taken off before the name is shortened, so
    // a long name cannot push them under the index bar.
    int trailing = 0;
    if (c.emojiAvatar && !c.emojiAvatar->isEmpty()) trailing += 4 + 18;
    const bool official = isOfficial(c);
    if (official) trailing += OfficialBadgeStatic::kGap + OfficialBadgeStatic::kSize;
    const QString name = nameMetrics.elidedText(c.name, Qt::ElideRight, std::max(0, right - left - trailing));
    p.setFont(nameFont);
    p.setPen(ColoredNameWidget::colorFor(c.nicknameColor.value_or(QString()), t.colors.onSurface, dark));
    p.drawText(QRect(left, nameTop, right - left, nameH), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Measured on the shortened name, so that the emoji and the badge follow the text as drawn.
    int x = left + nameMetrics.horizontalAdvance(name);
    if (c.emojiAvatar && !c.emojiAvatar->isEmpty()) {
        x += 4;
        const QImage emoji = EmojiImages::image(*c.emojiAvatar, 18, p.device() ? p.device()->devicePixelRatioF() : 1.0);
        if (!emoji.isNull()) p.drawImage(QRectF(x, nameTop + (nameH - 18) / 2.0, 18, 18), emoji);
        // Advances even when the image is null, so the badge keeps its place.
        x += 18;
    }
    if (official) {
        x += OfficialBadgeStatic::kGap;
        OfficialBadgeImage::paint(p, QRectF(x, nameTop + (nameH - 16) / 2.0, 16, 16),
                                  p.device() ? p.device()->devicePixelRatioF() : 1.0);
    }

    bool online = false;
    // The online flag comes back with the text, so the colour matches the wording.
    const QString status = statusText(c, _now(), &online, i18n::currentTexts());
    if (!status.isEmpty()) {
        const QFont statusFont = theme::appFont(14);
        p.setFont(statusFont);
        p.setPen(online ? QColor::fromRgba(kOnlineGreen) : QColor::fromRgba(theme::kGrey));
        const QString shown = QFontMetrics(statusFont).elidedText(status, Qt::ElideRight, std::max(0, right - left));
        p.drawText(QRect(left, nameTop + nameH + 2, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    // Fills the lowest half pixel of the row, from the text's left edge to the row's right edge.
    if (divider) p.fillRect(QRectF(left, rect.bottom() + 1 - 0.5, rect.right() - left + 1, 0.5), t.divider.color);
    p.restore();
}

} // namespace lirune
