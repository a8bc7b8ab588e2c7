/*
 * Searches the server by keyword and shows an intro, a spinner, an error, the hits or an empty
 * answer. A text change, Enter or clearing the field leads to search(), which starts a request and
 * later puts its answer into _rows or _error. What the body shows is not stored: body() derives it
 * from the field, the rows, _isSearching and _error. A change to any of these therefore has to be
 * followed by refresh(), which shows, places and repaints the parts.
 */
#include "features/contacts/pages/new_contact_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/router/app_navigation.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/virtual_list.h"
#include "features/contacts/widgets/search_result_rows.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/search_input.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace lirune {
namespace {
constexpr int kNewContactBarH = 56;
// 56 + 8 + 40 + 12 = 116: the bar, a gap, the field and a second gap. place() puts the field at
// the same 8 and 40, so these numbers change together.
constexpr int kNewContactBodyTop = kNewContactBarH + 8 + 40 + 12;
} // namespace

// A running search hides the error and the hits of the one before it. With text in the field and
// neither a search nor an error, results is set even when there are no hits; the page then paints
// the empty answer in place of the list.
NewContactPage::Body NewContactPage::bodyFor(bool fieldEmpty, bool resultsEmpty, bool searching, bool hasError) {
    Body b;
    b.intro = fieldEmpty && resultsEmpty;
    b.spinner = searching;
    b.error = hasError && !searching;
    b.results = !searching && !hasError && !fieldEmpty;
    return b;
}

NewContactPage::NewContactPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("newContactPage"));
    _back = new IconButton(LineIcon::back, this);
    _back->setIconColor(theme::AppTheme::active().colors.primary);
    _back->setCursor(Qt::PointingHandCursor);
    QObject::connect(_back, &QAbstractButton::clicked, this, [this] { close(); });
    auto *texts = i18n::LiveTexts::of(this);
    _field = new SearchInput(QString(), 40, 10, this);
    texts->bindTo(_field->field(), QStringLiteral("search_user_group_channel"), &QLineEdit::setPlaceholderText);
    // The title, the hints and the member lines are painted in the language of the moment.
    texts->onChange([this] { refresh(); });
    // Clearing goes straight to search() with an empty text, which empties the page without the
    // debounce wait.
    _field->onCleared = [this] { search(QString()); };
    QObject::connect(_field->field(), &QLineEdit::textChanged, this, [this](const QString &t) { onTextChanged(t); });
    QObject::connect(_field->field(), &QLineEdit::returnPressed, this, [this] { search(_field->text()); });
    _ring = new ProgressRing(32, theme::AppTheme::active().colors.primary, 3, this);
    _ring->hide();
    _view = new ui::VirtualListView(this);
    {
        // Below the last row the list shows the page's colour.
        QPalette palette = _view->viewport()->palette();
        palette.setColor(QPalette::Base, theme::AppTheme::active().colors.surface);
        _view->viewport()->setPalette(palette);
    }
    _rows = std::make_unique<SearchResultRows>(_view);
    _view->setAdapter(_rows.get());
    _clicks = _view->onRowClicked([this](int row, QPoint) {
        if (row >= 0 && row < _rows->rowCount()) openResult(_rows->results()[row]);
    });
    // Hides the still empty list and gives the children their first places.
    refresh();
}

// _rows is destroyed with the members, before the QWidget base deletes the child view. Detaching
// it first keeps the view from holding a pointer to a dead adapter.
NewContactPage::~NewContactPage() { _view->setAdapter(nullptr); }

const QList<SearchResult> &NewContactPage::results() const { return _rows->results(); }

NewContactPage::Body NewContactPage::body() const {
    return bodyFor(_field->text().isEmpty(), results().isEmpty(), _isSearching, _error.has_value());
}

// Follows the same flags and order as paintEvent(), so a text added there belongs here too.
QStringList NewContactPage::bodyTexts() const {
    const Body b = body();
    const i18n::AppLocalizations l = i18n::currentTexts();
    QStringList out;
    if (b.intro)
        out << l.get(u"search_users_to_chat") << l.get(u"chat_without_adding_friend")
            << l.get(u"search_public_groups_channels");
    if (b.error) out << *_error;
    if (b.results && results().isEmpty()) out << l.get(u"user_not_found") << l.get(u"try_other_keywords");
    return out;
}

void NewContactPage::onTextChanged(const QString &text) {
    // The intro has to go with the first letter typed, not when the search starts.
    refresh();
    // Each change waits on its own; only a wait whose text is still the field's searches.
    std::erase_if(_waits, [](const TimerHandle &h) { return !h.isActive(); });
    // Earlier waits are not cancelled. Typing "a" and then "ab" 200 ms later leaves two: the first
    // fires at 500 ms, finds "ab" in the field and does nothing; the second searches at 700 ms.
    _waits.push_back(scheduler().singleShot(kDebounceMs, [this, text] {
        if (_field->text() == text) search(text);
    }));
}

// An empty keyword resets the page without a request. Otherwise the request runs in a coroutine
// and this method returns while the spinner shows.
void NewContactPage::search(const QString &text) {
    const QString keyword = userSearchKeyword(text);
    if (keyword.isEmpty()) {
        _rows->setResults({});
        _error.reset();
        // An answer still on its way is dropped (its keyword is no longer the text's).
        _isSearching = false;
        refresh();
        return;
    }
    // Both are set before refresh(), so the spinner replaces an old error at once. Old hits stay
    // in _rows, hidden until the answer comes.
    _isSearching = true;
    _error.reset();
    refresh();
    auto client = _container.read(apiClientProvider);
    // The lambda captures nothing on purpose: captures would die with the lambda object at the end
    // of this statement, while parameters are copied into the coroutine frame and outlive the
    // co_await. The task starts at once and runs on although its return value is dropped.
    [](QPointer<NewContactPage> self, std::shared_ptr<ApiClient> client, QString keyword) -> QCoro::Task<void> {
        auto task = client->get(QStringLiteral("/user/search-all"),
                                 QueryParameters{{QStringLiteral("keyword"), keyword}, {QStringLiteral("type"), QStringLiteral("all")}});
        ApiResponse<Json> answer = co_await std::move(task);
        // The page may be destroyed during the wait, so this check comes before any use of self.
        if (!self) co_return;
        // An answer to a keyword the field no longer holds is stale.
        if (userSearchKeyword(self->_field->text()) != keyword) {
            log::line("NewContact", QStringLiteral("Dropped the answer of an older search"));
            // _isSearching is left alone here because it may belong to a newer search.
            co_return;
        }
        self->_isSearching = false;
        // A successful answer without data counts as a failure too, as the parsing below needs a
        // value.
        if (!answer.isSuccess() || !answer.data) {
            self->_error = answer.message;
        } else {
            try {
                // If parsing throws, setResults() is not reached and the older hits remain in
                // _rows; the error set below keeps them hidden.
                self->_rows->setResults(SearchResult::listFromJson(*answer.data));
            } catch (const std::exception &) {
                self->_error = i18n::currentTexts().get(u"search_failed_retry");
            }
        }
        self->refresh();
    }(QPointer<NewContactPage>(this), client, keyword);
}

void NewContactPage::openResult(const SearchResult &r) {
    log::line("NewContact", QStringLiteral("Opening result: ") + r.name + QStringLiteral(", type: ") + r.type);
    if (r.isUser()) {
        router::AppNavigation::openUserProfile(this, r.id, r.name, r.avatar);
        return;
    }
    // A hit that is neither a user nor a group is opened as a channel.
    router::AppNavigation::openChat(this, r.id, r.name, r.isGroup() ? QStringLiteral("group") : QStringLiteral("channel"),
                                    r.avatar);
}

void NewContactPage::close() {
    if (_isDesktop) {
        desktop::closePanel(_container);
        return;
    }
    // Without a router above the page this does nothing.
    if (auto *nav = router::AppRouter::of(this)) nav->pop();
}

// Visibility, geometry and painting all follow from body(). The list is hidden when it has no
// hits, since it would otherwise cover the empty answer painted on the page itself.
void NewContactPage::refresh() {
    const Body b = body();
    _ring->setVisible(b.spinner);
    _view->setVisible(b.results && !results().isEmpty());
    place();
    update();
    _view->viewport()->update();
}

void NewContactPage::resizeEvent(QResizeEvent *) { place(); }

void NewContactPage::place() {
    _back->setGeometry(8, (kNewContactBarH - 36) / 2, 36, 36);
    _field->setGeometry(16, kNewContactBarH + 8, std::max(0, width() - 32), 40);
    const Body b = body();
    // The list starts at 116, at 116 + 180 = 296 below the intro, and 80 lower still while the
    // spinner shows. paintEvent() adds the same 180 and 80.
    int top = kNewContactBodyTop + (b.intro ? 180 : 0);
    _ring->move((width() - _ring->width()) / 2, top + 24);
    if (b.spinner) top += 80;
    _view->setGeometry(0, top, width(), std::max(0, height() - top));
}

void NewContactPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    const QColor grey = QColor::fromRgba(theme::kGrey);
    p.fillRect(rect(), t.colors.surface);
    p.setFont(theme::appFont(17, QFont::DemiBold));
    p.setPen(t.colors.onSurface);
    const i18n::AppLocalizations l = i18n::currentTexts();
    p.drawText(QRect(0, 0, width(), kNewContactBarH), Qt::AlignCenter, l.search());
    p.fillRect(QRectF(0, kNewContactBarH, width(), 0.5), t.divider.color);

    const Body b = body();
    // y moves down past each block that shows, so that several can stack without overlapping.
    int y = kNewContactBodyTop;
    if (b.intro) {
        LineIcons::paint(p, LineIcon::search, QRectF(width() / 2.0 - 40, y + 8, 80, 80), grey);
        p.setFont(theme::appFont(16));
        p.setPen(t.colors.onSurface);
        p.drawText(QRect(0, y + 100, width(), 24), Qt::AlignCenter, l.get(u"search_users_to_chat"));
        p.setFont(theme::appFont(14));
        p.setPen(grey);
        p.drawText(QRect(0, y + 128, width(), 20), Qt::AlignCenter, l.get(u"chat_without_adding_friend"));
        p.drawText(QRect(0, y + 150, width(), 20), Qt::AlignCenter, l.get(u"search_public_groups_channels"));
        y += 180;
    }
    if (b.spinner) y += 80;
    if (b.error) {
        LineIcons::paint(p, LineIcon::error, QRectF(width() / 2.0 - 30, y + 24, 60, 60), t.colors.error);
        p.setFont(theme::appFont(16));
        p.setPen(grey);
        p.drawText(QRect(16, y + 96, width() - 32, 24), Qt::AlignCenter, *_error);
        y += 130;
    }
    if (b.results && results().isEmpty()) {
        LineIcons::paint(p, LineIcon::search, QRectF(width() / 2.0 - 30, y + 24, 60, 60), grey);
        p.setFont(theme::appFont(16));
        p.setPen(grey);
        p.drawText(QRect(0, y + 96, width(), 24), Qt::AlignCenter, l.get(u"user_not_found"));
        p.setFont(theme::appFont(14));
        p.drawText(QRect(0, y + 122, width(), 20), Qt::AlignCenter, l.get(u"try_other_keywords"));
    }
}

// Takes the focus on the first show only; later shows leave it where it is. The zero delay lets
// the show event finish first.
void NewContactPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_focused) return;
    _focused = true;
    _focus = scheduler().singleShot(0, [this] { _field->setFocus(); });
}

} // namespace lirune
