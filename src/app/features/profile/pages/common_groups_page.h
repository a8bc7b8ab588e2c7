#pragma once

#include "core/json/json_fwd.h"

#include <QList>
#include <QWidget>
#include <memory>

namespace lirune {

// The groups the signed-in user shares with another user, one card each
// (avatar, name, member count, chevron); a tap opens the group's
// conversation. It keeps no state and sends no request.
class CommonGroupsPage final : public QWidget {
public:
    CommonGroupsPage(QList<std::shared_ptr<const Json>> groups, QString userName, QWidget *parent = nullptr);

    // The picture address of a group record: none for an absent or empty
    // avatar, the API origin before a "/uploads" path, the origin and "/"
    // before another relative path, an "http..." value as it is.
    static QString avatarUrl(const Json &group);
    // The location a tap on the record opens.
    static QString chatLocation(const Json &group);
    static QString groupName(const Json &group);

    void openGroup(int index);

private:
    QList<std::shared_ptr<const Json>> _groups;
    QString _userName;
};

} // namespace lirune
