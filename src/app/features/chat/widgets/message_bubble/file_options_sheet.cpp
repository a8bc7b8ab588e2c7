/*
 * Shows a bottom sheet with two rows and carries out the one that was clicked. The content widget
 * paints both rows itself and works out the clicked one from the height of the click, so painting
 * and clicking share the same row measures. A click closes the sheet with a key, "share" or
 * "path", and the continuation in show() acts on that key after the sheet has given its result.
 */
#include "features/chat/widgets/message_bubble/file_options_sheet.h"

#include "core/platform/file_opener.h"
#include "core/platform/platform_registry.h"
#include "core/theme/app_fonts.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/media_icons.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace lirune {

namespace {

// Painting, hit testing and the fixed height all use these two, so the rows stay clickable where
// they are drawn.
constexpr int kFileOptionsRowHeight = 64;
constexpr int kFileOptionsHandleArea = 24;

// The two entries under a drag handle; a click closes the sheet with the entry's key.
class FileOptionsContent final : public QWidget {
public:
    explicit FileOptionsContent(QString path) : _path(std::move(path)) {
        setObjectName(QStringLiteral("fileOptionsSheet"));
        // 24 + 2 × 64 + 16 = 168 px; the last 16 px are a margin under the rows.
        setFixedHeight(kFileOptionsHandleArea + 2 * kFileOptionsRowHeight + 16);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Lightness runs from 0 to 255, so a window colour in the darker half gets white text and
        // icons.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        const QColor text = dark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x99, 0x99, 0x99, 0x80));
        p.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 4), 2, 2);
        for (int i = 0; i < 2; ++i) {
            const QRectF row(0, kFileOptionsHandleArea + i * kFileOptionsRowHeight, width(), kFileOptionsRowHeight);
            MediaIcons::paint(p, i == 0 ? MediaIcon::share : MediaIcon::folderOpen,
                              QRectF(20, row.center().y() - 12, 24, 24), text);
            p.setPen(text);
            p.setFont(theme::appFont(16));
            const QString title = chat_texts::text(i == 0 ? u"chat_share_file" : u"chat_file_location");
            if (i == 0) {
                p.drawText(row.adjusted(64, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
                // The first row has just a centred title; the path below belongs to the second.
                continue;
            }
            p.drawText(QRectF(64, row.top() + 10, width() - 80, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
            const QFont small = theme::appFont(12);
            p.setFont(small);
            p.setPen(QColor(0x99, 0x99, 0x99));
            // The path may wrap at any character onto two lines. It is shortened in the middle,
            // keeping its start and file name, to two line widths less 20 px, as wrapping leaves
            // some room unused at a line's end: at 360 px wide that is 2 × 280 - 20 = 540 px.
            p.drawText(QRectF(64, row.top() + 32, width() - 80, 30), Qt::AlignLeft | Qt::TextWrapAnywhere,
                       QFontMetricsF(small).elidedText(_path, Qt::ElideMiddle, (width() - 80) * 2 - 20));
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        const double y = e->position().y() - kFileOptionsHandleArea;
        // Clicks on the handle area or the bottom margin leave the sheet open. A click at height
        // 100 gives y = 76, past the first 64 px, so it means "path".
        if (y < 0 || y >= 2 * kFileOptionsRowHeight) return;
        ui::ModalRoute::closeFrom(this, y < kFileOptionsRowHeight ? QStringLiteral("share") : QStringLiteral("path"));
    }

private:
    QString _path;
};

} // namespace

void FileOptionsSheet::show(QWidget *context, const QString &localPath) {
    SharedFuture<QVariant> chosen = ui::showBottomSheet(context, new FileOptionsContent(localPath));
    // The context widget may be destroyed while the sheet is open; the guard then turns null.
    QPointer<QWidget> guard(context);
    chosen.then([guard, localPath](const QVariant &v) {
        // A result that is neither key, such as an empty one, does nothing.
        const QString key = v.toString();
        if (key == QLatin1String("share")) {
            if (auto *opener = platform::registry().get<platform::FileOpener>()) opener->showInFolder(localPath);
        } else if (key == QLatin1String("path")) {
            // Copying needs no widget, so it happens even when the context is gone; only the
            // message is left out then.
            QGuiApplication::clipboard()->setText(localPath);
            if (guard) {
                ui::MessageBarOptions o;
                o.durationMs = 1000;
                ui::MessageBar::show(guard, chat_texts::text(u"chat_path_copied"), o);
            }
        }
    });
}

} // namespace lirune
