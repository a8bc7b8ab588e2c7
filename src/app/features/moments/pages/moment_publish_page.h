#pragma once

#include "core/async/lifetime.h"
#include "core/utils/temp_file_lease.h"
#include "core/utils/app_temporary_file.h"
#include "features/moments/providers/moment.h"
#include "features/moments/providers/moment_publisher.h"

#include <QHash>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lirune {

class AvatarWidget;
class IconButton;
class PanelEmojiPicker;
class ProgressRing;
class PublishMediaPreview;
class ComposerToolButton;

// The composer of a new moment: text, up to nine images or one video,
// topics and a visibility. Publishing uploads the media one file at a time,
// then posts through the feed's notifier; on success the page closes and
// "发布成功" shows above the pages. Copies the photo-library picker made for
// this page are deleted when the page goes.
class MomentPublishPage final : public QWidget {
public:
    static constexpr int kMaxImages = 9;
    // Photos taken with the camera are scaled down to fit this square.
    static constexpr int kPhotoMaxSide = 1920;
    static constexpr int kEmojiPanelHeight = 260;

    MomentPublishPage(bool isDark, bool isDesktop, QWidget *parent = nullptr);
    ~MomentPublishPage() override;

    bool canPublish() const;
    bool hasMedia() const { return !_images.isEmpty() || _video.has_value(); }
    bool isPublishing() const { return _isPublishing; }
    bool isUploading() const { return _isUploading; }
    std::optional<QString> uploadStatus() const { return _uploadStatus; }
    const QStringList &images() const { return _images; }
    const std::optional<QString> &video() const { return _video; }
    const QStringList &selectedTopics() const { return _selectedTopics; }
    MomentVisibility visibility() const { return _visibility; }
    QPlainTextEdit *textField() const { return _text; }

    // What the page does with a picker's answer (the paths, in order).
    void addImages(const QStringList &paths);
    void setVideo(const QString &path);
    void removeImage(int index);
    void removeVideo();
    void setVisibility(MomentVisibility v);
    void addTopic(const QString &topic);
    void removeTopic(const QString &topic);
    // Replaces the selection (or appends at the end) and puts the caret after it.
    void insertText(const QString &text);

    void pickImages();
    void pickVideo();
    void takePhoto();
    void publish();
    void closePage();

    // Uploads used by publish (tests swap them).
    void setUploads(MomentMediaUploads uploads) { _uploads = std::move(uploads); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _build();
    void _render();
    // The fixed texts again in the current language (after a language change).
    void _retranslate();
    void _showMediaTypeTip();
    void _toggleEmoji();
    QCoro::Task<void> _runPickImages();
    QCoro::Task<void> _runPickVideo();
    QCoro::Task<void> _runTakePhoto();
    QCoro::Task<void> _runPublish();
    QCoro::Task<void> _runVisibility();
    QCoro::Task<void> _runTopics();
    QCoro::Task<void> _generateVideoThumbnail(QString path);
    void _rememberCopies(const QStringList &paths);

    bool _isDark;
    bool _isDesktop;
    MomentVisibility _visibility = MomentVisibility::public_;
    QStringList _selectedTopics;
    QStringList _images;
    std::optional<QString> _video;
    std::optional<QByteArray> _videoThumbnail;
    QHash<QString, QString> _livePhotoVideos; // never filled: live photos are not recognised
    bool _isPublishing = false;
    bool _isUploading = false;
    std::optional<QString> _uploadStatus;
    bool _showEmojiPicker = false;
    QStringList _pickerCopies;
    std::vector<TempFileLease> _copyLeases; // the copies stay while the page is open
    std::vector<AppTemporaryFile> _photos; // taken with the camera; they go with the page
    std::optional<MomentMediaUploads> _uploads;
    bool _focusedOnce = false;

    IconButton *_back = nullptr;
    QLabel *_title = nullptr;
    QPushButton *_publish = nullptr;
    ProgressRing *_publishRing = nullptr;
    AvatarWidget *_avatar = nullptr;
    QLabel *_name = nullptr;
    QPushButton *_visibilityChip = nullptr;
    QScrollArea *_scroll = nullptr;
    QPlainTextEdit *_text = nullptr;
    PublishMediaPreview *_preview = nullptr;
    QWidget *_uploadStrip = nullptr;
    QLabel *_uploadText = nullptr;
    QWidget *_topics = nullptr;
    QList<ComposerToolButton *> _tools;
    QLabel *_mediaChip = nullptr;
    QLabel *_charChip = nullptr;
    PanelEmojiPicker *_emoji = nullptr;
    Lifetime _lifetime;
};

} // namespace lirune
