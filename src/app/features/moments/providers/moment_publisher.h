#pragma once

#include "features/moments/providers/moment.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

class MomentNotifier;
class UploadService;

// What the publish page hands over: a copy taken when publishing starts, so
// changes made on the page during the uploads never mix into the moment.
struct MomentDraft {
    QString text;
    QStringList images;                      // local files, in the order chosen
    std::optional<QString> video;            // local file
    std::optional<QByteArray> videoThumbnail; // JPEG bytes
    QStringList selectedTopics;
    MomentVisibility visibility = MomentVisibility::public_;
};

// The three uploads a publish makes; each answers a URL or none, and may
// throw (a failure outside the upload service).
struct MomentMediaUploads {
    std::function<QCoro::Task<std::optional<QString>>(QString)> image;
    std::function<QCoro::Task<std::optional<QString>>(QByteArray)> imageData;
    std::function<QCoro::Task<std::optional<QString>>(QString)> video;

    static MomentMediaUploads of(std::shared_ptr<UploadService> service);
};

// Uploads a draft's media one file at a time, then posts the moment through
// the feed's notifier.
class MomentPublisher {
public:
    enum class Outcome {
        published,
        publishFailed, // the server refused the moment: "发布失败，请重试"
        uploadFailed,  // an upload went wrong so that nothing was posted: "上传失败，请重试"
        abandoned,     // the page went away during the uploads: nothing posted, nothing shown
    };

    // `page` is the publishing page: when it is gone before an upload the
    // publish ends silently; once the post is under way it goes on without
    // it. `onStatus` gets the text of the upload strip (none: strip gone).
    static QCoro::Task<Outcome> publish(MomentDraft draft, MomentMediaUploads uploads,
                                        std::shared_ptr<MomentNotifier> notifier, QPointer<QObject> page,
                                        std::function<void(std::optional<QString>)> onStatus);

    // The topics written in the text: each "#" followed by the characters up
    // to the next white space, in order of appearance.
    static QStringList topicsInText(const QString &text);
};

} // namespace lirune
