/*
 * Shows a bottom sheet for typing an amount and answers with the text when it is confirmed. A key
 * press travels from the keypad's onKey callback to onKeyPressed, which has AmountText::applyKey
 * work out the new text and then asks the display to repaint. The display keeps no copy: it reads
 * the sheet's text and accent each time it paints. Both buttons close the route, but only confirm
 * passes the text along.
 */
#include "features/wallet/widgets/amount_keypad_sheet.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "features/wallet/utils/amount_text.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "shared/widgets/haptic_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirune {

// "¥", the working text (or a grey "0.00" while it is empty) and the caret,
// centred as one line.
class AmountKeypadSheet::Display final : public QWidget {
public:
    // The sheet is both the parent and the source of the text, so the pointer stays valid for as
    // long as the display can paint.
    Display(const AmountKeypadSheet *sheet, QWidget *parent) : QWidget(parent), _sheet(sheet) {
        setObjectName(QStringLiteral("amountDisplay"));
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = theme::AppTheme::isDark();
        const QString &text = _sheet->text();
        const QFont signFont = theme::appFont(28, QFont::Bold);
        const QFont amountFont = theme::appFont(40, QFont::Bold);
        // The placeholder is only drawn; the working text stays empty, and confirming then answers
        // an empty string.
        const QString shown = text.isEmpty() ? QStringLiteral("0.00") : text;
        const int signW = QFontMetrics(signFont).horizontalAdvance(QStringLiteral("¥"));
        const int amountW = QFontMetrics(amountFont).horizontalAdvance(shown);
        const int caretW = 2, gap = 4;
        // The parts are measured first so that the line can be centred as a whole: a sign of 20
        // and an amount of 80 give 20 + 4 + 80 + 4 + 2 = 110, and in a width of 360 drawing starts
        // at x = 125.
        const int total = signW + gap + amountW + gap + caretW;
        int x = (width() - total) / 2;
        // drawText takes the baseline, not the top: in the fixed height of 64 an ascent of 40 puts
        // it at 32 + 20 - 4 = 48. The sign uses the same baseline, so the two font sizes stand on
        // one line.
        const int base = height() / 2 + QFontMetrics(amountFont).ascent() / 2 - 4;
        p.setFont(signFont);
        p.setPen(_sheet->_accent);
        p.drawText(x, base, QStringLiteral("¥"));
        x += signW + gap;
        p.setFont(amountFont);
        p.setPen(text.isEmpty() ? QColor::fromRgba(theme::kGrey) : (dark ? QColor(Qt::white) : QColor(Qt::black)));
        p.drawText(x, base, shown);
        x += amountW + gap;
        // The caret has a fixed height, from 12 to 52 in the 64 high widget, and does not depend
        // on the font.
        p.fillRect(QRect(x, height() / 2 - 20, caretW, 40), _sheet->_accent);
    }

private:
    const AmountKeypadSheet *_sheet;
};

namespace {

QPushButton *amountSheetTextButton(const QString &text, const QColor &color, const QString &name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(theme::appFont(16, QFont::Medium));
    // QColor::name() gives #RRGGBB, so any transparency in the colour is dropped.
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;padding:8px 16px;}")
                         .arg(color.name()));
    return b;
}

} // namespace

AmountKeypadSheet::AmountKeypadSheet(QString title, QColor accent, QString text, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _accent(accent) {
    setObjectName(QStringLiteral("amountKeypadSheet"));
    const bool dark = theme::AppTheme::isDark();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(0);

    auto *handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(36, 4);
    // Presses on the handle pass through to the sheet below it instead of stopping at this small
    // widget.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(dark ? "#48484A" : "#D1D1D6"));
    col->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 8, 4, 0);
    _cancel = amountSheetTextButton(i18n::currentTexts().cancel(), QColor::fromRgba(theme::kGrey), QStringLiteral("cancel"),
                                    this);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    // Without this QLabel guesses the format, and a title that looks like markup would be rendered
    // as such.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(theme::appFont(17, QFont::DemiBold));
    titleLabel->setStyleSheet(dark ? QStringLiteral("color:#FFFFFF;") : QStringLiteral("color:#000000;"));
    _confirm = amountSheetTextButton(i18n::currentTexts().get(u"confirm"), accent, QStringLiteral("confirm"), this);
    header->addWidget(_cancel);
    // The stretch gives the title all the spare width, which pushes the two buttons to the edges.
    header->addWidget(titleLabel, 1);
    header->addWidget(_confirm);
    col->addLayout(header);

    col->addSpacing(12);
    _display = new Display(this, this);
    col->addWidget(_display);
    col->addSpacing(12);

    _keypad = new PayKeypad(PayKeypad::Layout::decimal, this);
    _keypad->onKey = [this](const QString &key) { onKeyPressed(key); };
    col->addWidget(_keypad);

    connect(_cancel, &QAbstractButton::clicked, this, [this] { ui::ModalRoute::closeFrom(this); });
    connect(_confirm, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::light();
        // The text is read at the moment of the click, so it includes the last key; it may also be
        // unfinished, such as "12.".
        ui::ModalRoute::closeFrom(this, _text);
    });
}

void AmountKeypadSheet::onKeyPressed(const QString &key) {
    HapticFeedback::light();
    _text = AmountText::applyKey(_text, key);
    // Only schedules a repaint, and does so even when applyKey refused the key and left the text
    // unchanged.
    _display->update();
}

SharedFuture<QVariant> AmountKeypadSheet::open(QWidget *context, const QString &title, QColor accent,
                                               const QString &text) {
    return ui::showBottomSheet(context, new AmountKeypadSheet(title, accent, text));
}

} // namespace lirune
