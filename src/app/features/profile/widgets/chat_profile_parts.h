#pragma once

#include "core/services/api/models/chat_media_counts.h"
#include "features/profile/widgets/profile_cell.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace lirune {

// The pieces the group and channel profile pages share.

// A plain icon button of a profile's top bar, in the theme's text colour.
class ProfileTopIconButton final : public QWidget {
public:
    ProfileTopIconButton(ProfileIconPainter icon, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ProfileIconPainter _icon;
    std::function<void()> _onTap;
};

struct ChatProfileHeaderSpec {
    QString name;
    QString avatarUrl;
    QString colorId;
    QString nicknameColor;
    bool official = false;
    QString subtitle; // grey line under the name
};
// The centred rounded-square avatar, the name (with the official badge) and
// the subtitle.
QWidget *chatProfileHeader(const ChatProfileHeaderSpec &spec);

// The mute and search buttons spaced evenly; the mute button is red
// ("取消静音") while the chat is muted.
QWidget *chatProfileButtons(bool muted, std::function<void()> onMute, std::function<void()> onSearch);

// "简介" with the description, then the handle row ("@" + user name in the
// accent, labelled `handleLabel`) when there is one; a tap on it runs onCopy.
QWidget *chatProfileInfoSection(const QString &description, const std::optional<QString> &handle,
                                const QString &handleLabel, std::function<void()> onCopy);

// The four media rows with their counts; a tap runs open(title key, type).
QWidget *chatProfileMediaSection(const ChatMediaCounts &counts, std::function<void(QString, QString)> open);

// A plain-text label in a size and colour.
QLabel *profileLabel(const QString &text, int size, const QColor &color, QWidget *parent = nullptr);

} // namespace lirune
