#pragma once

#include "shared/widgets/avatar_painter.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <optional>

namespace lirune {

// One avatar: the picture, fast from the memory memo and the avatar cache
// store (downloaded there when missing), or the coloured placeholder with the
// name's first character while there is none. Fixed to spec.size square.
class AvatarWidget final : public QWidget {
public:
    explicit AvatarWidget(AvatarSpec spec = {}, QWidget *parent = nullptr);

    // New parameters: the visuals follow name, colour id and style; a new
    // picture address starts over (memo, then the store).
    void setSpec(const AvatarSpec &spec);
    const AvatarSpec &spec() const { return _spec; }

    QString initial() const { return _initial; }
    AvatarGradient gradient() const { return _gradient; }
    std::optional<QString> localFile() const { return _localFile; }
    bool cacheChecked() const { return _cacheChecked; }
    // Whether the picture (not the placeholder) is drawn now.
    bool showsPicture() const { return !_spec.imageUrl.isEmpty() && !_picture.isNull(); }
    // The decoded picture (null while there is none).
    const QImage &picture() const { return _picture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void computeVisuals();
    void startLoading();
    void trySyncHit();
    QCoro::Task<void> loadFromCache(QString url);
    QCoro::Task<void> decodePicture(QString url, QString file);
    void useFile(const QString &file);
    void applySize();

    AvatarSpec _spec;
    AvatarGradient _gradient;
    QString _initial;
    std::optional<QString> _localFile;
    bool _cacheChecked = false;
    QImage _picture;
};

} // namespace lirune
