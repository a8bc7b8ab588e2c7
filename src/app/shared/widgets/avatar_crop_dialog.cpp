/*
 * Shows a picture full-window, lets the user pan and zoom it under a fixed crop area, and answers
 * the path of a JPEG holding the chosen square. The picture is read on a worker thread; once it
 * arrives, the view replaces the spinner and Save starts to work. Save takes the image and
 * cropRect() on the GUI thread, a second worker cuts and writes the file, and closeWith()
 * completes the result and slides the page out. Code that resumes after an await checks a QPointer
 * first, because the dialog may be gone by then.
 */
#include "shared/widgets/avatar_crop_dialog.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "core/utils/app_temp_dir.h"
#include "shared/widgets/progress_ring.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {
namespace {

// An empty path means failure, and error then holds the text for the message bar.
struct CropOutcome {
    QString path;
    QString error;
};

// Cuts the square and writes it as JPEG (a name ending in ".jpg" holds JPEG data).
CropOutcome cropAndWrite(const QImage &source, QRect rect, const QString &path) {
    QImage square = source.copy(rect);
    // JPEG stores no alpha, so transparent parts are laid over white first. This runs on a worker
    // thread, where painting on a QImage is allowed but painting on a QPixmap would not be in
    // general.
    if (square.hasAlphaChannel()) {
        QImage flat(square.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, square);
        p.end();
        square = flat;
    }
    // QSaveFile puts the data at path only when commit() succeeds, so an early return leaves no
    // half-written picture there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {QString(), file.errorString()};
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(92);
    if (!writer.write(square)) {
        file.cancelWriting();
        return {QString(), writer.errorString()};
    }
    if (!file.commit()) return {QString(), file.errorString()};
    return {path, QString()};
}

QPushButton *textButton(const QString &text, const QColor &color, int weight, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;font-size:16px;"
                                    "font-weight:%2;padding:8px 12px;}QPushButton:disabled{color:rgba(255,255,255,90);}")
                         .arg(color.name(QColor::HexArgb))
                         .arg(weight));
    return b;
}

} // namespace

// ---- AvatarCropView

AvatarCropView::AvatarCropView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("avatarCropView"));
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
}

void AvatarCropView::setImage(const QImage &image) {
    _image = image;
    _laidOut = false;
    layoutImage();
    update();
}

void AvatarCropView::layoutImage() {
    if (_image.isNull() || width() <= 0 || height() <= 0) return;
    // Fit the picture into the view; the crop square is 0.8 of its shorter side.
    const double fit = std::min(double(width()) / _image.width(), double(height()) / _image.height());
    // Example: a 4000x3000 picture in an 800x800 view has fit 0.2, so its shorter side shows as
    // 600 and the crop side is 480. The crop area starts at (160, 160) and the picture at (0,
    // 100).
    const double shown = std::min(_image.width(), _image.height()) * fit;
    const double side = shown * kInitialCropFraction;
    _crop = QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (!_laidOut) {
        _scale = fit;
        _offset = QPointF((width() - _image.width() * fit) / 2.0, (height() - _image.height() * fit) / 2.0);
        _laidOut = true;
    }
    clamp();
}

// A new size moves and resizes the crop area, so the picture is fitted afresh and the user's pan
// and zoom are dropped. This also lays out a picture that was set while the view was still hidden.
void AvatarCropView::resizeEvent(QResizeEvent *) {
    _laidOut = false;
    layoutImage();
}

void AvatarCropView::clamp() {
    if (_image.isNull()) return;
    // The picture always covers the crop area.
    const double minScale = _crop.width() / std::min(_image.width(), _image.height());
    // Scaling up keeps the picture point under the crop centre where it is. With a crop side of
    // 480 and a shorter side of 3000 the limit is 0.16.
    if (_scale < minScale) {
        const QPointF centre = _crop.center();
        const QPointF inImage = (centre - _offset) / _scale;
        _scale = minScale;
        _offset = centre - inImage * _scale;
    }
    const double w = _image.width() * _scale, h = _image.height() * _scale;
    // The left edge may not pass the crop's left edge, nor the right edge its right one. A picture
    // 800 wide over a crop from 160 to 640 can have its x offset between -160 and 160.
    _offset.setX(std::clamp(_offset.x(), _crop.right() - w, _crop.left()));
    _offset.setY(std::clamp(_offset.y(), _crop.bottom() - h, _crop.top()));
}

// Undoes offset and scale to get from screen to picture pixels. In the 4000x3000 example the crop
// at (160, 160) maps to (800, 300) with side 2400. The side is limited before x and y, because
// their upper bounds depend on it and rounding could otherwise push the square past the picture's
// edge.
QRect AvatarCropView::cropRect() const {
    if (_image.isNull()) return {};
    const QPointF topLeft = (_crop.topLeft() - _offset) / _scale;
    int side = int(std::lround(_crop.width() / _scale));
    side = std::clamp(side, 1, std::min(_image.width(), _image.height()));
    int x = std::clamp(int(std::lround(topLeft.x())), 0, _image.width() - side);
    int y = std::clamp(int(std::lround(topLeft.y())), 0, _image.height() - side);
    return QRect(x, y, side, side);
}

void AvatarCropView::panBy(QPointF delta) {
    _offset += delta;
    clamp();
    update();
}

void AvatarCropView::zoomBy(double factor, QPointF around) {
    if (_image.isNull() || factor <= 0) return;
    // The picture point under the pointer is noted at the old scale and put back under it at the
    // new one, so the zoom seems to grow from there; clamp() may still shift it near an edge.
    const QPointF inImage = (around - _offset) / _scale;
    // At most so close that the crop area spans 16 picture pixels.
    _scale = std::min(_scale * factor, std::max(_scale, _crop.width() / 16.0));
    _offset = around - inImage * _scale;
    clamp();
    update();
}

void AvatarCropView::mousePressEvent(QMouseEvent *e) { _lastPos = e->position(); }

void AvatarCropView::mouseMoveEvent(QMouseEvent *e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    panBy(e->position() - _lastPos);
    _lastPos = e->position();
}

void AvatarCropView::wheelEvent(QWheelEvent *e) {
    // Qt reports 120 per wheel notch. Two notches up give 1.05 squared, about 1.10, and one down
    // gives 1/1.05, so equal turns up and down cancel out unless a limit steps in.
    const double notches = e->angleDelta().y() / 120.0;
    if (notches == 0) return;
    zoomBy(std::pow(1.0 + kWheelSensitivity, notches), e->position());
}

void AvatarCropView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (_image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRectF(_offset, QSizeF(_image.width() * _scale, _image.height() * _scale)), _image);
    // Dims everything outside the circle by about 70 % (179 of 255). The circle is only a guide:
    // cropRect() returns the whole square, corners included.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath circle;
    circle.addEllipse(_crop);
    p.fillPath(outside.subtracted(circle), QColor(0, 0, 0, 179));
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(_crop);
}

// ---- AvatarCropDialog

struct AvatarCropDialog::Slide {
    // Kept behind a forward declaration so that the header needs no animation include; the
    // unique_ptr requires the dialog's destructor to be defined where this type is complete.
    ui::Animator animator;
};

AvatarCropDialog::AvatarCropDialog(QString imagePath, QString title, QWidget *parent)
    : QWidget(parent), _imagePath(std::move(imagePath)), _slide(std::make_unique<Slide>()) {
    setObjectName(QStringLiteral("avatarCropDialog"));
    setFocusPolicy(Qt::StrongFocus);
    _content = new QWidget(this);
    auto *col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget(_content);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    auto *leftSlot = new QWidget(bar);
    leftSlot->setFixedWidth(80);
    auto *ls = new QHBoxLayout(leftSlot);
    ls->setContentsMargins(0, 0, 0, 0);
    _cancel = textButton(i18n::currentTexts().cancel(), Qt::white, 400, leftSlot);
    _cancel->setObjectName(QStringLiteral("cropCancel"));
    ls->addWidget(_cancel);
    _title = new QLabel(title, bar);
    _title->setObjectName(QStringLiteral("cropTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(theme::appFont(17, QFont::DemiBold));
    _title->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    auto *rightSlot = new QWidget(bar);
    // The fixed slot width keeps the title in place when the Save button gives way to the ring.
    rightSlot->setFixedWidth(80);
    auto *rs = new QHBoxLayout(rightSlot);
    rs->setContentsMargins(0, 0, 0, 0);
    rs->addStretch(1);
    _save = textButton(i18n::currentTexts().save(), QColor::fromRgba(0xFF1E9AFE), 600, rightSlot);
    _save->setObjectName(QStringLiteral("cropSave"));
    _saveRing = new ProgressRing(20, Qt::white, 2, rightSlot);
    _saveRing->hide();
    rs->addWidget(_save);
    rs->addWidget(_saveRing, 0, Qt::AlignVCenter);
    rs->addSpacing(12);
    row->addWidget(leftSlot);
    row->addWidget(_title, 1);
    row->addWidget(rightSlot);
    col->addWidget(bar);

    _loadingRing = new ProgressRing(32, Qt::white, 3, _content);
    _cropView = new AvatarCropView(_content);
    _cropView->hide();
    _hint = new QLabel(i18n::currentTexts().get(u"crop_avatar_hint"), _content);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setFont(theme::appFont(14));
    _hint->setStyleSheet(QStringLiteral("color:rgba(255,255,255,153);background:transparent;padding:20px;"));
    _hint->hide();
    col->addWidget(_loadingRing, 1, Qt::AlignCenter);
    col->addWidget(_cropView, 1);
    col->addWidget(_hint);

    connect(_cancel, &QPushButton::clicked, this, [this] { closeWith(std::nullopt); });
    connect(_save, &QPushButton::clicked, this, [this] { _onCrop(); });
    _loadImage();
}

AvatarCropDialog::~AvatarCropDialog() {
    // A dialog taken away with its window answers "no result".
    if (!_result.isCompleted()) _result.complete(std::nullopt);
}

QString AvatarCropDialog::title() const { return _title->text(); }

void AvatarCropDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void AvatarCropDialog::mousePressEvent(QMouseEvent *e) { e->accept(); } // nothing below reacts

// Swallows keys, Escape included, that would otherwise travel on to the parent widget.
void AvatarCropDialog::keyPressEvent(QKeyEvent *e) { e->accept(); }

void AvatarCropDialog::_loadImage() {
    QPointer<AvatarCropDialog> self(this);
    const QString path = _imagePath;
    QFuture<QImage> read = QtConcurrent::run([path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        return reader.read();
    });
    // The coroutine takes its values as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is gone once this method returns, while the coroutine
    // is still waiting.
    auto awaitIt = [](QFuture<QImage> f, QPointer<AvatarCropDialog> dialog) -> QCoro::Task<void> {
        const QImage image = co_await f;
        if (!dialog || image.isNull()) co_return; // unreadable: the spinner stays; "取消" still closes
        dialog->_loadingRing->hide();
        dialog->_cropView->setImage(image);
        dialog->_cropView->show();
        dialog->_hint->show();
    };
    awaitIt(read, self);
}

void AvatarCropDialog::setCropping(bool cropping) {
    _cropping = cropping;
    _save->setVisible(!cropping);
    _save->setEnabled(!cropping);
    _saveRing->setVisible(cropping);
}

void AvatarCropDialog::_onCrop() {
    if (_cropping || _closed || !isLoaded()) return;
    setCropping(true);
    QPointer<AvatarCropDialog> self(this);
    // Both are fixed at the moment of the click, so panning during the write does not change the
    // result. Copying a QImage shares its pixels, so this costs little.
    const QImage image = _cropView->image();
    const QRect rect = _cropView->cropRect();
    const QString path = reserveAppTemporaryFile(QStringLiteral("cropped_avatar_"), QStringLiteral(".jpg"));
    auto run = [](QPointer<AvatarCropDialog> dialog, QImage image, QRect rect, QString path) -> QCoro::Task<void> {
        CropOutcome outcome;
        // An empty path means no temporary file could be reserved; it takes the same failure route
        // as a failed write, which brings Save back for another try.
        if (path.isEmpty()) {
            outcome.error = i18n::currentTexts().get(u"cannot_create_temp_file");
        } else {
            QFuture<CropOutcome> work = QtConcurrent::run([image, rect, path] { return cropAndWrite(image, rect, path); });
            outcome = co_await work;
        }
        if (!dialog) {
            if (!path.isEmpty()) QFile::remove(path); // nobody takes it any more
            co_return;
        }
        if (outcome.path.isEmpty()) {
            if (!path.isEmpty()) QFile::remove(path);
            dialog->setCropping(false);
            ui::MessageBar::show(dialog, i18n::currentTexts().get(u"crop_failed_prefix") + outcome.error);
            co_return;
        }
        dialog->closeWith(outcome.path);
    };
    run(self, image, rect, path);
}

// Positions are in heights of the dialog: 0 is in place, 1 is just below the bottom edge. At
// height 900, a _slideY of 0.25 puts the content 225 px down.
void AvatarCropDialog::slideTo(double from, double to, std::function<void()> done) {
    ui::Animator &a = _slide->animator;
    a.setDuration(kSlideMs);
    a.setCurves(ui::curves::easeOutCubic, ui::curves::easeInCubic);
    a.onTick([this, from, to] {
        _slideY = from + (to - from) * _slide->animator.curved();
        _content->move(0, int(std::lround(_slideY * height())));
    });
    a.onFinished([done](bool) {
        if (done) done();
    });
    a.forward(0.0);
}

void AvatarCropDialog::closeWith(std::optional<QString> path) {
    if (_closed) return;
    _closed = true;
    // The caller gets its answer before the page has slid out, and _closed keeps a second click
    // from completing the result again.
    _result.complete(path);
    QPointer<AvatarCropDialog> self(this);
    slideTo(0.0, 1.0, [self] {
        // The callback is run by the animator, which the dialog owns, so the deletion waits for
        // the event loop instead of destroying the animator in mid-call.
        if (self) self->deleteLater();
    });
}

void AvatarCropDialog::resizeEvent(QResizeEvent *) {
    // Uses the current _slideY, so a resize during a slide keeps the content at the same fraction
    // of the new height.
    _content->setGeometry(0, int(std::lround(_slideY * height())), width(), height());
}

void AvatarCropDialog::enter() {
    _slideY = 1.0;
    _content->setGeometry(0, height(), width(), height());
    slideTo(1.0, 0.0, {});
}

SharedFuture<std::optional<QString>> showAvatarCropDialog(QWidget *context, const QString &imagePath,
                                                          const QString &title) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    // With no host the answer is an already completed "no result", so callers handle it just like
    // a cancel.
    if (!host) {
        Completer<std::optional<QString>> none;
        none.complete(std::nullopt);
        return none.future();
    }
    auto *dialog = new AvatarCropDialog(imagePath, title);
    host->insert(dialog);
    dialog->setFocus();
    dialog->enter(); // slides up from one full height below its place
    return dialog->result();
}

} // namespace lirune
