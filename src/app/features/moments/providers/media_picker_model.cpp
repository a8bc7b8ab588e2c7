/*
 * Holds the photo picker's state and turns the selection into local files. Loading lists the
 * albums, takes the first and fetches its assets, then signals the change so that views can read
 * the getters again. The selection is kept twice, as a set of ids for lookup and as a list for
 * order, and both must change together. Coroutines that write members after a wait take a lifetime
 * guard beforehand and test it first. Confirming uses the library's own file where there is one
 * and otherwise writes a temporary copy, which removeCopy can delete later.
 */
#include "features/moments/providers/media_picker_model.h"

#include "core/i18n/counted_text.h"
#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "core/utils/app_temp_dir.h"
#include "features/moments/providers/photo_library_folders.h"
#include "shared/widgets/haptic_feedback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <stdexcept>

namespace lirune {

namespace {

// A single file name from an asset id (which may hold path separators).
QString pickerCopyBaseName(const QString &assetId) {
    // Drops the folders and the last extension, then replaces unusual characters: "album/a
    // b.c.jpg" becomes "a b.c" and then "a_b.c". Leading dots go too, since they would make the
    // file hidden on Unix.
    QString base = QFileInfo(assetId).completeBaseName();
    for (QChar &c : base)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')))
            c = QLatin1Char('_');
    while (base.startsWith(QLatin1Char('.'))) base.remove(0, 1);
    return base.isEmpty() ? QStringLiteral("asset") : base.left(100);
}

// The extension that matches the asset: its own, else the one its bytes
// tell, else the kind's usual one. A video never becomes ".jpg".
QString pickerCopySuffix(const MediaPickerModel::Asset &asset, const QByteArray &bytes) {
    const bool video = asset.type == platform::PhotoLibrary::AssetType::video;
    const QMimeDatabase mimes;
    const QString own = QFileInfo(asset.id).suffix().toLower();
    if (!own.isEmpty()) {
        // MatchExtension looks at the name alone, so the made-up file "x." plus suffix need not
        // exist. The suffix is kept only if its type fits the asset's kind: "mp4" on an image is
        // passed over and the bytes are examined instead.
        const QString mime = mimes.mimeTypeForFile(QStringLiteral("x.") + own, QMimeDatabase::MatchExtension).name();
        if (mime.startsWith(video ? QLatin1String("video/") : QLatin1String("image/"))) return own;
    }
    const QMimeType sniffed = mimes.mimeTypeForData(bytes);
    if (sniffed.name().startsWith(video ? QLatin1String("video/") : QLatin1String("image/")) &&
        !sniffed.preferredSuffix().isEmpty())
        return sniffed.preferredSuffix();
    return video ? QStringLiteral("mp4") : QStringLiteral("jpg");
}

} // namespace

// The library is held as a plain pointer and not owned, so it must outlive the model. Nothing is
// loaded here; isLoading stays true until loadAlbums finishes.
MediaPickerModel::MediaPickerModel(platform::PhotoLibrary *library, int maxCount, bool allowVideo, bool videoOnly,
                                   QObject *parent)
    : QObject(parent), _library(library), _maxCount(maxCount), _allowVideo(allowVideo), _videoOnly(videoOnly) {}

platform::PhotoLibrary::Kind MediaPickerModel::kind() const {
    using K = platform::PhotoLibrary::Kind;
    // videoOnly wins, even when allowVideo is false.
    if (_videoOnly) return K::videos;
    return _allowVideo ? K::both : K::images;
}

int MediaPickerModel::selectedIndex(const QString &assetId) const {
    for (int i = 0; i < _selectedAssets.size(); ++i)
        if (_selectedAssets.at(i).id == assetId) return i;
    return -1;
}

QCoro::Task<void> MediaPickerModel::loadAlbums() {
    auto alive = _lifetime.guard();
    QList<Album> albums;
    if (_library) {
        // Handed over before every listing, so that a folder added since the last load is included
        // by reload.
        _library->setAddedFolders(photo_library_folders::added());
        albums = co_await _library->albums(kind());
    }
    if (!alive) co_return;
    if (!albums.isEmpty()) {
        _currentAlbum = albums.first();
        co_await _loadAssets();
        if (!alive) co_return;
    }
    // Set only after the assets have arrived, so one signal announces albums, assets and the end
    // of loading together. A null library also gets here, with an empty list.
    _albums = albums;
    _isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<void> MediaPickerModel::reload() {
    _isLoading = true;
    _currentAlbum.reset();
    _assets.clear();
    // Counts are dropped because an added folder may change them; thumbnails are keyed by asset id
    // and stay cached.
    _albumCounts.clear();
    Q_EMIT changed();
    co_await loadAlbums();
}

QCoro::Task<void> MediaPickerModel::_loadAssets() {
    if (!_currentAlbum || !_library) co_return;
    auto alive = _lifetime.guard();
    const QString id = _currentAlbum->id;
    const int count = co_await _library->assetCount(id, kind());
    if (!alive) co_return;
    // Only the first kMaxAssets are requested: an album of 5000 gives 2000, one of 120 gives all
    // 120.
    QList<Asset> assets = co_await _library->assets(id, kind(), 0, std::min(kMaxAssets, count));
    if (!alive) co_return;
    _assets = std::move(assets);
}

QCoro::Task<void> MediaPickerModel::selectAlbum(Album album) {
    if (_currentAlbum && _currentAlbum->id == album.id) co_return;
    auto alive = _lifetime.guard();
    // The new album is announced before its assets load; until then the list still holds the
    // previous ones.
    _currentAlbum = album;
    _isLoading = true;
    Q_EMIT changed();
    co_await _loadAssets();
    if (!alive) co_return;
    _isLoading = false;
    Q_EMIT changed();
}

bool MediaPickerModel::toggleSelect(const Asset &asset) {
    if (_selectedIds.contains(asset.id)) {
        _selectedIds.remove(asset.id);
        // The index is valid because set and list hold the same ids. Later entries move up:
        // removing B from A, B, C leaves C at index 1.
        _selectedAssets.removeAt(selectedIndex(asset.id));
    } else if (_selectedAssets.size() < _maxCount) {
        _selectedIds.insert(asset.id);
        _selectedAssets.append(asset);
    } else {
        // Reached only for an unselected asset when the selection is full; deselecting is tested
        // first and works at the limit too.
        return false;
    }
    Q_EMIT changed();
    return true;
}

QString MediaPickerModel::limitText() const {
    return i18n::countedText(i18n::currentTexts(), u"media_picker_limit", _maxCount);
}

QCoro::Task<std::optional<QByteArray>> MediaPickerModel::cachedThumbnail(QString assetId) {
    if (auto it = _thumbnailCache.constFind(assetId); it != _thumbnailCache.constEnd()) co_return *it;
    if (!_library) co_return std::nullopt;
    auto alive = _lifetime.guard();
    const std::optional<QByteArray> bytes =
        co_await _library->thumbnail(assetId, kThumbnailSize, kThumbnailSize, kThumbnailQuality);
    // Only successful thumbnails are stored, so a failed one is requested again next time. The
    // bytes are returned even if the model is gone.
    if (alive && bytes) _thumbnailCache.insert(assetId, *bytes);
    co_return bytes;
}

QCoro::Task<int> MediaPickerModel::albumCount(QString albumId) {
    if (auto it = _albumCounts.constFind(albumId); it != _albumCounts.constEnd()) co_return *it;
    if (!_library) co_return 0;
    auto alive = _lifetime.guard();
    const int count = co_await _library->assetCount(albumId, kind());
    if (alive) _albumCounts.insert(albumId, count);
    co_return count;
}

// Relies on confirm having checked _library. The asset reference stays valid across the waits
// because confirm's frame holds the list it comes from.
QCoro::Task<std::optional<QString>> MediaPickerModel::_fileFor(const Asset &asset) {
    if (const std::optional<QString> file = co_await _library->file(asset.id); file && QFileInfo(*file).isFile()) {
        LOG_LINE("MediaPicker", QStringLiteral("File path: ") + *file);
        co_return *file;
    }
    LOG_LINE("MediaPicker",
             QStringLiteral("Warning: Could not get file for asset %1, trying originBytes...").arg(asset.id));
    const std::optional<QByteArray> bytes = co_await _library->originBytes(asset.id);
    if (!bytes) co_return std::nullopt;
    const QString root = appTemporaryDirectory();
    if (root.isEmpty()) throw std::runtime_error("no temporary folder");
    // Each copy gets a folder of its own, so two assets with the same base name cannot collide.
    // removeCopy recognises the "media_" prefix, so the two must stay in step.
    QTemporaryDir dir(QDir(root).filePath(QStringLiteral("media_XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
    // The copy must outlive this local object, whose destructor would otherwise delete the folder.
    // From here on, failures have to clean up by hand.
    dir.setAutoRemove(false);
    const QString path =
        dir.filePath(pickerCopyBaseName(asset.id) + QLatin1Char('.') + pickerCopySuffix(asset, *bytes));
    QFile out(path);
    // A short write counts as failure too; the partial file goes first, since rmdir removes only
    // an empty folder.
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size()) {
        out.remove();
        QDir().rmdir(dir.path());
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    out.close();
    LOG_LINE("MediaPicker", QStringLiteral("Saved to temp file: ") + path);
    co_return path;
}

QCoro::Task<std::optional<QList<SelectedMedia>>> MediaPickerModel::confirm() {
    if (_selectedAssets.isEmpty() || _isProcessing || !_library) co_return std::nullopt;
    auto alive = _lifetime.guard();
    _isProcessing = true;
    Q_EMIT changed();
    HapticFeedback::medium();
    // A snapshot, so toggling during the waits changes neither the files nor their order.
    const QList<Asset> chosen = _selectedAssets;
    QList<SelectedMedia> out;
    for (const Asset &asset : chosen) {
        std::optional<QString> path;
        QString error;
        try {
            // One failed asset does not stop the rest: if the second of three fails, the other two
            // are returned in order. If all fail, the result is an empty list, not nullopt.
            path = co_await _fileFor(asset);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty()) {
            LOG_LINE("MediaPicker", QStringLiteral("Error processing asset %1: %2").arg(asset.id, error));
            continue;
        }
        if (!path) {
            LOG_LINE("MediaPicker", QStringLiteral("Error: Failed to get file for asset ") + asset.id);
            continue;
        }
        out.append(SelectedMedia{*path, asset.type == platform::PhotoLibrary::AssetType::video});
    }
    LOG_LINE("MediaPicker", QStringLiteral("Confirm completed: %1 files selected").arg(out.size()));
    // With the model gone the result is not delivered, so the copies are removed. removeCopy is
    // static and needs no living model.
    if (!alive) {
        for (const SelectedMedia &m : out) removeCopy(m.path);
        co_return std::nullopt;
    }
    co_return out;
}

// 75 gives "1:15", 5 gives "0:05" and 3725 gives "62:05", as there is no hours part; negative
// lengths give "0:00".
QString MediaPickerModel::durationText(int seconds) {
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void MediaPickerModel::removeCopy(const QString &path) {
    if (path.isEmpty() || !isInAppTemporaryDirectory(path)) return;
    const QFileInfo info(path);
    // Being in the temporary folder is not enough: the direct parent must also carry the picker's
    // prefix, so other temporary files are kept.
    if (!info.dir().dirName().startsWith(QLatin1String("media_"))) return;
    QFile::remove(path);
    QDir().rmdir(info.absolutePath()); // only when empty
}

} // namespace lirune
