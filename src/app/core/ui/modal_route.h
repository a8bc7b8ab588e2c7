#pragma once

#include "core/async/shared_future.h"
#include "core/i18n/live_text.h"

#include <QColor>
#include <QVariant>
#include <QWidget>

namespace lirune::ui {

struct ModalOptions {
    bool barrierDismissible = true;            // a click beside the content or Escape closes with no value
    QColor barrierColor = QColor(0, 0, 0, 0x8A);
    int maxWidth = 640;                        // bottom sheets: widest sheet on a wide window
    QPoint position;                           // pop-ups: the content's top left in the window
    bool enableDrag = true;                    // bottom sheets: dragging the sheet down past half its height closes it
    bool transparentSheet = false;             // bottom sheets: the content paints its own background and corners
    // Bottom sheets: when both are set, dragging the sheet changes its height
    // between these parts of the window's height (it opens at the content's
    // size hint); only a drag down past the smallest height moves it down.
    double sheetMinFraction = 0;
    double sheetMaxFraction = 0;
    int scaleInMs = 0;                         // dialogs: when set, the card grows from nothing at its centre over
                                               // this time (and shrinks back the same way) instead of fading in
};

// A dialog or bottom sheet on the window's overlay layer, above every page.
// It answers through a future (co_await it, or then()): the value given to
// close(), or an invalid QVariant when dismissed. No nested event loop runs.
class ModalRoute final : public QWidget {
public:
    enum class Kind { dialog, bottomSheet, popup };

    // The modal that holds `content` (for a content widget closing itself).
    static ModalRoute *of(const QWidget *content);
    // Closes the modal that holds `content` with `result`.
    static void closeFrom(const QWidget *content, const QVariant &result = {});

    void close(const QVariant &result = {});
    SharedFuture<QVariant> result() const { return _result.future(); }
    QWidget *content() const { return _content; }
    bool resizableSheet() const;
    Kind kind() const { return _kind; }

    // Used by showDialog/showBottomSheet.
    ModalRoute(QWidget *content, Kind kind, ModalOptions options);
    ~ModalRoute() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void start();
    void dragTo(int y);
    void endDrag();
    QWidget *_content;
    Kind _kind;
    ModalOptions _options;
    Completer<QVariant> _result;
    struct Anim;
    std::unique_ptr<Anim> _anim;
    bool _closing = false;
    // A drag of the sheet: where it started (y) and how far down it is now.
    std::optional<int> _dragStartY;
    int _dragOffset = 0;
    // A resizable sheet: its height once dragged, and its height when the drag began.
    std::optional<int> _sheetHeight;
    int _dragStartHeight = 0;
    bool _dragMoved = false;
    friend SharedFuture<QVariant> showModal(QWidget *, QWidget *, Kind, ModalOptions);
};

// A centred card (dialog colours, radius 16) holding `content`.
SharedFuture<QVariant> showDialog(QWidget *context, QWidget *content, ModalOptions options = {});
// A sheet rising from the bottom (top corners radius 16) holding `content`.
SharedFuture<QVariant> showBottomSheet(QWidget *context, QWidget *content, ModalOptions options = {});
// `content` at options.position (its size hint), drawing its own face, over
// a transparent barrier: it fades in and grows from its top centre (150 ms,
// ease-out-back). Menus that open where the pointer was.
SharedFuture<QVariant> showPopup(QWidget *context, QWidget *content, ModalOptions options);

// The texts are said again in the new language when it changes while the
// dialog is open (those given as keys or made texts; fixed texts stay).
struct ConfirmSpec {
    i18n::LiveText title;
    i18n::LiveText message;
    i18n::LiveText confirmText; // empty: the language's own confirm text
    i18n::LiveText cancelText;  // empty: the language's own cancel text
    bool destructive = false; // the confirm button in the error colour
};
// A dialog with a cancel and a confirm button: true when confirmed, false when
// cancelled; dismissing it answers an invalid QVariant.
SharedFuture<QVariant> showConfirmDialog(QWidget *context, const ConfirmSpec &spec);

} // namespace lirune::ui
