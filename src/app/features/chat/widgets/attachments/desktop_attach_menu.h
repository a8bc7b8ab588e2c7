#pragma once

#include "core/ui/animation.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>
#include <functional>

namespace lirune {

// One entry of the attachment menu.
struct DeskAttachData {
    enum class Icon { picture, document, gift, wallet };
    Icon icon = Icon::picture;
    QColor color;
    QString label;
    std::function<void()> onTap; // runs after the menu has closed
};

// The attachment menu: a layer over the whole window that closes on any
// click outside its card; the card sits above the attach button, fades in and
// rises 6 px over 140 ms. A click on an entry closes the menu first, then
// runs the entry's action.
class DesktopAttachMenu final : public QWidget {
public:
    static constexpr int kWidth = 220;
    static constexpr int kEdge = 8;
    static constexpr int kPadding = 6;
    static constexpr int kRowHeight = 44;

    // The entries of a chat: pictures and files always, red packet and
    // transfer in private chats.
    static QList<DeskAttachData> entries(bool isPrivate, std::function<void()> media, std::function<void()> file,
                                         std::function<void()> redPacket, std::function<void()> transfer);
    // Where the card goes over an overlay of `overlay` size, for an attach
    // button at `button` (overlay coordinates).
    static QRect cardRect(const QRect &button, const QSize &overlay, int entryCount);

    // Shows the menu on `overlayHost`'s widget; nullptr when the button or the
    // overlay has no laid-out box.
    static DesktopAttachMenu *open(QWidget *attachButton, QList<DeskAttachData> entries, bool dark);

    QWidget *card() const { return _card; }
    // The row widgets, in order (tests click them).
    QList<QWidget *> rows() const;
    void dismiss();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DesktopAttachMenu(QWidget *host, QRect button, QList<DeskAttachData> entries, bool dark);
    void _place();

    QRect _button;
    QWidget *_card = nullptr;
    int _count = 0;
    ui::Animator _appear;
};

} // namespace lirune
