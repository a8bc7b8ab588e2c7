/*
 * Builds an emoji picker from a fixed row of category buttons above a scroll area that holds one
 * tall painted widget. The viewport's width passes through _relayout() to layoutFor(), and the
 * section offsets that come back decide which button is highlighted while scrolling and where a
 * click on a button scrolls to. Section 0 is the recent list and section i is category i - 1, a
 * numbering that buttons, titles and offsets share. A tap goes from the sections view through
 * onTap to _selectEmoji(), which tells the owner before it stores the new recent list.
 */
#include "features/chat/widgets/composer/panel_emoji_picker.h"

#include "core/constants/emoji_categories.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace lirune {

namespace {
// sectionOffsets(), cellSize() and cellRect() all build on these values, so painting and
// hit-testing stay aligned only while the three use them alike.
constexpr qreal kEmojiTopSpacer = 6;
constexpr qreal kEmojiHeader = 32;
constexpr qreal kEmojiGap = 12;
constexpr qreal kEmojiSideMargin = 12;
constexpr int kEmojiNavButton = 36;
} // namespace

// ---------------------------------------------------------------------------
// Pure rules

QStringList PanelEmojiPicker::loadRecent() {
    if (auto stored = Preferences::instance().getStringList(kRecentKey)) return *stored;
    return defaultRecentEmojis();
}

// Removing before prepending is what moves a repeated pick: {a, b, c} with c becomes {c, a, b}. A
// new emoji in a full list pushes the last entry out.
QStringList PanelEmojiPicker::updatedRecent(QStringList recent, const QString &emoji) {
    recent.removeAll(emoji);
    recent.prepend(emoji);
    while (recent.size() > kRecentCap) recent.removeLast();
    return recent;
}

// Each offset is the top of a section's header, and a section's height is its header plus its rows
// with gaps only between them. At width 380 a cell is (380 - 24 - 84) / 8 = 34, so 30 emojis take
// 4 rows and 32 + 136 + 36 = 204 px: the first section starts at 6 and the next at 210.
QList<qreal> PanelEmojiPicker::sectionOffsets(const QList<int> &emojiCounts, qreal width) {
    QList<qreal> offsets;
    qreal o = kEmojiTopSpacer;
    const qreal cell = (width - 2 * kEmojiSideMargin - (kColumns - 1) * kEmojiGap) / kColumns;
    for (int count : emojiCounts) {
        offsets.append(o);
        // Rounds up, so 9 emojis need 2 rows. An empty section has 0 rows and keeps just its
        // header, which is why the gap count is held at 0 or more.
        const int rows = (count + kColumns - 1) / kColumns;
        o += kEmojiHeader + rows * cell + std::max(rows - 1, 0) * kEmojiGap;
    }
    return offsets;
}

// Expects ascending offsets, since it stops at the first one not reached. With {6, 210}, offset 0
// gives section 0, 208 still gives 0 and 209 gives 1. The 1 px of tolerance also covers a jump
// target that was rounded down.
int PanelEmojiPicker::sectionAt(const QList<qreal> &offsets, qreal scrollOffset) {
    int index = 0;
    for (int i = 0; i < offsets.size(); ++i) {
        if (scrollOffset >= offsets[i] - 1) index = i;
        else break;
    }
    return index;
}

// ---------------------------------------------------------------------------
// The panel

PanelEmojiPicker::PanelEmojiPicker(QWidget *parent) : QWidget(parent), _jump(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("panelEmojiPicker"));
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(false);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    _scroll->viewport()->setAutoFillBackground(false);
    // The sections are laid out for the viewport's width, known only once
    // the scroll area has placed its viewport (also when the panel is shown
    // after it was sized).
    _scroll->viewport()->installEventFilter(this);
    _sections = new EmojiSectionsView;
    _sections->setAutoFillBackground(false);
    _scroll->setWidget(_sections);
    QObject::connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onScroll(); });
    _sections->onTap = [this](const QString &emoji) { _selectEmoji(emoji); };
    _jump->setDuration(kJumpMs);
    _jump->setCurves(ui::curves::easeOut);
    _jump->onTick([this] {
        const double t = _jump->curved();
        _scroll->verticalScrollBar()->setValue(int(std::lround(_jumpFrom + (_jumpTo - _jumpFrom) * t)));
    });

    _recentEmojis = loadRecent();
    QList<EmojiSectionsView::Section> sections{{QString(), _recentEmojis}};
    for (const EmojiCategoryInfo &c : emojiCategories()) sections.append({QString(), c.emojis});
    // The titles are still empty here. _titleSections() fills them in by copying the view's
    // sections, so the sections have to be set before it runs.
    _sections->setSections(std::move(sections));
    // The section titles say the current language, also after a change while
    // the panel is open.
    i18n::LiveTexts::of(this)->onChange([this] { _titleSections(); });
    _titleSections();
}

// Replaces the titles alone and hands the same emojis back, so the counts, and with them the
// offsets held by the picker, stay valid after a language change.
void PanelEmojiPicker::_titleSections() {
    QList<EmojiSectionsView::Section> sections = _sections->sections();
    const i18n::AppLocalizations texts = i18n::currentTexts();
    for (int i = 0; i < sections.size(); ++i)
        sections[i].title = i == 0 ? texts.get(u"recently_used") : texts.get(emojiCategories().value(i - 1).labelKey);
    _sections->setSections(std::move(sections));
}

PanelEmojiPicker::~PanelEmojiPicker() = default;

void PanelEmojiPicker::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _scroll->setGeometry(0, kNavHeight, width(), std::max(0, height() - kNavHeight));
    _relayout();
}

// Watches the viewport without consuming anything: the event goes on to the base class, and the
// scroll area still handles its own resize.
bool PanelEmojiPicker::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) _relayout();
    return QWidget::eventFilter(watched, event);
}

// Uses the viewport's width, not the panel's, because a vertical scroll bar can take part of it.
// The highlight is worked out again afterwards, since new offsets can put another section under an
// unchanged scroll value.
void PanelEmojiPicker::_relayout() {
    const int w = _scroll->viewport()->width();
    _sectionOffsets = _sections->layoutFor(w);
    _onScroll();
}

// Buttons are 36 px wide at a 40 px pitch after the divider, so index 1 starts at x = 55 and index
// 2 at 95. The same rectangles serve painting and clicks.
QRect PanelEmojiPicker::navButtonRect(int index) const {
    const int y = (kNavHeight - kEmojiNavButton) / 2;
    if (index == 0) return {8, y, kEmojiNavButton, kEmojiNavButton};
    // The recent button, a 4 px gap, a 1 px divider, then the categories.
    const int x0 = 8 + kEmojiNavButton + 4 + 1 + 6;
    return {x0 + (index - 1) * (kEmojiNavButton + 4), y, kEmojiNavButton, kEmojiNavButton};
}

void PanelEmojiPicker::_onScroll() {
    // The scroll bar can report a value before the first layout has produced offsets.
    if (_sectionOffsets.isEmpty()) return;
    const int index = sectionAt(_sectionOffsets, _scroll->verticalScrollBar()->value());
    if (index == _currentSection) return;
    _currentSection = index;
    update();
}

// Only sets the animation's end points; the tick handler moves the scroll bar, and the highlight
// follows through _onScroll(). The bar limits values to its range, so a short last section may not
// reach the top, and the highlight then shows the section actually there.
void PanelEmojiPicker::_jumpToSection(int index) {
    if (index < 0 || index >= _sectionOffsets.size()) return;
    _jumpFrom = _scroll->verticalScrollBar()->value();
    _jumpTo = int(std::lround(_sectionOffsets[index]));
    _jump->forward(0);
}

void PanelEmojiPicker::_selectEmoji(const QString &emoji) {
    // The owner's handler may close the panel and delete this picker. The emoji reference points
    // into the sections view's list, which would be gone too, so nothing may be touched after the
    // call unless the guard still holds.
    QPointer<PanelEmojiPicker> self(this);
    if (onSelected) onSelected(emoji, false);
    if (!self) return;
    // The painted section 0 keeps the list it was given in the constructor, so its cells do not
    // move after a pick.
    _recentEmojis = updatedRecent(_recentEmojis, emoji);
    Preferences::instance().setStringList(kRecentKey, _recentEmojis);
}

void PanelEmojiPicker::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    // The upper bound is inclusive because button 0 is the recent list, which leaves one button
    // more than there are categories.
    for (int i = 0; i <= int(emojiCategories().size()); ++i)
        if (navButtonRect(i).contains(event->position().toPoint())) {
            _jumpToSection(i);
            return;
        }
}

void PanelEmojiPicker::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    // Rounded top corners over a square bottom (the owner clips its own corners).
    QPainterPath panel;
    // The two shapes overlap. Winding fill joins them, whereas the default odd-even rule would
    // leave the overlap unpainted.
    panel.setFillRule(Qt::WindingFill);
    panel.addRoundedRect(QRectF(rect()), 20, 20);
    panel.addRect(QRectF(0, 20, width(), height() - 20));
    p.fillPath(panel, dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
    const QColor accent = QColor::fromRgba(theme::kAccent);
    const QColor grey = QColor::fromRgba(theme::kGrey);
    for (int i = 0; i <= int(emojiCategories().size()); ++i) {
        const QRectF r = navButtonRect(i);
        const bool on = i == _currentSection;
        if (on) {
            QColor tint = accent;
            tint.setAlphaF(0.12f);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(r, 10, 10);
        }
        if (i == 0) {
            // A clock.
            p.setPen(QPen(on ? accent : grey, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            const QPointF c = r.center();
            p.drawEllipse(c, 9, 9);
            p.drawLine(c, c + QPointF(0, -5));
            p.drawLine(c, c + QPointF(4, 2));
            continue;
        }
        // Colour emoji ignore the pen, so opacity is what dims the inactive ones. It has to return
        // to 1 afterwards, or the divider would be dimmed as well.
        p.setOpacity(on ? 1.0 : 0.45);
        p.setPen(dark ? Qt::white : Qt::black);
        p.setFont(theme::appFont(22));
        p.drawText(r, Qt::AlignCenter, emojiCategories()[i - 1].symbol);
        p.setOpacity(1.0);
    }
    // As a QRectF the first button ends at 44, so the divider stands at x = 48, 7 px before the
    // first category button at 55.
    const QRectF first = navButtonRect(0);
    p.fillRect(QRectF(first.right() + 4, (kNavHeight - 24) / 2.0, 1, 24), dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
}

// ---------------------------------------------------------------------------
// The sections

EmojiSectionsView::EmojiSectionsView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emojiSections"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void EmojiSectionsView::setSections(QList<Section> sections) {
    _sections = std::move(sections);
    // With no width yet the offsets stay as they were and may not match the sections in number,
    // which is why painting and hit-testing check both sizes.
    if (width() > 0) layoutFor(width());
    update();
}

// Has to give the same result as the cell formula in sectionOffsets(); it does because layoutFor()
// resizes the view to the width it laid out for.
qreal EmojiSectionsView::cellSize() const {
    return (width() - 2 * kEmojiSideMargin - (PanelEmojiPicker::kColumns - 1) * kEmojiGap) / PanelEmojiPicker::kColumns;
}

QList<qreal> EmojiSectionsView::layoutFor(int w) {
    QList<int> counts;
    for (const Section &s : _sections) counts.append(int(s.emojis.size()));
    _offsets = PanelEmojiPicker::sectionOffsets(counts, w);
    // An extra empty section is appended just to read where the last real one ends. With one
    // section of 30 emojis at width 380 that is 210, and 8 px of bottom space make the view 218 px
    // high.
    const auto last = PanelEmojiPicker::sectionOffsets(counts + QList<int>{0}, w).last();
    resize(w, int(std::ceil(last + 8)));
    return _offsets;
}

// An unknown section gives an empty rectangle; the index itself is not checked. At width 380,
// index 10 of the first section is row 1, column 2: x = 12 + 2 * 46 = 104 and y = 6 + 32 + 46 =
// 84.
QRectF EmojiSectionsView::cellRect(int section, int index) const {
    if (section < 0 || section >= _offsets.size()) return {};
    const qreal cell = cellSize();
    const int row = index / PanelEmojiPicker::kColumns;
    const int col = index % PanelEmojiPicker::kColumns;
    return {kEmojiSideMargin + col * (cell + kEmojiGap), _offsets[section] + kEmojiHeader + row * (cell + kEmojiGap), cell,
            cell};
}

void EmojiSectionsView::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const QRect clip = event->rect();
    const QColor grey = QColor::fromRgba(theme::kGrey);
    const bool dark = theme::AppTheme::isDark();
    p.fillRect(clip, dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
    const QFont header = theme::appFont(13);
    const QFont emojiFont = theme::appFont(30);
    for (int s = 0; s < _sections.size() && s < _offsets.size(); ++s) {
        const qreal top = _offsets[s];
        const qreal bottom = s + 1 < _offsets.size() ? _offsets[s + 1] : height();
        // Sections, and below them cells, outside the exposed area are skipped, so scrolling does
        // not draw the whole list.
        if (bottom < clip.top() || top > clip.bottom()) continue;
        p.setFont(header);
        p.setPen(grey);
        p.drawText(QRectF(0, top, width(), kEmojiHeader), Qt::AlignCenter, _sections[s].title.toUpper());
        p.setFont(emojiFont);
        p.setPen(dark ? Qt::white : Qt::black);
        for (int i = 0; i < _sections[s].emojis.size(); ++i) {
            const QRectF r = cellRect(s, i);
            if (r.bottom() < clip.top() || r.top() > clip.bottom()) continue;
            // The text box grows by half a gap on each side, giving the glyph more room while
            // neighbouring boxes only touch.
            p.drawText(r.adjusted(-6, -6, 6, 6), Qt::AlignCenter, _sections[s].emojis[i]);
        }
    }
}

void EmojiSectionsView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF pos = event->position();
    for (int s = 0; s < _sections.size() && s < _offsets.size(); ++s) {
        const qreal bottom = s + 1 < _offsets.size() ? _offsets[s + 1] : height();
        // The lower edge is exclusive, so a point on a boundary belongs to the section that starts
        // there. Headers and gaps match no cell and do nothing.
        if (pos.y() < _offsets[s] || pos.y() >= bottom) continue;
        for (int i = 0; i < _sections[s].emojis.size(); ++i)
            if (cellRect(s, i).contains(pos)) {
                if (onTap) onTap(_sections[s].emojis[i]);
                // Leaves at once, because the tap may have led to this view being deleted.
                return;
            }
    }
}

} // namespace lirune
