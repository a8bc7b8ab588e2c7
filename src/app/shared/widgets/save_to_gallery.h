#pragma once

#include <QWidget>

class QNetworkAccessManager;

namespace lirune {

// Saving what a full-screen viewer shows (a picture, a video) to the gallery.

// The one entry of the viewers' "more" sheet: a dark card with "保存到相册".
// Tapped, it closes its sheet with "save".
class SaveToGalleryEntry final : public QWidget {
public:
    SaveToGalleryEntry();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// The client the viewers download a file to save with: one for the whole
// run, so that no download loses its client while it runs.
QNetworkAccessManager *saveToGalleryDownloads();

} // namespace lirune
