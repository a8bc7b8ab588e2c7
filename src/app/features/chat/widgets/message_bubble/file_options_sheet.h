#pragma once

#include <QString>

class QWidget;

namespace lirune {

// The sheet offered when the desktop cannot open a downloaded file: "分享文件"
// shows the file in its folder, "文件位置" copies its path (shown under the
// title) and says "路径已复制" for a second.
class FileOptionsSheet {
public:
    static void show(QWidget *context, const QString &localPath);
};

} // namespace lirune
