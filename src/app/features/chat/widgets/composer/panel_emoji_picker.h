#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QScrollArea;

namespace lirune {

namespace ui {
class Animator;
}
class EmojiSectionsView;

// The emoji panel: a strip of category buttons (recently used first, then
// the seven categories) over one scrolling list of sections. A pick is
// reported through onSelected and moves the emoji to the front of the
// recently used list kept in the preferences under "recent_emojis".
// Owners decide what a pick does; the height is the owner's.
class PanelEmojiPicker final : public QWidget {
public:
    static constexpr int kRecentCap = 30;
    static constexpr int kNavHeight = 44;
    static constexpr int kColumns = 8;
    static constexpr qint64 kJumpMs = 250;
    static inline const QString kRecentKey = QStringLiteral("recent_emojis");

    explicit PanelEmojiPicker(QWidget *parent = nullptr);
    ~PanelEmojiPicker() override;

    // Every pick: the emoji; isAnimated is always false here.
    std::function<void(const QString &emoji, bool isAnimated)> onSelected;

    // The stored recent list, or the twelve defaults when nothing is stored.
    static QStringList loadRecent();
    // The list after a pick: the emoji at the front, no second copy, at most 30.
    static QStringList updatedRecent(QStringList recent, const QString &emoji);
    // Where each section begins in the list for a list width: 6 px of top
    // spacer, then per section a 32 px header and rows of 8 square cells with
    // 12 px gaps and 12 px side margins.
    static QList<qreal> sectionOffsets(const QList<int> &emojiCounts, qreal width);
    // The section highlighted at a scroll offset: the last one that begins at
    // most 1 px below it.
    static int sectionAt(const QList<qreal> &offsets, qreal scrollOffset);

    // ---- inspection and driving (tests)
    int currentSection() const { return _currentSection; }
    const QStringList &recentEmojis() const { return _recentEmojis; }
    const QList<qreal> &offsets() const { return _sectionOffsets; }
    QScrollArea *scrollArea() const { return _scroll; }
    EmojiSectionsView *sectionsView() const { return _sections; }
    // The navigation button of a section (0 recent, 1..7 the categories).
    QRect navButtonRect(int index) const;
    void _jumpToSection(int index);
    void _selectEmoji(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onScroll();
    void _relayout();
    void _titleSections();

    QStringList _recentEmojis;
    int _currentSection = 0;
    QList<qreal> _sectionOffsets;
    QScrollArea *_scroll = nullptr;
    EmojiSectionsView *_sections = nullptr;
    std::unique_ptr<ui::Animator> _jump;
    int _jumpFrom = 0;
    int _jumpTo = 0;
};

// The painted sections of the panel: headers and emoji cells, hit-tested
// from the same layout that paints them.
class EmojiSectionsView final : public QWidget {
public:
    struct Section {
        QString title;
        QStringList emojis;
    };
    explicit EmojiSectionsView(QWidget *parent = nullptr);
    void setSections(QList<Section> sections);
    const QList<Section> &sections() const { return _sections; }
    // Lays the sections out for a width; their offsets.
    QList<qreal> layoutFor(int width);
    // The cell of an emoji of a section, in this view's coordinates.
    QRectF cellRect(int section, int index) const;
    std::function<void(const QString &emoji)> onTap;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal cellSize() const;
    QList<Section> _sections;
    QList<qreal> _offsets;
};

} // namespace lirune
