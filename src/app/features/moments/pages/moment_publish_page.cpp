/*
 * Composes one moment from text, images or a video, topics and a visibility, and sends it. The
 * draft lives in member fields: the setters change a field and then call _render(), which brings
 * the widgets in line with the fields. Images and video exclude each other, which the picking
 * methods check before they start. Picking, the camera, the sheets and publishing are coroutines
 * that hold a QPointer to the page and test it after a wait, because the page can be destroyed
 * meanwhile. Publishing copies the fields into a draft, follows the upload through a status
 * callback and ends with an outcome that closes the page or shows an error.
 */
#include "features/moments/pages/moment_publish_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/log/log.h"
#include "core/platform/photo_library.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/upload_service.h"
#include "core/services/video_thumbnail.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"
#include "features/moments/pages/media_picker_page.h"
#include "features/moments/pages/moment_publish_sheets.h"
#include "features/moments/providers/moment_notifier.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/widgets/composer_tool_button.h"
#include "features/moments/widgets/moment_palette.h"
#include "features/moments/widgets/publish_media_preview.h"
#include "features/moments/widgets/publish_success_overlay.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_color_id.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/camera_photo_page.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/progress_ring.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {

namespace {

// The values are indexes into _tools, so their order must match the table of tools in _build().
enum PublishTool { publishToolEmoji, publishToolAlbum, publishToolCamera, publishToolVideo, publishToolTopic, publishToolMention };

// The background is written as #AARRGGBB because the plain name() would drop its alpha and turn a
// faint tint into a solid colour.
QString publishChipStyle(const QColor &fg, const QColor &bg) {
    return QStringLiteral("color:%1;background:%2;border-radius:10px;padding:2px 8px;font-size:12px;")
        .arg(fg.name(), bg.name(QColor::HexArgb));
}

// The alpha runs from 0 to 255: the 26 used for the chips is about 10 % opacity.
QColor publishTint(const QColor &c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

// Reads the language at the moment of the call, so callers fetch the texts anew rather than keep
// them. Without a container it falls back to the default AppLanguage.
i18n::AppLocalizations publishPageTexts() {
    AppContainer *c = AppContainer::current();
    return i18n::AppLocalizations(c ? c->read(i18n::languageProvider)->state() : i18n::AppLanguage());
}

} // namespace

// The order matters: _retranslate() writes into widgets that _build() has to create first. The
// callback repeats it when the language changes.
MomentPublishPage::MomentPublishPage(bool isDark, bool isDesktop, QWidget *parent)
    : QWidget(parent), _isDark(isDark), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("momentPublishPage"));
    _build();
    _retranslate();
    i18n::LiveTexts::of(this)->onChange([this] { _retranslate(); });
}

// Sets the texts that depend on the language alone. The album and video labels also depend on what
// is chosen, so _render() sets them.
void MomentPublishPage::_retranslate() {
    const i18n::AppLocalizations l = publishPageTexts();
    _title->setText(l.get(u"publish_moment_title"));
    _text->setPlaceholderText(l.get(u"share_your_thoughts"));
    _tools[publishToolEmoji]->setLabel(l.get(u"emoji"));
    _tools[publishToolCamera]->setLabel(l.get(u"take_photo"));
    _tools[publishToolTopic]->setLabel(l.get(u"topic"));
    _render(); // the texts that depend on the draft
}

// The picker's copies are kept until here, even for media taken out of the draft, so a failed
// publish can be tried again from the same paths.
MomentPublishPage::~MomentPublishPage() {
    for (const QString &copy : _pickerCopies) MediaPickerModel::removeCopy(copy);
}

// Creates the widgets from top to bottom and connects them at the end, when all of them exist. It
// leaves most captions empty for _retranslate() and must run once, since it installs the page's
// layout.
void MomentPublishPage::_build() {
    const MomentPalette pal = MomentPalette::of(_isDark);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, pal.card);
    setPalette(bg);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Header: back, title, publish.
    auto *head = new QWidget(this);
    head->setFixedHeight(56);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(8, 0, 16, 0);
    _back = new IconButton(LineIcon::back, head);
    _back->setObjectName(QStringLiteral("publishBack"));
    _back->setIconColor(pal.text);
    auto *title = new QLabel(head);
    title->setObjectName(QStringLiteral("publishTitle"));
    _title = title;
    title->setStyleSheet(QStringLiteral("color:%1;font-size:17px;font-weight:600;").arg(pal.text.name()));
    _publish = new QPushButton(head);
    _publish->setObjectName(QStringLiteral("publishButton"));
    _publish->setFixedSize(64, 32);
    // The ring is a child of the button outside any layout, so it is centred by hand: (64 - 16) /
    // 2 = 24 across and (32 - 16) / 2 = 8 down.
    _publishRing = new ProgressRing(16, Qt::white, 2, _publish);
    _publishRing->move(24, 8);
    _publishRing->hide();
    headRow->addWidget(_back);
    headRow->addStretch(1);
    headRow->addWidget(title);
    headRow->addStretch(1);
    headRow->addWidget(_publish);
    col->addWidget(head);

    // Author row.
    auto *author = new QWidget(this);
    auto *authorRow = new QHBoxLayout(author);
    authorRow->setContentsMargins(16, 4, 16, 8);
    AppContainer *c = AppContainer::current();
    std::optional<User> user = c ? c->read(authServiceProvider)->state().user : std::nullopt;
    QString name;
    // The nickname wins over the username, and an empty one counts as missing. With neither, the
    // author is shown as the localized "me".
    if (user && !user->nickname.isEmpty()) name = user->nickname;
    else if (user && !user->username.isEmpty()) name = user->username;
    else
        name = i18n::AppLocalizations(c ? c->read(i18n::languageProvider)->state()
                                        : i18n::AppLanguage(i18n::AppLanguage::zhCN))
                   .get(u"me");
    AvatarSpec spec;
    spec.name = name;
    spec.imageUrl = user ? user->avatar.value_or(QString()) : QString();
    if (user) spec.colorId = AvatarColorId::ofUser(user->uuid, user->id);
    spec.size = 46;
    _avatar = new AvatarWidget(spec, author);
    _name = new QLabel(name, author);
    _name->setObjectName(QStringLiteral("publishAuthorName"));
    // Keeps a name that contains markup from being rendered as rich text, which QLabel would
    // otherwise detect by itself.
    _name->setTextFormat(Qt::PlainText);
    _name->setStyleSheet(QStringLiteral("color:%1;font-size:16px;font-weight:600;").arg(pal.text.name()));
    _visibilityChip = new QPushButton(author);
    _visibilityChip->setObjectName(QStringLiteral("visibilityChip"));
    _visibilityChip->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:12px;"
                                                  "padding:3px 10px;font-size:13px;text-align:left;}")
                                       .arg(pal.accent.name(), publishTint(pal.accent, 26).name(QColor::HexArgb)));
    auto *nameCol = new QVBoxLayout;
    nameCol->setSpacing(4);
    nameCol->addWidget(_name);
    nameCol->addWidget(_visibilityChip, 0, Qt::AlignLeft);
    authorRow->addWidget(_avatar);
    authorRow->addSpacing(10);
    authorRow->addLayout(nameCol, 1);
    col->addWidget(author);

    // The scrolling part: text, media, upload strip, topics.
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("publishScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *ccol = new QVBoxLayout(content);
    ccol->setContentsMargins(16, 0, 16, 16);
    ccol->setSpacing(12);
    _text = new QPlainTextEdit(content);
    _text->setObjectName(QStringLiteral("publishText"));
    _text->setFrameShape(QFrame::NoFrame);
    // The field has no scroll bar of its own: _render() makes it taller as paragraphs are added,
    // and the surrounding scroll area does the scrolling.
    _text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _text->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;color:%1;font-size:16px;}")
                             .arg(pal.text.name()));
    const int line = QFontMetrics(_text->font()).lineSpacing() + 4;
    _text->setMinimumHeight(line * 5 + 12);
    ccol->addWidget(_text);
    _preview = new PublishMediaPreview(content);
    ccol->addWidget(_preview);
    _uploadStrip = new QWidget(content);
    _uploadStrip->setObjectName(QStringLiteral("uploadStrip"));
    auto *stripRow = new QHBoxLayout(_uploadStrip);
    stripRow->setContentsMargins(12, 8, 12, 8);
    stripRow->addWidget(new ProgressRing(16, pal.accent, 2, _uploadStrip));
    _uploadText = new QLabel(_uploadStrip);
    _uploadText->setObjectName(QStringLiteral("uploadStatus"));
    _uploadText->setStyleSheet(QStringLiteral("color:%1;font-size:13px;").arg(pal.secondary.name()));
    stripRow->addWidget(_uploadText, 1);
    _uploadStrip->setStyleSheet(
        QStringLiteral("#uploadStrip{background:%1;border-radius:8px;}").arg(publishTint(pal.accent, 20).name(QColor::HexArgb)));
    ccol->addWidget(_uploadStrip);
    _topics = new QWidget(content);
    _topics->setObjectName(QStringLiteral("selectedTopics"));
    // _render() casts this layout back to QHBoxLayout to refill it, so its type must not change
    // without that cast.
    new QHBoxLayout(_topics);
    _topics->layout()->setContentsMargins(0, 0, 0, 0);
    ccol->addWidget(_topics);
    ccol->addStretch(1);
    // The scroll area takes ownership of the content, which was created without a parent.
    _scroll->setWidget(content);
    col->addWidget(_scroll, 1);

    // Toolbar.
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("composerToolbar"));
    toolbar->setFixedHeight(56);
    auto *toolRow = new QHBoxLayout(toolbar);
    toolRow->setContentsMargins(8, 4, 16, 4);
    toolRow->setSpacing(4);
    // The rows stand in the order of PublishTool, because the loop below appends the buttons to
    // _tools in this order.
    const struct {
        LineIcon icon;
        const char16_t *label;
        const char *name;
    } tools[] = {{LineIcon::face, u"", "toolEmoji"},        {LineIcon::photoLibrary, u"", "toolAlbum"},
                 {LineIcon::camera, u"", "toolCamera"},     {LineIcon::videocam, u"", "toolVideo"},
                 {LineIcon::hashTag, u"", "toolTopic"},     {LineIcon::atSign, u"@", "toolMention"}};
    // The labels other than "@" are set in the current language (_retranslate, _render).
    for (const auto &t : tools) {
        auto *b = new ComposerToolButton(t.icon, QString::fromUtf16(t.label), _isDark, toolbar);
        b->setObjectName(QString::fromLatin1(t.name));
        toolRow->addWidget(b);
        _tools.append(b);
    }
    toolRow->addStretch(1);
    _mediaChip = new QLabel(toolbar);
    _mediaChip->setObjectName(QStringLiteral("mediaChip"));
    _mediaChip->setStyleSheet(publishChipStyle(pal.accent, publishTint(pal.accent, 26)));
    _charChip = new QLabel(toolbar);
    _charChip->setObjectName(QStringLiteral("charChip"));
    _charChip->setStyleSheet(publishChipStyle(pal.secondary, publishTint(pal.secondary, 26)));
    toolRow->addWidget(_mediaChip);
    toolRow->addWidget(_charChip);
    col->addWidget(toolbar);

    // The panel is the last row of the column. When it appears, the scroll area gives up the
    // height, being the row with the stretch.
    _emoji = new PanelEmojiPicker(this);
    _emoji->setFixedHeight(kEmojiPanelHeight);
    _emoji->hide();
    col->addWidget(_emoji);

    connect(_back, &QAbstractButton::clicked, this, &MomentPublishPage::closePage);
    connect(_publish, &QPushButton::clicked, this, &MomentPublishPage::publish);
    connect(_visibilityChip, &QPushButton::clicked, this, [this] { _runVisibility(); });
    // Each edit runs a full _render(). That cannot loop, because _render() never changes the text
    // itself.
    connect(_text, &QPlainTextEdit::textChanged, this, [this] { _render(); });
    connect(_tools[publishToolEmoji], &QAbstractButton::clicked, this, &MomentPublishPage::_toggleEmoji);
    connect(_tools[publishToolAlbum], &QAbstractButton::clicked, this, &MomentPublishPage::pickImages);
    connect(_tools[publishToolCamera], &QAbstractButton::clicked, this, &MomentPublishPage::takePhoto);
    connect(_tools[publishToolVideo], &QAbstractButton::clicked, this, &MomentPublishPage::pickVideo);
    connect(_tools[publishToolTopic], &QAbstractButton::clicked, this, [this] { _runTopics(); });
    connect(_tools[publishToolMention], &QAbstractButton::clicked, this, [this] { insertText(QStringLiteral("@")); });
    _emoji->onSelected = [this](const QString &emoji, bool) { insertText(emoji); };
    _preview->onRemoveImage = [this](int i) { removeImage(i); };
    _preview->onRemoveVideo = [this] { removeVideo(); };
}

// The text is not trimmed, so spaces alone count as text. A topic without text or media is not
// enough.
bool MomentPublishPage::canPublish() const { return !_text->toPlainText().isEmpty() || hasMedia(); }

// Derives what the page shows from the fields, so a caller changes its field first and then calls
// this. It may run at any time after _build() and as often as needed; it also runs on each
// keystroke.
void MomentPublishPage::_render() {
    const MomentPalette pal = MomentPalette::of(_isDark);
    const i18n::AppLocalizations l = publishPageTexts();
    const bool can = canPublish();
    // While publishing, the button is disabled and its caption makes room for the ring.
    _publish->setEnabled(can && !_isPublishing);
    _publish->setText(_isPublishing ? QString() : l.get(u"publish"));
    _publishRing->setVisible(_isPublishing);
    // Without anything to publish the caption is grey on the faint grey: white
    // would not read there.
    _publish->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:16px;"
                                           "font-size:14px;font-weight:600;}")
                                .arg(can ? pal.accent.name() : QColor(0, 0, 0, 30).name(QColor::HexArgb),
                                     can ? QStringLiteral("white") : QColor::fromRgba(theme::kGrey).name()));
    _visibilityChip->setText(MomentPublishSheets::visibilityLabel(_visibility, l) + QStringLiteral(" ▾"));
    // The field grows with its text from five lines on.
    const int lines = std::max(5, _text->document()->blockCount() + 1);
    const int line = QFontMetrics(_text->font()).lineSpacing() + 4;
    _text->setFixedHeight(std::max(line * 5, line * lines) + 12);
    _preview->setVisible(hasMedia());
    // The preview gets no images while a video is set, so it is never handed both kinds.
    _preview->setImages(_video ? QStringList() : _images);
    _preview->setVideo(_video.has_value(), _videoThumbnail);
    _uploadStrip->setVisible(_isUploading);
    // Between the start of an upload and its first status report the strip shows the general
    // uploading text.
    _uploadText->setText(_uploadStatus.value_or(l.get(u"uploading_ellipsis")));
    // Topic chips.
    auto *row = static_cast<QHBoxLayout *>(_topics->layout());
    // Chips go later: the one being clicked may be running this.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() takes effect back in the event loop, so without hiding, the old chips
            // would stay visible next to the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const QString &topic : _selectedTopics) {
        auto *chip = new QPushButton(QStringLiteral("#") + topic + QStringLiteral("  ✕"), _topics);
        chip->setObjectName(QStringLiteral("topicChip"));
        chip->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:12px;"
                                           "padding:4px 10px;font-size:13px;}")
                                .arg(pal.accent.name(), publishTint(pal.accent, 26).name(QColor::HexArgb)));
        // The topic is captured by value, because the loop's reference points into the list that
        // removeTopic() changes.
        connect(chip, &QPushButton::clicked, this, [this, topic] { removeTopic(topic); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    _topics->setVisible(!_selectedTopics.isEmpty());
    // Toolbar.
    _tools[publishToolEmoji]->setIcon(_showEmojiPicker ? LineIcon::keyboard : LineIcon::face);
    _tools[publishToolEmoji]->setActive(_showEmojiPicker);
    // With three images the label reads "3/9"; with none it is the plain album caption.
    _tools[publishToolAlbum]->setLabel(_images.isEmpty() ? l.get(u"album")
                                                         : QStringLiteral("%1/9").arg(_images.size()));
    // These calls set the look. The click handlers test the chosen media themselves and answer
    // with a message when a tool does not fit.
    _tools[publishToolAlbum]->setDisabledLook(_video.has_value());
    _tools[publishToolCamera]->setDisabledLook(_video.has_value() || _images.size() >= kMaxImages);
    _tools[publishToolVideo]->setLabel(_video ? l.get(u"video_tool_selected") : l.get(u"video"));
    _tools[publishToolVideo]->setDisabledLook(!_images.isEmpty());
    _mediaChip->setVisible(hasMedia());
    _mediaChip->setText(_video ? QStringLiteral("🎬 1") : QStringLiteral("🖼 %1").arg(_images.size()));
    const QString text = _text->toPlainText();
    _charChip->setVisible(!text.isEmpty());
    // size() counts UTF-16 units, so an emoji such as 😀 adds two.
    _charChip->setText(QString::number(text.size()));
    _emoji->setVisible(_showEmojiPicker);
}

void MomentPublishPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Tiles follow the width of the window, or of this page where it is narrower.
    const int windowWidth = window() ? window()->width() : width();
    _preview->setLayoutWidth(std::min(windowWidth, width()));
}

// A show event comes each time the page becomes visible again. The flag limits the focus to the
// first time, so a return to the page does not pull it back into the text.
void MomentPublishPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_focusedOnce) return;
    _focusedOnce = true;
    _text->setFocus();
}

// Inserts at the cursor and replaces a selection if there is one. Emoji and "@" come through here,
// and the document change then triggers _render() through textChanged.
void MomentPublishPage::insertText(const QString &text) {
    QTextCursor cursor = _text->textCursor();
    if (cursor.isNull()) {
        cursor = QTextCursor(_text->document());
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertText(text);
    // textCursor() returned a copy, so the moved cursor has to be written back for the next
    // insertion to follow this one.
    _text->setTextCursor(cursor);
}

// Opening the panel takes the focus from the text field. Its cursor position survives that, so the
// chosen emoji still land in the right place.
void MomentPublishPage::_toggleEmoji() {
    if (!_showEmojiPicker) _text->clearFocus();
    _showEmojiPicker = !_showEmojiPicker;
    _render();
}

// Picks the message from _video: with a video set, images were refused; otherwise it was the video
// that the chosen images rule out.
void MomentPublishPage::_showMediaTypeTip() {
    ui::MessageBar::show(this, publishPageTexts().get(_video ? u"video_chosen_no_images" : u"images_chosen_no_video"));
}

// Appends without checking the limit, which is the callers' part: picking passes the number of
// free places to the picker, and takePhoto() tests the count. An empty list, as from a cancelled
// picker, changes nothing and gives no haptic feedback.
void MomentPublishPage::addImages(const QStringList &paths) {
    if (paths.isEmpty()) return;
    _images.append(paths);
    _render();
    HapticFeedback::medium();
}

// The old still is cleared before the render, so the new video never appears under the picture of
// the previous one. The new still arrives later from a worker thread.
void MomentPublishPage::setVideo(const QString &path) {
    _video = path;
    _videoThumbnail.reset();
    _render();
    HapticFeedback::medium();
    _generateVideoThumbnail(path);
}

// An index outside the list is ignored. The file itself stays on disk, since the draft merely
// forgets its path.
void MomentPublishPage::removeImage(int index) {
    if (index < 0 || index >= _images.size()) return;
    _images.removeAt(index);
    _render();
}

// A still that is being made for this video needs no cancelling: _generateVideoThumbnail()
// compares the paths when it is done and drops the result.
void MomentPublishPage::removeVideo() {
    _video.reset();
    _videoThumbnail.reset();
    _render();
}

void MomentPublishPage::setVisibility(MomentVisibility v) {
    _visibility = v;
    _render();
}

// Empty and repeated topics are ignored, so each topic has one chip, and the chips keep the order
// of choice.
void MomentPublishPage::addTopic(const QString &topic) {
    if (topic.isEmpty() || _selectedTopics.contains(topic)) return;
    _selectedTopics.append(topic);
    _render();
}

void MomentPublishPage::removeTopic(const QString &topic) {
    _selectedTopics.removeAll(topic);
    _render();
}

// A path picked twice is recorded once, so the destructor removes each copy a single time and
// there is one lease per path.
void MomentPublishPage::_rememberCopies(const QStringList &paths) {
    for (const QString &p : paths)
        if (!_pickerCopies.contains(p)) {
            _pickerCopies.append(p);
            _copyLeases.emplace_back(p);
        }
}

// The returned task is discarded here. QCoro lets such a coroutine run on to its end by itself.
void MomentPublishPage::pickImages() { _runPickImages(); }
void MomentPublishPage::pickVideo() { _runPickVideo(); }

// Refuses when a video is chosen, then asks for the album permission, opens the picker and waits
// for its answer.
QCoro::Task<void> MomentPublishPage::_runPickImages() {
    if (_video) {
        _showMediaTypeTip();
        co_return;
    }
    QPointer<MomentPublishPage> self(this);
    auto *library = platform::registry().get<platform::PhotoLibrary>();
    // Starts as denied, so a platform without a photo library ends in the same message as a
    // refused permission.
    platform::PhotoLibrary::Permission permission = platform::PhotoLibrary::Permission::denied;
    if (library) permission = co_await library->requestPermission();
    if (!self) co_return;
    // Anything short of full access is turned away.
    if (permission != platform::PhotoLibrary::Permission::full) {
        ui::MessageBar::show(self, publishPageTexts().get(u"album_permission_for_images"));
        co_return;
    }
    ui::Navigator *nav = ui::Navigator::of(self);
    if (!nav) co_return;
    // The picker is told how many places are left: with a limit of nine and four images chosen,
    // that is five.
    auto result = nav->push(new MediaPickerPage(_isDark, kMaxImages - int(_images.size()), false, false),
                            ui::PageKind::slide, ui::RouteSettings{QStringLiteral("mediaPicker"), {}, {}, {}});
    const QVariant answer = co_await result;
    const QList<SelectedMedia> chosen = answer.value<QList<SelectedMedia>>();
    QStringList paths;
    for (const SelectedMedia &m : chosen) paths.append(m.path);
    // The destructor has already run and cannot remove these copies any more, so it is done here.
    if (!self) {
        for (const QString &p : paths) MediaPickerModel::removeCopy(p);
        co_return;
    }
    self->_rememberCopies(paths);
    self->addImages(paths);
}

// Follows the same steps as _runPickImages(), with images as the excluded kind and room for a
// single item.
QCoro::Task<void> MomentPublishPage::_runPickVideo() {
    if (!_images.isEmpty()) {
        _showMediaTypeTip();
        co_return;
    }
    QPointer<MomentPublishPage> self(this);
    auto *library = platform::registry().get<platform::PhotoLibrary>();
    platform::PhotoLibrary::Permission permission = platform::PhotoLibrary::Permission::denied;
    if (library) permission = co_await library->requestPermission();
    if (!self) co_return;
    if (permission != platform::PhotoLibrary::Permission::full) {
        ui::MessageBar::show(self, publishPageTexts().get(u"album_permission_for_video"));
        co_return;
    }
    ui::Navigator *nav = ui::Navigator::of(self);
    if (!nav) co_return;
    auto result = nav->push(new MediaPickerPage(_isDark, 1, true, true), ui::PageKind::slide,
                            ui::RouteSettings{QStringLiteral("mediaPicker"), {}, {}, {}});
    const QVariant answer = co_await result;
    const QList<SelectedMedia> chosen = answer.value<QList<SelectedMedia>>();
    QStringList paths;
    for (const SelectedMedia &m : chosen) paths.append(m.path);
    if (!self) {
        for (const QString &p : paths) MediaPickerModel::removeCopy(p);
        co_return;
    }
    // Each returned copy is remembered for removal, though only the first becomes the video.
    self->_rememberCopies(paths);
    if (!paths.isEmpty()) self->setVideo(paths.first());
}

// Both refusals are settled before the coroutine starts, so the camera page does not open for a
// picture the draft could not take.
void MomentPublishPage::takePhoto() {
    if (_video) {
        _showMediaTypeTip();
        return;
    }
    if (_images.size() >= kMaxImages) {
        ui::MessageBar::show(this, publishPageTexts().get(u"max_nine_images"));
        return;
    }
    (void)_runTakePhoto();
}

QCoro::Task<void> MomentPublishPage::_runTakePhoto() {
    // Without a camera the photo page answers nothing at once and nothing changes.
    QPointer<MomentPublishPage> self(this);
    const SharedFuture<std::optional<QString>> taken = CameraPhotoPage::takePhoto(this, kPhotoMaxSide);
    const std::optional<QString> path = co_await taken;
    if (!path) co_return;
    // With the page gone nothing else would own the picture, so its temporary file is removed at
    // once.
    if (!self) {
        removeAppTemporaryFile(*path);
        co_return;
    }
    // The picture is the page's own, like the picker's copies: it goes with the page.
    self->_photos.emplace_back(*path);
    self->addImages({*path});
}

// The path is taken by value: it is stored with the coroutine and stays valid across the wait,
// which a reference to the caller's string would not.
QCoro::Task<void> MomentPublishPage::_generateVideoThumbnail(QString path) {
    QPointer<MomentPublishPage> self(this);
    // Carries either the JPEG bytes or an error text from the worker; an empty error means
    // success.
    struct Still {
        QByteArray bytes;
        QString error;
    };
    // Runs on a pool thread, so it captures just the path and touches neither the page nor its
    // widgets. Exceptions are turned into text here and do not cross threads.
    auto work = QtConcurrent::run([path]() -> Still {
        try {
            QImage frame = VideoThumbnail::firstFrame(path);
            // A 1920 x 1080 frame becomes 512 x 288; narrower frames keep their size.
            if (frame.width() > 512) frame = frame.scaledToWidth(512, Qt::SmoothTransformation);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(75);
            // JPEG has no alpha channel, so the frame is converted to an opaque format first.
            if (!writer.write(frame.convertToFormat(QImage::Format_RGB32))) return {{}, writer.errorString()};
            return {bytes, {}};
        } catch (const std::exception &e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    });
    const Still still = co_await work;
    // A failed still is logged and goes no further: the video stays in the draft and can be
    // published without one.
    if (!still.error.isEmpty()) {
        LOG_LINE("Publish", QStringLiteral("Generate thumbnail error: ") + still.error);
        co_return;
    }
    // A still of a video that was removed or replaced meanwhile is dropped.
    if (!self || self->_video != path) co_return;
    self->_videoThumbnail = still.bytes;
    self->_render();
}

// The button is disabled in both cases too, but a direct call has to meet the same conditions.
void MomentPublishPage::publish() {
    if (!canPublish() || _isPublishing) return;
    _runPublish();
}

QCoro::Task<void> MomentPublishPage::_runPublish() {
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    QPointer<MomentPublishPage> self(this);
    // Set before the first wait, so a second publish() during the run returns early.
    _isPublishing = true;
    // A draft of text alone has nothing to upload and never shows the strip.
    _isUploading = hasMedia();
    _render();
    HapticFeedback::medium();
    // The draft is a copy, so edits made while the publish runs do not change what is sent.
    MomentDraft draft;
    draft.text = _text->toPlainText();
    draft.images = _images;
    draft.video = _video;
    draft.videoThumbnail = _videoThumbnail;
    draft.selectedTopics = _selectedTopics;
    draft.visibility = _visibility;
    // Uploads set on the page take precedence; otherwise a new UploadService is built on the
    // shared API client.
    MomentMediaUploads uploads =
        _uploads ? *_uploads : MomentMediaUploads::of(std::make_shared<UploadService>(c->read(apiClientProvider)));
    // An empty status marks the end of the uploads: the strip disappears, while the ring in the
    // button goes on until the outcome is known. The callback holds the QPointer, so a late report
    // after the page is gone does nothing.
    auto onStatus = [self](std::optional<QString> status) {
        if (!self) return;
        self->_uploadStatus = std::move(status);
        if (!self->_uploadStatus) self->_isUploading = false;
        self->_render();
    };
    auto running = MomentPublisher::publish(std::move(draft), std::move(uploads), c->read(momentProvider), QPointer<QObject>(this),
                                            std::move(onStatus));
    const MomentPublisher::Outcome outcome = co_await running;
    if (!self || outcome == MomentPublisher::Outcome::abandoned) co_return;
    // The running state is cleared before the outcome is handled, which enables the button again.
    // The draft fields are left alone, so after a failure the user can simply try once more.
    self->_isPublishing = false;
    self->_isUploading = false;
    self->_uploadStatus.reset();
    self->_render();
    ui::MessageBarOptions red;
    red.background = QColor(0xE5, 0x39, 0x35);
    switch (outcome) {
    case MomentPublisher::Outcome::published: {
        // The window is taken before closing, since the page may no longer belong to it
        // afterwards. The success overlay is shown on the window because it has to outlast the
        // page.
        QWidget *host = self->window();
        self->closePage();
        PublishSuccessOverlay::show(host);
        break;
    }
    case MomentPublisher::Outcome::publishFailed: ui::MessageBar::show(self, publishPageTexts().get(u"publish_failed_retry"), red); break;
    case MomentPublisher::Outcome::uploadFailed: ui::MessageBar::show(self, publishPageTexts().get(u"upload_failed_retry"), red); break;
    case MomentPublisher::Outcome::abandoned: break;
    }
}

// On the desktop the page sits in a panel that is closed through the container. Elsewhere it is
// popped only while it is the top page, because pop() takes whatever is on top and could close
// another page.
void MomentPublishPage::closePage() {
    if (_isDesktop) {
        if (AppContainer *c = AppContainer::current()) desktop::closePanel(*c);
        return;
    }
    if (ui::Navigator *nav = ui::Navigator::of(this); nav && nav->contains(this) && nav->topPage() == this) nav->pop();
}

// A sheet closed without a choice gives no value and leaves the visibility as it was.
QCoro::Task<void> MomentPublishPage::_runVisibility() {
    QPointer<MomentPublishPage> self(this);
    auto picking = MomentPublishSheets::pickVisibility(this, _visibility, _isDark);
    const std::optional<MomentVisibility> chosen = co_await picking;
    if (self && chosen) self->setVisibility(*chosen);
}

// The sheet receives the hot topics as they stand when it opens, together with the topics already
// chosen. A dismissed sheet adds nothing, and addTopic() filters repeats.
QCoro::Task<void> MomentPublishPage::_runTopics() {
    AppContainer *c = AppContainer::current();
    if (!c) co_return;
    QPointer<MomentPublishPage> self(this);
    auto picking = MomentPublishSheets::pickTopic(this, c->read(momentProvider)->state().hotTopics, _selectedTopics,
                                                  _isDark);
    const std::optional<QString> topic = co_await picking;
    if (self && topic) self->addTopic(*topic);
}

} // namespace lirune
