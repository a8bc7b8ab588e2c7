#pragma once

#include "features/chat/providers/message_item_type.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace lirune {

struct MessageItem;
struct MediaPictureSource;
class BubblePicture;

// The quote strip of a quoted message: an accent bar, the quoted sender's
// name, one line that says what the message is and, for pictures, videos,
// GIFs and stickers, a 32 px thumbnail. The composer shows it while the user
// replies; bubbles that quote show it over their content.
class ReplyPreview final : public QWidget {
public:
    static constexpr int kThumb = 32;

    struct Fields {
        QString senderName;
        MessageItemType type = MessageItemType::text;
        QString content;
        std::optional<QString> fileName;
        std::optional<QString> thumbnail;
        // The thumbnail is the signed-in user's own local copy of the message:
        // it is read from disk wherever it lies.
        bool thumbnailIsOwnFile = false;
        QColor accentColor;
        QColor textColor;
        bool filled = false;
        bool expand = false;
        QMargins margin;
    };

    explicit ReplyPreview(Fields fields, QWidget *parent = nullptr);
    ~ReplyPreview() override;

    // The composer's strip for a message: not filled, full width; `trailing`
    // (the close button) goes at the end of the row.
    static ReplyPreview *fromMessage(const MessageItem &message, const QColor &accentColor, const QColor &textColor,
                                     QWidget *trailing = nullptr, QWidget *parent = nullptr);
    // Where a message's thumbnail comes from, by kind: the first non-empty of
    // local path, thumbnail, media URL (pictures, GIFs); the thumbnail
    // (videos); thumbnail, local path, media URL (stickers); none otherwise.
    static std::optional<QString> thumbForMessage(const MessageItem &message);
    // The second line.
    static QString previewText(MessageItemType type, const QString &content, const std::optional<QString> &fileName);
    // Where the thumbnail is loaded from: web addresses as they stand; a
    // local file only when it is the user's own copy or lies inside this
    // application's folders (a peer never makes this client read one of its
    // files); anything else is a server path on the API host.
    static MediaPictureSource thumbSource(const QString &thumbnail, MessageItemType type, bool ownFile);

    const Fields &fields() const { return _f; }
    QString senderText() const;
    QString secondLine() const;
    // Whether a thumbnail box shows, and where it is read from.
    bool showsThumbnail() const;
    MediaPictureSource thumbnailSource() const;
    QWidget *trailing() const { return _trailing; }
    std::function<void()> onTap;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidth() const;
    int leftPartWidth() const;
    Fields _f;
    QPointer<QWidget> _trailing;
    std::unique_ptr<BubblePicture> _picture;
};

} // namespace lirune
