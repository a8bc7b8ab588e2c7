/*
 * Lets the user search moments by keyword and shows one of four stacked views: a progress ring,
 * hot keywords, a notice that nothing was found, or the result list. Enter and the keyword chips
 * lead through search to the coroutine _search, which asks the server and hands the moments to
 * both _results and the list's adapter. _render picks the view from _isLoading, _hasSearched and
 * _results, so a change to these has to be followed by a call to it. _generation numbers the
 * searches, so that a late answer can't overwrite a newer state.
 */
#include "features/moments/pages/moment_search_page.h"

#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/api/api_client.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "core/ui/virtual_list.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_page_top_bar.h"
#include "features/moments/providers/moment_notifier.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/moment_search_results.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lirune {

// The hot searches' names in the key table, in the order of kHotSearches.
const char *const kHotSearchNames[] = {"tech", "life", "music", "travel", "food", "photography"};

// These strings are the queries themselves. They pair by index with kHotSearchNames: index 3 is
// "旅行" and "travel", giving the text key "moment_hot_search_travel". Both lists must grow
// together, because _buildHotKeywords loops over this one and indexes the other with the same i.
const QStringList MomentSearchPage::kHotSearches{QStringLiteral("科技"), QStringLiteral("生活"), QStringLiteral("音乐"),
                                                 QStringLiteral("旅行"), QStringLiteral("美食"), QStringLiteral("摄影")};

namespace {

// The labels whose text follows the language are created through this with an empty string, and
// LiveTexts supplies the words.
QLabel *searchPageLabel(const QString &text, const QColor &color, int px, bool bold, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                         .arg(color.name())
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight:600;") : QString()));
    return l;
}

} // namespace

// Colours are taken from the theme once, here and in the two builders, while texts are bound
// through LiveTexts.
MomentSearchPage::MomentSearchPage(bool isDesktop, QWidget *parent) : QWidget(parent), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("momentSearchPage"));
    const bool dark = theme::AppTheme::isDark();
    const MomentPalette pal = MomentPalette::of(dark);
    const MomentPageTopBar top = MomentPageTopBar::build(this, pal, QStringLiteral("searchBack"), QMargins(4, 8, 12, 8));
    QVBoxLayout *col = top.column;
    QWidget *bar = top.bar;
    QHBoxLayout *row = top.row;
    _back = top.back;
    auto *box = new QWidget(bar);
    box->setObjectName(QStringLiteral("searchBox"));
    // The id selector limits the style to the box. Without a selector, the background and radius
    // would also apply to the icon, field and button inside.
    box->setStyleSheet(QStringLiteral("#searchBox{background:%1;border-radius:20px;}").arg(pal.card.name()));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 4, 0);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(LineIcons::pixmap(LineIcon::search, 18, pal.secondary));
    _field = new QLineEdit(box);
    _field->setObjectName(QStringLiteral("momentSearchField"));
    i18n::LiveTexts::of(this)->bindTo(_field, QStringLiteral("moment_search_hint"), &QLineEdit::setPlaceholderText);
    // Frame and background of the field are switched off so that the rounded box around it looks
    // like the input.
    _field->setFrame(false);
    _field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;font-size:15px;}").arg(pal.text.name()));
    _clear = new IconButton(LineIcon::cancel, box);
    _clear->setObjectName(QStringLiteral("searchClear"));
    _clear->setIconColor(pal.faint);
    _clear->setIconSize(18);
    boxRow->addWidget(glyph);
    boxRow->addWidget(_field, 1);
    boxRow->addWidget(_clear);
    row->addWidget(box, 1);

    auto *bodyHost = new QWidget(this);
    _body = new QStackedLayout(bodyHost);
    _loading = new QWidget(bodyHost);
    auto *lcol = new QVBoxLayout(_loading);
    lcol->addWidget(new ProgressRing(32, pal.accent, 3, _loading), 0, Qt::AlignCenter);
    _hot = _buildHotKeywords();
    _empty = _buildEmptyResult();
    _list = new ui::VirtualListView(bodyHost);
    _list->setObjectName(QStringLiteral("momentSearchResults"));
    // The page owns the adapter and the list works with a plain pointer to it, which is why the
    // destructor has to detach it.
    _rows = std::make_unique<MomentSearchResults>(_list, dark);
    _list->setAdapter(_rows.get());
    // The two builders return widgets without a parent; adding them to the stacked layout puts
    // them under bodyHost, which then owns them. The cast gives the braced list a single element
    // type.
    for (QWidget *w : {_loading, _hot, _empty, static_cast<QWidget *>(_list)}) _body->addWidget(w);
    col->addWidget(bodyHost, 1);

    // On desktop the page sits in a panel, which is closed; elsewhere it is popped from the
    // navigator. The topPage test makes a click do nothing when another page is already on top, so
    // that page isn't popped by mistake.
    connect(_back, &QAbstractButton::clicked, this, [this] {
        if (_isDesktop) {
            if (AppContainer *c = AppContainer::current()) desktop::closePanel(*c);
        } else if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->topPage() == this) {
            nav->pop();
        }
    });
    // Typing only redraws (the clear button); Enter searches.
    connect(_field, &QLineEdit::textChanged, this, [this] { _render(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { search(_field->text()); });
    connect(_clear, &QAbstractButton::clicked, this, &MomentSearchPage::clear);
    _clickSub = _list->onRowClicked([this](int row, QPoint local) { _onCardClicked(row, local); });
    // Has to come after everything above, since _render uses the field, the clear button and the
    // stacked views.
    _render();
}

MomentSearchPage::~MomentSearchPage() {
    // Members are destroyed before the QWidget base deletes its children, so _rows goes while the
    // list still exists. Detaching first keeps the list from using a dead adapter.
    if (_list) _list->setAdapter(nullptr);
}

QWidget *MomentSearchPage::_buildHotKeywords() {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hotKeywords"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    const auto bound = [texts](QLabel *label, const QString &key) {
        texts->bindTo(label, key, &QLabel::setText);
        return label;
    };
    col->addWidget(bound(searchPageLabel(QString(), pal.text, 16, true, content), QStringLiteral("moment_hot_searches")));
    QHBoxLayout *line = nullptr;
    for (int i = 0; i < kHotSearches.size(); ++i) {
        // Three chips to a line. The stretch that keeps chips at the left is added to the finished
        // line when the next one starts: with six keywords at i = 3 for the first line, and after
        // the loop for the second.
        if (i % 3 == 0) {
            if (line) line->addStretch(1);
            line = new QHBoxLayout;
            line->setSpacing(10);
            col->addLayout(line);
        }
        // The keyword is what is searched for in every language; the chip shows its name.
        const QString keyword = kHotSearches.at(i);
        auto *chip = new QPushButton(content);
        texts->bind(chip, QStringLiteral("moment_hot_search_") + kHotSearchNames[i],
                    [chip](const QString &name) { chip->setText(QStringLiteral("#") + name); });
        chip->setObjectName(QStringLiteral("hotSearch_") + keyword);
        chip->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:16px;"
                                           "padding:7px 16px;font-size:14px;}")
                                .arg(pal.accent.name(),
                                     QColor(pal.accent.red(), pal.accent.green(), pal.accent.blue(), 26)
                                         .name(QColor::HexArgb)));
        connect(chip, &QPushButton::clicked, this, [this, keyword] {
            // Setting the field redraws the page at once through textChanged, which shows the
            // clear button. search then finds the text already in place and doesn't set it again.
            _field->setText(keyword);
            search(keyword);
        });
        line->addWidget(chip);
    }
    if (line) line->addStretch(1);
    col->addSpacing(12);
    col->addWidget(bound(searchPageLabel(QString(), pal.text, 16, true, content), QStringLiteral("moment_search_history")));
    col->addWidget(bound(searchPageLabel(QString(), pal.faint, 14, false, content), QStringLiteral("moment_no_search_history")));
    col->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *MomentSearchPage::_buildEmptyResult() {
    const MomentPalette pal = MomentPalette::of(theme::AppTheme::isDark());
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyResult"));
    auto *col = new QVBoxLayout(w);
    // One part of stretch above and two below leave a third of the free height over the notice, so
    // it sits above the middle.
    col->addStretch(1);
    auto *circle = new QLabel(w);
    circle->setFixedSize(96, 96);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(LineIcons::pixmap(LineIcon::search, 44, pal.faint));
    // The radius is half of the fixed 96 pixels, which makes the square label a circle.
    circle->setStyleSheet(QStringLiteral("background:%1;border-radius:48px;").arg(pal.placeholder.name()));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    i18n::LiveTexts *texts = i18n::LiveTexts::of(this);
    QLabel *none = searchPageLabel(QString(), pal.text, 16, true, w);
    texts->bindTo(none, QStringLiteral("moment_search_no_results"), &QLabel::setText);
    col->addWidget(none, 0, Qt::AlignHCenter);
    QLabel *tip = searchPageLabel(QString(), pal.secondary, 14, false, w);
    texts->bindTo(tip, QStringLiteral("moment_search_try_other"), &QLabel::setText);
    col->addWidget(tip, 0, Qt::AlignHCenter);
    col->addStretch(2);
    return w;
}

void MomentSearchPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The field takes the focus on the first showing alone. Coming back from a page opened on top
    // doesn't pull it into the field again.
    if (_focusedOnce) return;
    _focusedOnce = true;
    _field->setFocus();
}

// Derives the view from the state and changes none of it, so it may be called at any time. The
// order of the tests matters: loading comes first, which hides older results during a new search,
// and the empty notice appears only after a search has been made. Typing after a search leaves its
// results on screen.
void MomentSearchPage::_render() {
    _clear->setVisible(!_field->text().isEmpty());
    if (_isLoading) _body->setCurrentWidget(_loading);
    else if (!_hasSearched) _body->setCurrentWidget(_hot);
    else if (_results.isEmpty()) _body->setCurrentWidget(_empty);
    else _body->setCurrentWidget(_list);
}

void MomentSearchPage::clear() {
    ++_generation; // an answer still on its way is for a search that is gone
    // The search made stale by the new generation returns before it resets this flag, so it has to
    // be reset here or the ring would stay.
    _isLoading = false;
    _field->clear();
    _results.clear();
    // _results and the adapter are changed together because a clicked row number is looked up in
    // _results.
    _rows->setMoments({});
    _hasSearched = false;
    // Clearing the field already redraws through textChanged, but that happens before _hasSearched
    // is reset, and not at all if the field was empty. This call shows the hot keywords in both
    // cases.
    _render();
}

void MomentSearchPage::search(const QString &text) {
    // _search later compares the field with the text it asked for, so a keyword from elsewhere
    // must be put there first. An equal text is left alone, because setText would move the cursor
    // to the end.
    if (_field->text() != text) _field->setText(text);
    // The returned task is dropped: a QCoro task starts at once and runs on without its Task
    // object. Nobody awaits it, so _search has to deal with request errors itself.
    _search(text);
}

// The text is taken by value because the coroutine outlives the caller's reference. Blank input
// returns before anything changes, so a search already running goes on. Otherwise the text is sent
// and compared untrimmed, exactly as it stands in the field.
QCoro::Task<void> MomentSearchPage::_search(QString text) {
    if (text.trimmed().isEmpty()) co_return;
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    // The page may be destroyed while the request runs. After the await, members are reached
    // through self, and only once it has been checked.
    QPointer<MomentSearchPage> self(this);
    // If "a" is search 4 and "b" then becomes search 5, the answer to "a" finds 4 against 5 and
    // returns. It leaves _isLoading alone too, since the flag now belongs to "b".
    const quint64 generation = ++_generation;
    _isLoading = true;
    _hasSearched = true;
    _render();
    // The shared pointer lives in the coroutine's frame and keeps the client alive until the
    // answer is there.
    std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
    QString error;
    std::optional<QList<Moment>> answer;
    try {
        auto request = client->get(QStringLiteral("/moment/search"), {{QStringLiteral("keyword"), text}});
        const ApiResponse<Json> r = co_await request;
        // An empty optional and an empty list mean different things. Success without a JSON array
        // sets an empty list, which leads to the notice that nothing was found; a non-zero code or
        // an exception leaves answer unset, and the former results stay.
        if (r.code == 0 && r.data) {
            QList<Moment> moments;
            if (r.data->is_array())
                for (const Json &item : *r.data) moments.append(Moment::fromJson(item));
            answer = std::move(moments);
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) LOG_LINE("MomentSearch", QStringLiteral("搜索失败: ") + error);
    // Only the answer of the latest search applies, and only while the field
    // still holds its text.
    if (!self || generation != self->_generation) co_return;
    if (answer && self->_field->text() == text) {
        self->_results = *answer;
        self->_rows->setMoments(*answer);
    }
    // Also reached when the request failed or the field was edited meanwhile, so the ring goes
    // away in those cases as well.
    self->_isLoading = false;
    self->_render();
}

// The image viewer gets callbacks instead of a pointer to the page. They hold a QPointer, so a
// call after the page is gone yields no spot and hides nothing.
HeroSource MomentSearchPage::_heroSource() {
    HeroSource hero;
    hero.spotOf = [self = QPointer<MomentSearchPage>(this)](const QString &tag) -> std::optional<HeroSpot> {
        if (!self) return std::nullopt;
        return self->_rows->heroSpot(tag);
    };
    hero.hide = [self = QPointer<MomentSearchPage>(this)](const QString &tag) {
        if (self) self->_rows->hidePicture(tag);
    };
    return hero;
}

void MomentSearchPage::_onCardClicked(int row, QPoint local) {
    // Rows and _results are filled from the same list, so a valid row is also a valid index; the
    // test keeps a number outside it from reading past the end.
    if (row < 0 || row >= _results.size()) return;
    // A copy, so it stays intact if _results is replaced while the click is being handled.
    const Moment moment = _results.at(row);
    const MomentListCardGeometry g = _rows->geometryOf(row);
    // The click position is relative to the row, but the card starts kGap from its left and half
    // of that from its top. Subtracting the offset gives card coordinates: with a gap of 12, (50,
    // 40) becomes (38, 34).
    const auto hit = MomentListCard::hitTest(g, local - QPoint(MomentSearchResults::kGap, MomentSearchResults::kGap / 2));
    switch (hit.hit) {
    case MomentListCard::Hit::like:
        HapticFeedback::selection();
        if (AppContainer *c = AppContainer::current()) (void)c->read(momentProvider)->toggleLike(moment.id);
        break;
    case MomentListCard::Hit::profile:
        MomentNavigation::openUserProfile(this, moment.userId, moment.userName, moment.userAvatar);
        break;
    case MomentListCard::Hit::comment: (void)MomentNavigation::openDetail(this, moment, true); break;
    case MomentListCard::Hit::picture:
        // A video opens the detail page, as a click on the card does. Other media open the image
        // viewer at the picture that was hit, with _heroSource telling it where that picture sits
        // in the list.
        if (moment.contentType == MomentContentType::video) (void)MomentNavigation::openDetail(this, moment, false);
        else (void)MomentNavigation::openImages(this, *moment.mediaUrls, hit.index, moment.id, _heroSource());
        break;
    case MomentListCard::Hit::share: HapticFeedback::medium(); break;
    case MomentListCard::Hit::more:
    case MomentListCard::Hit::none: break;
    case MomentListCard::Hit::card: (void)MomentNavigation::openDetail(this, moment, false); break;
    }
}

} // namespace lirune
