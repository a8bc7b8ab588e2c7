/*
 * Draws the two controls for acting on several chats at once: a bar with a mark-as-read and a
 * delete button, and the content of the dialog that asks before deleting. Both are built from one
 * painted text button, coloured by its owner and grey while disabled. The bar attaches no action
 * to its buttons; whoever holds it reaches them through the accessors. The dialog content hands
 * its answer to ui::ModalRoute as a bool.
 */
#include "features/chat/widgets/chat_list/chat_edit_bar.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/chat_list_icons.h"

#include <QPainter>

namespace lirune {
namespace {

// A flat text button in one colour, grey while disabled.
class ChatEditTextButton final : public QAbstractButton {
public:
    ChatEditTextButton(const QString &text, QRgb color, bool filled, QWidget *parent)
        : QAbstractButton(parent), _color(color), _filled(filled) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One colour feeds both the fill and the text, so a disabled button turns grey as a whole.
        const QColor c = isEnabled() ? QColor::fromRgba(_color) : QColor::fromRgba(theme::kGrey);
        if (_filled) {
            QColor fill = c;
            fill.setAlphaF(0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        }
        p.setFont(theme::appFont(16, QFont::DemiBold));
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QRgb _color;
    bool _filled;
};

} // namespace

ChatEditBar::ChatEditBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatEditBar"));
    setFixedHeight(kHeight);
    _markRead = new ChatEditTextButton(chat_texts::text(u"mark_as_read"), theme::kAccent, true, this);
    _delete = new ChatEditTextButton(chat_texts::text(u"delete"), 0xFFE53935, true, this);
    // A language change renews the delete label here. The mark-as-read label can be replaced
    // through setTexts, so this callback leaves it alone.
    chat_texts::onChange(this, [this] { _delete->setText(chat_texts::text(u"delete")); });
    // The bar starts with nothing chosen, so both buttons stay disabled until the owner calls
    // setEnabledButtons(true).
    setEnabledButtons(false);
}

void ChatEditBar::setTexts(const QString &markRead) { _markRead->setText(markRead); }

void ChatEditBar::setEnabledButtons(bool enabled) {
    _markRead->setEnabled(enabled);
    _delete->setEnabled(enabled);
}

void ChatEditBar::resizeEvent(QResizeEvent *) {
    // Two equal buttons share what three 12 px gaps leave: at a width of 360, w is 162, and the
    // second button runs from 186 to 348.
    const int w = (width() - 3 * 12) / 2;
    _markRead->setGeometry(12, 8, w, kHeight - 16);
    _delete->setGeometry(24 + w, 8, w, kHeight - 16);
}

void ChatEditBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool dark = theme::AppTheme::isDark();
    p.fillRect(rect(), dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white));
    p.setPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 24));
    p.drawLine(0, 0, width(), 0);
}

ChatDeleteConfirm::ChatDeleteConfirm(int count, QWidget *parent)
    : QWidget(parent), _title(chat_texts::count(u"chat_delete_chats_title", count)) {
    setObjectName(QStringLiteral("chatDeleteConfirm"));
    _cancel = new ChatEditTextButton(chat_texts::text(u"cancel"), theme::kGrey, true, this);
    _confirm = new ChatEditTextButton(chat_texts::text(u"delete"), 0xFFE53935, true, this);
    connect(_cancel, &QAbstractButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this, false); });
    connect(_confirm, &QAbstractButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this, true); });
}

void ChatDeleteConfirm::resizeEvent(QResizeEvent *) {
    // The same split with 16 px gaps: at the hinted width of 280, w is 116 and the confirm button
    // runs from 148 to 264. The buttons hang from the bottom edge; at the hinted height of 220
    // they start at 160, clear of the note that ends at 140.
    const int w = (width() - 3 * 16) / 2;
    _cancel->setGeometry(16, height() - 16 - 44, w, 44);
    _confirm->setGeometry(32 + w, height() - 16 - 44, w, 44);
}

void ChatDeleteConfirm::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    ChatListIcons::paint(p, ChatListIcon::bin, QRectF(width() / 2.0 - 20, 20, 40, 40), QColor(0xE5, 0x39, 0x35));
    p.setFont(theme::appFont(17, QFont::DemiBold));
    p.setPen(dark ? QColor(Qt::white) : QColor(Qt::black));
    p.drawText(QRect(16, 70, width() - 32, 26), Qt::AlignCenter, _title);
    p.setFont(theme::appFont(13));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(16, 100, width() - 32, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               chat_texts::text(u"chat_delete_chats_body"));
}

} // namespace lirune
