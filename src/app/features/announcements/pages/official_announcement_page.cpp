/*
 * Shows one channel's messages as a scrolling feed under a title bar. The page watches the
 * channel's message list; a change of its state runs onMessages(), which hands the whole list to
 * the row adapter, and the adapter rebuilds its rows and reloads the view. Scrolling feeds back
 * through onScroll(), which shows or hides the button to the top. The view keeps a plain pointer
 * to the adapter the page owns, so the two must be separated before the page's members go.
 */
#include "features/announcements/pages/official_announcement_page.h"

#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/router/app_router.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "features/announcements/utils/announcement_texts.h"
#include "features/announcements/widgets/announcement_feed_rows.h"
#include "features/announcements/widgets/announcement_sheets.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_provider.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

namespace lirune {
namespace {

// A round button painted by hand. Around the centre (22, 22) of its 44 px square the shaft runs
// from y 30 up to y 14, and the two strokes of the head meet it there from y 21.
class AnnouncementTopButton final : public QAbstractButton {
public:
    explicit AnnouncementTopButton(QWidget *parent) : QAbstractButton(parent) {
        setFixedSize(OfficialAnnouncementPage::kTopButton, OfficialAnnouncementPage::kTopButton);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("announcementScrollToTop"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &t = theme::AppTheme::active();
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.primary);
        // One pixel is left free on each side so that the smoothed edge of the disc is not cut
        // off.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // An upward arrow.
        QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        p.drawLine(QPointF(c.x(), c.y() + 8), QPointF(c.x(), c.y() - 8));
        p.drawLine(QPointF(c.x() - 7, c.y() - 1), QPointF(c.x(), c.y() - 8));
        p.drawLine(QPointF(c.x() + 7, c.y() - 1), QPointF(c.x(), c.y() - 8));
    }
};

} // namespace

OfficialAnnouncementPage::OfficialAnnouncementPage(AppContainer &container, QString channelId, QString name,
                                                   QWidget *parent)
    : QWidget(parent), _channelId(std::move(channelId)), _name(std::move(name)) {
    setObjectName(QStringLiteral("officialAnnouncementPage"));
    // The reference is kept as a member, since the connection below and later reads of the state
    // go through it.
    _messages = container.watch(messageListProvider, _channelId);
    _back = new IconButton(LineIcon::back, this);
    _back->setCursor(Qt::PointingHandCursor);
    QObject::connect(_back, &QAbstractButton::clicked, this, [this] {
        if (auto *router = router::AppRouter::of(this)) router->pop();
    });
    _info = new IconButton(LineIcon::error, this);
    _info->setObjectName(QStringLiteral("announcementInfo"));
    _info->setCursor(Qt::PointingHandCursor);
    QObject::connect(_info, &QAbstractButton::clicked, this, [this] { showAbout(); });
    _view = new ui::VirtualListView(this);
    // The tag, the feed's header, dividers and card times are painted in the language of the moment.
    i18n::LiveTexts::of(this)->onChange([this] {
        update();
        // The rows are painted on the list's viewport and not by this page, so it has to be asked
        // separately.
        _view->viewport()->update();
    });
    {
        // Below the last row the list shows the page's colour.
        QPalette palette = _view->viewport()->palette();
        palette.setColor(QPalette::Base, theme::AppTheme::active().pageBackground);
        _view->viewport()->setPalette(palette);
    }
    _rows = std::make_unique<AnnouncementFeedRows>(_view, _name);
    _view->setAdapter(_rows.get());
    _top = new AnnouncementTopButton(this);
    _top->hide();
    QObject::connect(_top, &QAbstractButton::clicked, this, [this] { scrollToTop(); });
    _scrolled = _view->onScrolled([this] { onScroll(); });
    _scrollAnim.setDuration(kScrollToTopMs);
    _scrollAnim.setCurves(ui::curves::easeOut);
    // Each tick works from the fixed start and not from the current offset: from 900, a curve
    // value of 0.5 gives 450 and 1.0 gives 0. The time is the same for a short and a long way.
    _scrollAnim.onTick([this] { _view->setScrollValue(_scrollFrom - qint64(double(_scrollFrom) * _scrollAnim.curved())); });
    _menus = _view->onRowContextMenu([this](int row, QPoint) {
        // The row comes from the view, so it is checked before it indexes the rows. The header,
        // dividers and filler rows carry no message to act on and are passed over below.
        if (row < 0 || row >= _rows->rowCount()) return;
        const auto &r = _rows->row(row);
        if (r.kind == AnnouncementFeedRows::Kind::card) showMessageOptions(_rows->messages()[r.message]);
    });
    if (_messages.get())
        _stateConnection = QObject::connect(_messages.get(), &MessageListNotifier::stateChanged, this, [this] { onMessages(); });
    // The signal reports later changes, so what the list already holds is fetched once here.
    // Without a message list this still builds the rows of an empty feed.
    onMessages();
}

OfficialAnnouncementPage::~OfficialAnnouncementPage() {
    // The lambda uses _rows, which is destroyed before the QObject base would drop the connection
    // by itself.
    QObject::disconnect(_stateConnection);
    // The view is a child widget and is deleted after the members, so it would otherwise be left
    // with a pointer to a destroyed adapter.
    _view->setAdapter(nullptr);
}

void OfficialAnnouncementPage::onMessages() {
    // The list is passed on in the notifier's order; setMessages() expects the newest message
    // first.
    _rows->setMessages(_messages.get() ? _messages->state().toList() : QList<MessageItem>());
}

void OfficialAnnouncementPage::onScroll() {
    const bool show = AnnouncementTexts::showsScrollToTop(_view->scrollValue());
    // Scrolling calls this often, but the button is touched just when the limit is crossed: at 300
    // it is hidden, at 301 it is shown.
    if (show == _showScrollToTop) return;
    _showScrollToTop = show;
    _top->setVisible(show);
    if (show) _top->raise();
}

void OfficialAnnouncementPage::scrollToTop() {
    // Must be stored before the animation starts, because the tick handler computes its positions
    // from it.
    _scrollFrom = _view->scrollValue();
    _scrollAnim.forward(0.0);
}

void OfficialAnnouncementPage::showMessageOptions(const MessageItem &message) {
    HapticFeedback::medium();
    // Copied now, because the answer comes later and a new message list may by then have replaced
    // the one this reference points into.
    const QString text = message.content;
    QPointer<OfficialAnnouncementPage> self(this);
    ui::showBottomSheet(this, new AnnouncementOptionsSheet).then([self, text](const QVariant &chosen) {
        // The page can be closed while the sheet is open; the QPointer is then null. Any answer
        // other than the copy choice also ends here.
        if (!self || chosen.toInt() != AnnouncementOptionsSheet::kCopy) return;
        QGuiApplication::clipboard()->setText(text);
        ui::MessageBar::show(self, i18n::currentTexts().get(u"copied"));
    });
}

void OfficialAnnouncementPage::showAbout() { (void)ui::showBottomSheet(this, new AnnouncementAboutSheet); }

void OfficialAnnouncementPage::resizeEvent(QResizeEvent *) { place(); }

void OfficialAnnouncementPage::place() {
    _back->setGeometry(8, (kBarHeight - 36) / 2, 36, 36);
    _info->setGeometry(width() - 44, (kBarHeight - 36) / 2, 36, 36);
    // The list takes what is left below the bar; a window lower than the bar gives height 0
    // instead of a negative one.
    _view->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
    _top->move(width() - 20 - kTopButton, height() - 20 - kTopButton);
}

void OfficialAnnouncementPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    p.fillRect(rect(), t.pageBackground);
    p.fillRect(QRect(0, 0, width(), kBarHeight), t.colors.surface);
    const QFont titleFont = theme::appFont(17, QFont::DemiBold);
    const QFont tagFont = theme::appFont(10, QFont::DemiBold);
    const QString tag = i18n::currentTexts().get(u"official_tag");
    const int tagW = QFontMetrics(tagFont).horizontalAdvance(tag) + 10;
    // With a width of 400 and a 40 px tag the title gets at most 220 px. Title, gap and tag then
    // start at x 67 and end at 333, clear of the buttons, which take 44 px on either side. A
    // longer name is elided, and in a very narrow window the title shrinks to 0.
    const int titleW = std::min(QFontMetrics(titleFont).horizontalAdvance(_name), std::max(0, width() - 140 - tagW));
    const int x = (width() - titleW - 6 - tagW) / 2;
    p.setFont(titleFont);
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(x, 0, titleW, kBarHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(_name, Qt::ElideRight, titleW));
    const QRectF pill(x + titleW + 6, kBarHeight / 2.0 - 9, tagW, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.primary);
    p.drawRoundedRect(pill, 4, 4);
    p.setFont(tagFont);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, tag);
    p.fillRect(QRectF(0, kBarHeight, width(), 0.5), t.divider.color);
}

} // namespace lirune
