#pragma once

#include "core/async/lifetime.h"
#include "core/platform/photo_library.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <optional>

namespace lirune {

// One chosen file of the photo-library picker.
struct SelectedMedia {
    QString path;
    bool isVideo = false;
};

// The state of the photo-library picker: albums of the listed kind, the
// assets of the current album, the selection in its order, the thumbnail
// cache, and the confirmation that turns the selection into files.
class MediaPickerModel : public QObject {
    Q_OBJECT
public:
    using Album = platform::PhotoLibrary::Album;
    using Asset = platform::PhotoLibrary::Asset;
    static constexpr int kMaxAssets = 2000;
    static constexpr int kThumbnailSize = 300;
    static constexpr int kThumbnailQuality = 85;

    // `library` may be null (no photo library): nothing is listed.
    MediaPickerModel(platform::PhotoLibrary *library, int maxCount, bool allowVideo, bool videoOnly,
                     QObject *parent = nullptr);

    int maxCount() const { return _maxCount; }
    bool videoOnly() const { return _videoOnly; }
    platform::PhotoLibrary::Kind kind() const;

    const QList<Album> &albums() const { return _albums; }
    const std::optional<Album> &currentAlbum() const { return _currentAlbum; }
    const QList<Asset> &assets() const { return _assets; }
    const QList<Asset> &selectedAssets() const { return _selectedAssets; }
    bool isSelected(const QString &assetId) const { return _selectedIds.contains(assetId); }
    // Position in the selection from 0, or -1.
    int selectedIndex(const QString &assetId) const;
    bool isLoading() const { return _isLoading; }
    bool isProcessing() const { return _isProcessing; }

    // The albums (of the library's folders and those the user added), then
    // the first album's assets.
    QCoro::Task<void> loadAlbums();
    // Loads the albums again from the first, after the user added a folder;
    // the selection stays.
    QCoro::Task<void> reload();
    // Shows the album's assets; the selection stays.
    QCoro::Task<void> selectAlbum(Album album);
    // False when the selection is full (nothing changed): the caller shows
    // the limit text.
    bool toggleSelect(const Asset &asset);
    QString limitText() const;
    // The grid thumbnail: cached per asset id for the model's lifetime.
    QCoro::Task<std::optional<QByteArray>> cachedThumbnail(QString assetId);
    // The asset count of an album, asked once.
    QCoro::Task<int> albumCount(QString albumId);
    // The selection as local files, in selection order; none while nothing
    // is selected or a confirmation runs.
    QCoro::Task<std::optional<QList<SelectedMedia>>> confirm();

    // A video's length as minutes, a colon and two-digit seconds ("1:15").
    static QString durationText(int seconds);
    // Copies the picker wrote land in the app's temporary folder, in a
    // folder of their own starting "media_"; this removes such a copy and its
    // folder. Any other path is left alone.
    static void removeCopy(const QString &path);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> _loadAssets();
    QCoro::Task<std::optional<QString>> _fileFor(const Asset &asset);

    platform::PhotoLibrary *_library;
    int _maxCount;
    bool _allowVideo;
    bool _videoOnly;
    QList<Album> _albums;
    std::optional<Album> _currentAlbum;
    QList<Asset> _assets;
    QSet<QString> _selectedIds;
    QList<Asset> _selectedAssets;
    bool _isLoading = true;
    bool _isProcessing = false;
    QHash<QString, QByteArray> _thumbnailCache;
    QHash<QString, int> _albumCounts;
    Lifetime _lifetime;
};

} // namespace lirune
