#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

namespace lirune {

struct Moment;

// Where each part of a full-width moment card lies, relative to its top left.
struct MomentListCardGeometry {
    enum class Media { none, single, grid, video };
    int width = 0;
    int height = 0;
    QRect avatar;          // 42 px
    QRect name;
    QString nameText;      // elided
    QRect visibility;      // the visibility glyph after the name
    QRect time;
    QRect more;            // the three dots
    QRect text;
    QStringList textLines; // the whole text
    Media media = Media::none;
    int columns = 0;       // of the grid
    QList<QRect> cells;    // at most 9 (one for a single picture or a video)
    int hiddenCount = 0;   // entries beyond the ninth, shown as "+N" on it
    QList<QRect> chips;
    QStringList chipTexts; // "#" and the topic
    QRect like, comment, share;
    QString likeLabel, commentLabel, shareLabel; // empty below 1
};

// The pictures of a list card as loaded.
struct MomentListCardVisuals {
    bool dark = false;
    QList<QImage> pictures; // per cell; null while not there
    QList<bool> failed;     // per cell
    QImage avatar;
    int hiddenCell = -1;    // a picture that has left its cell (it flies to or is in the viewer)
};

// The full-width card of the moment search results: author header with the
// visibility glyph, time and "more" button; the whole text; the pictures
// (one 220 px high, or a grid of 2 columns for two and 3 otherwise, nine
// cells at most with "+N" on the ninth); the topics; the like, comment and
// share buttons. A video shows its still picture (or a plain box) with a
// play badge and opens the moment, where it plays.
class MomentListCard {
public:
    static constexpr int kPadding = 16;
    static constexpr int kAvatarSize = 42;
    static constexpr int kSingleHeight = 220;
    static constexpr int kGridGap = 4;

    static int gridColumns(int count) { return count == 2 ? 2 : 3; }
    // The picture of each cell (absolute URLs): the media entries, or a
    // video's still picture (none when it has none).
    static QStringList cellUrls(const Moment &m);
    // 440 × 440 for one picture or a video, 300 × 300 for grid cells.
    static QSize decodeSize(const MomentListCardGeometry &g);

    static MomentListCardGeometry layout(const Moment &m, int width);
    static void paint(QPainter &p, QPoint topLeft, const Moment &m, const MomentListCardGeometry &g,
                      const MomentListCardVisuals &v);

    enum class Hit { none, profile, more, picture, like, comment, share, card };
    struct HitResult {
        Hit hit = Hit::none;
        int index = -1; // the picture's index for Hit::picture
    };
    static HitResult hitTest(const MomentListCardGeometry &g, QPoint local);
};

} // namespace lirune
