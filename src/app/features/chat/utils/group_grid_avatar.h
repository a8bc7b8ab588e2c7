#pragma once

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace lirune {

// One person of a composed group picture.
struct GroupAvatarMember {
    std::optional<QString> avatar;        // absolute URL or a server media path
    QString name;                         // its first character stands in for a missing picture
    std::optional<QString> nicknameColor; // the person's style string ("bg:N" picks the gradient)
    QString id;                           // derives the placeholder colour without a "bg:" index
};

// The picture a new group gets when its creator gave none: the avatars of
// up to nine people as square tiles on a 480 × 480 canvas, each row centred
// on its own and the block of rows centred vertically.
class GroupGridAvatar {
public:
    static constexpr int kCanvas = 480;
    static constexpr int kGap = 6;
    static constexpr int kMaxMembers = 9;
    static constexpr QRgb kBackground = 0xFFCED2D6;

    // The tiles of n members in member order (n above nine counts as nine).
    static QList<QRectF> tileRects(int n);
    // The canvas with the first nine members: pictures[i] (null: none) drawn
    // as its centred square, else the member's gradient and initial.
    static QImage render(const QList<GroupAvatarMember> &members, const QList<QImage> &pictures);
};

// Loads the members' pictures together (a failed one becomes a placeholder),
// draws the grid and writes it as a PNG into the application's temporary
// folder; the file's path (the caller deletes the file when done with it), or
// nothing for an empty list or a failed write.
QCoro::Task<std::optional<QString>> composeGroupGridAvatar(QList<GroupAvatarMember> members);

} // namespace lirune
