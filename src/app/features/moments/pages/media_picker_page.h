#pragma once

#include "features/moments/providers/media_picker_model.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace lirune {

class IconButton;
class MediaPickerGrid;
namespace ui {
class Animator;
}
class ProgressRing;

// The photo-library picker as a full-window page: albums in a sheet, the
// current album's assets in a painted four-column grid, a numbered
// selection up to the page's limit. Pops with a QVariant holding a
// QList<SelectedMedia> on "完成", with nothing from the close glyph. The
// "完成" button fades in with the first pick and out with the last.
class MediaPickerPage final : public QWidget {
public:
    static constexpr qint64 kDoneFadeMs = 200;

    MediaPickerPage(bool isDark, int maxCount, bool allowVideo, bool videoOnly, QWidget *parent = nullptr);
    ~MediaPickerPage() override;

    MediaPickerModel &model() { return *_model; }
    MediaPickerGrid *grid() const { return _grid; }
    // The sheet of albums; a chosen row switches the album.
    void showAlbumPicker();
    void confirm();
    // Asks the desktop's file dialog for a folder of photos, remembers it
    // and shows the library again with it.
    QCoro::Task<void> addFolder();

private:
    void _refresh();
    QCoro::Task<void> _runConfirm();
    QCoro::Task<void> _runAlbumSheet();

    bool _isDark;
    MediaPickerModel *_model;
    IconButton *_close;
    QPushButton *_album;
    QPushButton *_done;
    ProgressRing *_doneRing;
    QGraphicsOpacityEffect *_doneOpacity;
    std::unique_ptr<ui::Animator> _doneFade;
    bool _doneShown = false;
    QStackedLayout *_body;
    QWidget *_loading;
    QWidget *_emptyState;
    QLabel *_empty;
    MediaPickerGrid *_grid;
};

} // namespace lirune

Q_DECLARE_METATYPE(QList<lirune::SelectedMedia>)
