#pragma once

#include <QWidget>

namespace lirune {

// The avatar choices of the profile page in a bottom sheet: "拍照", "相册",
// "删除照片" in red (offered also without an avatar), a band, then "取消" in
// bold. A choice closes the sheet with its Choice.
class ProfileAvatarSheet final : public QWidget {
public:
    enum class Choice { camera, gallery, remove, cancel };
    explicit ProfileAvatarSheet(QWidget *parent = nullptr);
};

} // namespace lirune
