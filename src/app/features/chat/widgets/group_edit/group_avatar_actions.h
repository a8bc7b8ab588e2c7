#pragma once

#include <QWidget>

namespace lirune {

// The picture choices of the edit page, shown in a bottom sheet: "拍照"
// (only when the system has a camera), "相册", "删除照片" in red (only when
// there is a picture to delete) and, after a separator, "取消" in bold. A
// choice closes the sheet with its Choice.
class GroupAvatarActions final : public QWidget {
public:
    enum class Choice { gallery, remove, cancel, camera };
    GroupAvatarActions(bool canDelete, bool hasCamera, QWidget *parent = nullptr);
};

} // namespace lirune
