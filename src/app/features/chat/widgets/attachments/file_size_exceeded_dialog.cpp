/*
 * Puts together the card shown for a file over its size limit. `build()` gets its wording from
 * `AttachmentKinds::sizeTexts`, stacks the painted mark, three labels and a button in a column,
 * and wires the button to close the route the card sits in. `show()` builds a fresh card and hands
 * it to the dialog layer.
 */
#include "features/chat/widgets/attachments/file_size_exceeded_dialog.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/attachment_kinds.h"
#include "features/chat/utils/chat_texts.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {
namespace {

// ARGB with a full alpha byte; the circle's lighter tint is made from it by lowering the alpha.
constexpr QRgb kSizeDialogOrange = 0xFFFF9500;

// A warning triangle in a tinted circle.
class SizeWarningMark final : public QWidget {
public:
    // The coordinates in `paintEvent()` are absolute and assume this 56 px square, so a new size
    // means new coordinates.
    explicit SizeWarningMark(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor orange = QColor::fromRgba(kSizeDialogOrange);
        QColor tint = orange;
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(rect());
        QPainterPath tri;
        tri.moveTo(28, 15);
        tri.lineTo(41, 39);
        tri.lineTo(15, 39);
        tri.closeSubpath();
        p.setPen(QPen(orange, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tri);
        p.drawLine(QPointF(28, 23), QPointF(28, 31));
        p.setBrush(orange);
        // Without a pen the dot keeps its 1.5 radius. It starts at y 33.5, just clear of the
        // stroke's round cap, which ends near 32.2.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(28, 35), 1.5, 1.5);
    }
};

QLabel *sizeDialogLabel(const QString &text, const QString &name, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // QLabel would otherwise guess the format and could read markup in the text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    return label;
}

} // namespace

// The card is returned without a parent, while everything in it is parented to `box` and goes with
// it. The fixed width leaves 320 − 2 × 24 = 272 px for the labels, which wrap and grow in height.
QWidget *FileSizeExceededDialog::build(qint64 sizeBytes, qint64 limitBytes, const QString &kind) {
    const AttachmentKinds::SizeTexts texts = AttachmentKinds::sizeTexts(sizeBytes, limitBytes, kind);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fileSizeExceededDialog"));
    box->setFixedWidth(320);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(10);
    col->addWidget(new SizeWarningMark(box), 0, Qt::AlignHCenter);
    col->addWidget(sizeDialogLabel(texts.title, QStringLiteral("sizeDialogTitle"), theme::appFont(17, QFont::DemiBold), box));
    col->addWidget(sizeDialogLabel(texts.line, QStringLiteral("sizeDialogLine"), theme::appFont(14), box));
    QLabel *hint = sizeDialogLabel(texts.hint, QStringLiteral("sizeDialogHint"), theme::appFont(13), box);
    hint->setStyleSheet(QStringLiteral("color:#8A8A8A;"));
    col->addWidget(hint);
    col->addSpacing(6);
    auto *ok = new QPushButton(chat_texts::text(u"got_it"), box);
    ok->setObjectName(QStringLiteral("sizeDialogOk"));
    ok->setFixedHeight(42);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFont(theme::appFont(15, QFont::DemiBold));
    ok->setStyleSheet(QStringLiteral("QPushButton{background:#1E9AFE;color:white;border:none;border-radius:10px;}"));
    col->addWidget(ok);
    // With `box` as the context object the connection ends when the card is destroyed.
    QObject::connect(ok, &QPushButton::clicked, box, [box] { ui::ModalRoute::closeFrom(box); });
    return box;
}

void FileSizeExceededDialog::show(QWidget *context, qint64 sizeBytes, qint64 limitBytes, const QString &kind) {
    (void)ui::showDialog(context, build(sizeBytes, limitBytes, kind));
}

} // namespace lirune
