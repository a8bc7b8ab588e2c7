/*
 * Lets the user pick photos or videos from an album and hands the result back through the
 * navigator. MediaPickerModel holds the albums, the assets and the selection; each change of it
 * leads to _refresh(), which brings the buttons and the visible body in line. Confirming, choosing
 * an album and adding a folder are coroutines that wait on the model or a dialog. The page can be
 * gone when they resume, so they keep a QPointer to it and test that before going on. Closing pops
 * without a value, confirming pops with the chosen files.
 */
#include "features/moments/pages/media_picker_page.h"

#include "core/i18n/counted_text.h"
#include "core/i18n/live_texts.h"
#include "core/i18n/current_texts.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_registry.h"
#include "core/ui/animation.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "features/moments/providers/photo_library_folders.h"
#include "features/moments/widgets/media_picker_grid.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lirune {

namespace {

// HexArgb keeps the alpha of translucent colours: QColor(0, 0, 0, 15) becomes #0f000000, where the
// plain name would give opaque black. The first arg() fills %1 and %2, the second the remaining
// %3.
QString pickerButtonStyle(const QColor &bg, const QColor &fg, int radius) {
    return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;padding:6px 14px;"
                          "font-size:14px;font-weight:600;}")
        .arg(bg.name(QColor::HexArgb), fg.name(QColor::HexArgb))
        .arg(radius);
}

} // namespace

MediaPickerPage::MediaPickerPage(bool isDark, int maxCount, bool allowVideo, bool videoOnly, QWidget *parent)
    : QWidget(parent), _isDark(isDark), _doneFade(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("mediaPickerPage"));
    const MomentPalette pal = MomentPalette::of(isDark);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, pal.page);
    setPalette(bg);
    // Created before the widgets because the grid is built on it.
    _model = new MediaPickerModel(platform::registry().get<platform::PhotoLibrary>(), maxCount, allowVideo,
                                  videoOnly, this);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    _close = new IconButton(LineIcon::close, bar);
    _close->setObjectName(QStringLiteral("pickerClose"));
    _close->setIconColor(pal.text);
    _album = new QPushButton(bar);
    _album->setObjectName(QStringLiteral("albumPill"));
    _album->setStyleSheet(pickerButtonStyle(isDark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 15), pal.text, 16));
    _done = new QPushButton(bar);
    _done->setObjectName(QStringLiteral("pickerDone"));
    _done->setStyleSheet(pickerButtonStyle(pal.accent, Qt::white, 16));
    // As a child of the button, the ring fades with it under the same opacity effect.
    _doneRing = new ProgressRing(16, Qt::white, 2, _done);
    _doneRing->hide();
    _done->hide();
    _doneOpacity = new QGraphicsOpacityEffect(_done);
    _doneOpacity->setOpacity(0);
    _done->setGraphicsEffect(_doneOpacity);
    _doneFade->setDuration(kDoneFadeMs);
    _doneFade->onTick([this] { _doneOpacity->setOpacity(_doneFade->value()); });
    // The button is hidden only when the fade-out has ended; hiding it at the start would leave no
    // fade to see.
    _doneFade->onFinished([this](bool forward) {
        if (!forward) _done->hide();
    });
    row->addWidget(_close);
    row->addStretch(1);
    row->addWidget(_album);
    row->addStretch(1);
    row->addWidget(_done);
    col->addWidget(bar);

    auto *bodyHost = new QWidget(this);
    _body = new QStackedLayout(bodyHost);
    _loading = new QWidget(bodyHost);
    auto *lcol = new QVBoxLayout(_loading);
    lcol->addStretch(1);
    lcol->addWidget(new ProgressRing(32, pal.accent, 3, _loading), 0, Qt::AlignHCenter);
    auto *loadingText = new QLabel(_loading);
    i18n::LiveTexts::of(this)->bindTo(loadingText, QStringLiteral("loading"), &QLabel::setText);
    // The album name, the count on the done button and the empty text are put together in
    // _refresh() and not bound to a key, so a language change has to run it again.
    i18n::LiveTexts::of(this)->onChange([this] { _refresh(); });
    loadingText->setStyleSheet(QStringLiteral("color:%1;font-size:14px;").arg(pal.secondary.name()));
    lcol->addWidget(loadingText, 0, Qt::AlignHCenter);
    lcol->addStretch(1);
    // Nothing to show: the user can bring a folder of their photos in.
    _emptyState = new QWidget(bodyHost);
    auto *ecol = new QVBoxLayout(_emptyState);
    ecol->addStretch(1);
    _empty = new QLabel(_emptyState);
    _empty->setObjectName(QStringLiteral("pickerEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setStyleSheet(QStringLiteral("color:%1;font-size:15px;").arg(pal.secondary.name()));
    ecol->addWidget(_empty);
    ecol->addSpacing(12);
    auto *addFolderButton = new QPushButton(_emptyState);
    addFolderButton->setObjectName(QStringLiteral("pickerAddFolder"));
    addFolderButton->setCursor(Qt::PointingHandCursor);
    addFolderButton->setStyleSheet(pickerButtonStyle(pal.accent, Qt::white, 16));
    i18n::LiveTexts::of(this)->bindTo(addFolderButton, QStringLiteral("photo_library_add_folder"),
                                      &QPushButton::setText);
    ecol->addWidget(addFolderButton, 0, Qt::AlignHCenter);
    ecol->addStretch(1);
    // The returned task is dropped on purpose; the coroutine runs on without it.
    connect(addFolderButton, &QPushButton::clicked, this, [this] { (void)addFolder(); });
    _grid = new MediaPickerGrid(_model, isDark, bodyHost);
    // The three bodies share one place, and _refresh() picks which of them is visible.
    _body->addWidget(_loading);
    _body->addWidget(_emptyState);
    _body->addWidget(_grid);
    col->addWidget(bodyHost, 1);

    QPointer<MediaPickerPage> self(this);
    _grid->onLimit = [self] {
        // The callback is a plain function, not a connection that Qt would cut when the page dies,
        // so it checks the page itself.
        if (self) ui::MessageBar::show(self, self->_model->limitText(), ui::MessageBarOptions{1000});
    };
    connect(_model, &MediaPickerModel::changed, this, &MediaPickerPage::_refresh);
    connect(_close, &QAbstractButton::clicked, this, [this] {
        if (auto *nav = ui::Navigator::of(this)) nav->pop();
    });
    connect(_album, &QPushButton::clicked, this, &MediaPickerPage::showAlbumPicker);
    connect(_done, &QPushButton::clicked, this, &MediaPickerPage::confirm);
    // Gives the labels and the body a valid state before any album is there. Loading starts last,
    // when the changed signal is already connected and no update can be missed.
    _refresh();
    _model->loadAlbums();
}

// Defined here because deleting the Animator needs its complete type.
MediaPickerPage::~MediaPickerPage() = default;

// Derives everything from the model's current state, so it can be called at any time and repeated
// without harm.
void MediaPickerPage::_refresh() {
    const auto &album = _model->currentAlbum();
    const i18n::AppLocalizations l = i18n::currentTexts();
    _album->setText((album ? album->name : l.get(u"album")) + QStringLiteral("  ▾"));
    const int n = int(_model->selectedAssets().size());
    // The fade starts only when the selection becomes empty or stops being so. Going from 1 to 2
    // items just changes the text; going from 1 to 0 starts the fade-out.
    if ((n > 0) != _doneShown) {
        // Fading out, the button no longer takes taps.
        _doneShown = n > 0;
        _done->setAttribute(Qt::WA_TransparentForMouseEvents, !_doneShown);
        if (_doneShown) {
            _done->show();
            _doneFade->forward();
        } else {
            _doneFade->reverse();
        }
    }
    // While the files are being prepared the ring takes the place of the text.
    _done->setText(_model->isProcessing() ? QString() : l.get(u"media_picker_done_count").arg(n));
    _doneRing->setVisible(_model->isProcessing());
    // No layout holds the ring, so it is centred by hand: in a button of 80 x 32 it goes to (32,
    // 8).
    if (_model->isProcessing()) _doneRing->move((_done->width() - 16) / 2, (_done->height() - 16) / 2);
    // Loading is tested first, since an empty asset list says nothing until loading is over;
    // otherwise the text for an empty album would show too early.
    if (_model->isLoading()) {
        _body->setCurrentWidget(_loading);
    } else if (_model->assets().isEmpty()) {
        _empty->setText(l.get(_model->videoOnly() ? u"media_picker_no_videos" : u"media_picker_no_photos"));
        _body->setCurrentWidget(_emptyState);
    } else {
        _body->setCurrentWidget(_grid);
        // The grid is laid out anew on each change that leaves it visible.
        _grid->relayout();
    }
}

// Starts the coroutine and returns at once, which gives the button's signal a plain slot.
void MediaPickerPage::confirm() { _runConfirm(); }

QCoro::Task<void> MediaPickerPage::_runConfirm() {
    QPointer<MediaPickerPage> self(this);
    auto pending = _model->confirm();
    const std::optional<QList<SelectedMedia>> files = co_await pending;
    // No value from the model leaves the page open with its selection. Only a list, wrapped in a
    // QVariant for the caller, closes it.
    if (!self || !files) co_return;
    if (auto *nav = ui::Navigator::of(self)) nav->pop(QVariant::fromValue(*files));
}

void MediaPickerPage::showAlbumPicker() { _runAlbumSheet(); }

// Builds the sheet, waits until it closes and acts on the value it closed with: an int is the row
// of an album, a string asks for a new folder, and an invalid QVariant means nothing was chosen.
QCoro::Task<void> MediaPickerPage::_runAlbumSheet() {
    QPointer<MediaPickerPage> self(this);
    const MomentPalette pal = MomentPalette::of(_isDark);
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("albumSheet"));
    // At most 70% of the window's height: 560 px in a window of 800.
    sheet->setMaximumHeight(int(window()->height() * 0.7));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 8, 16, 16);
    auto *title = new QLabel(i18n::currentTexts().get(u"media_picker_choose_album"), sheet);
    title->setStyleSheet(QStringLiteral("color:%1;font-size:17px;font-weight:600;").arg(pal.text.name()));
    col->addWidget(title, 0, Qt::AlignHCenter);
    const QString currentId = _model->currentAlbum() ? _model->currentAlbum()->id : QString();
    for (int i = 0; i < _model->albums().size(); ++i) {
        // A copy, so the row does not depend on the model's list staying as it is.
        const auto album = _model->albums().at(i);
        auto *rowButton = new QPushButton(sheet);
        rowButton->setObjectName(QStringLiteral("albumRow_%1").arg(i));
        rowButton->setFlat(true);
        rowButton->setMinimumHeight(64);
        const bool current = album.id == currentId;
        auto *h = new QHBoxLayout(rowButton);
        h->setContentsMargins(0, 4, 0, 4);
        auto *cover = new QLabel(rowButton);
        cover->setFixedSize(56, 56);
        cover->setPixmap(LineIcons::pixmap(LineIcon::photoLibrary, 28, pal.faint));
        cover->setAlignment(Qt::AlignCenter);
        cover->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(pal.placeholder.name()));
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(album.name, rowButton);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("color:%1;font-size:15px;%2")
                                .arg(pal.text.name(), current ? QStringLiteral("font-weight:700;") : QString()));
        // Shows a count of 0 until the real number arrives from the coroutine below.
        auto *count = new QLabel(i18n::countedText(i18n::currentTexts(), u"media_picker_items", 0), rowButton);
        count->setObjectName(QStringLiteral("albumCount"));
        count->setStyleSheet(QStringLiteral("color:%1;font-size:13px;").arg(pal.secondary.name()));
        texts->addWidget(name);
        texts->addWidget(count);
        h->addWidget(cover);
        h->addLayout(texts, 1);
        if (current) {
            auto *check = new QLabel(rowButton);
            check->setPixmap(LineIcons::pixmap(LineIcon::check, 22, pal.accent));
            h->addWidget(check);
        }
        col->addWidget(rowButton);
        connect(rowButton, &QPushButton::clicked, sheet, [sheet, i] { ui::ModalRoute::closeFrom(sheet, i); });
        // The count and the cover arrive on their own.
        [](QPointer<QLabel> countLabel, QPointer<QLabel> coverLabel, QPointer<MediaPickerPage> page,
           MediaPickerModel::Album a) -> QCoro::Task<void> {
            // Everything comes in as a parameter and nothing is captured: a coroutine keeps its
            // parameters in its own frame, while captures would die with the temporary lambda at
            // the first suspension. The sheet may close during any wait, so the labels are guarded
            // pointers, tested again before each use.
            if (!page) co_return;
            const int n = co_await page->model().albumCount(a.id);
            if (countLabel) countLabel->setText(i18n::countedText(i18n::currentTexts(), u"media_picker_items", n));
            // An empty album keeps the placeholder icon. The page is needed once more below, for
            // the kind of media to ask for.
            if (!page || n == 0) co_return;
            auto *library = platform::registry().get<platform::PhotoLibrary>();
            if (!library) co_return;
            // One asset is enough, as only the first serves as the cover.
            const QList<MediaPickerModel::Asset> first = co_await library->assets(a.id, page->model().kind(), 0, 1);
            if (first.isEmpty() || !coverLabel) co_return;
            const std::optional<QByteArray> bytes = co_await library->thumbnail(first.first().id, 120, 120, -1);
            if (!bytes || !coverLabel) co_return;
            QImage image = QImage::fromData(*bytes);
            if (image.isNull()) co_return;
            // Scales until both sides are at least 56, then cuts from the top left corner. A
            // thumbnail of 120 x 90 becomes about 74 x 56 and loses some 18 columns on the right.
            image = image.scaled(56, 56, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                        .copy(0, 0, 56, 56);
            coverLabel->setPixmap(QPixmap::fromImage(image));
        }(count, cover, self, album);
    }
    auto *addRow = new QPushButton(i18n::currentTexts().get(u"photo_library_add_folder"), sheet);
    addRow->setObjectName(QStringLiteral("albumAddFolder"));
    addRow->setFlat(true);
    addRow->setMinimumHeight(48);
    addRow->setStyleSheet(QStringLiteral("color:%1;font-size:15px;text-align:left;").arg(pal.accent.name()));
    col->addWidget(addRow);
    // Closes with a string where the album rows close with an int; the code after the wait tells
    // them apart by type.
    connect(addRow, &QPushButton::clicked, sheet,
            [sheet] { ui::ModalRoute::closeFrom(sheet, QStringLiteral("addFolder")); });
    ui::ModalOptions options;
    auto closed = ui::showBottomSheet(this, sheet, options);
    const QVariant chosen = co_await closed;
    if (!self || !chosen.isValid()) co_return;
    if (chosen.typeId() == QMetaType::QString) {
        co_await self->addFolder();
        co_return;
    }
    // The index dates from when the sheet was built. The album list can have become shorter since,
    // so the range is checked before use.
    const int index = chosen.toInt();
    if (index < 0 || index >= self->_model->albums().size()) co_return;
    co_await self->_model->selectAlbum(self->_model->albums().at(index));
}

// Reached from the button of the empty state and from the last row of the album sheet. Without
// file dialogs on the platform it does nothing, and without a chosen folder the library stays as
// it was.
QCoro::Task<void> MediaPickerPage::addFolder() {
    auto *dialogs = platform::registry().get<platform::FileDialogs>();
    if (!dialogs) co_return;
    QPointer<MediaPickerPage> self(this);
    auto choosing = dialogs->chooseFolder(this, i18n::currentTexts().get(u"photo_library_choose_folder"));
    const std::optional<QString> folder = co_await choosing;
    if (!self || !folder) co_return;
    // The folder is added before the reload, so that the reload can take it into account.
    photo_library_folders::add(*folder);
    co_await self->_model->reload();
}

} // namespace lirune
