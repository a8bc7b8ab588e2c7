#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace lirune {

// The bottom bar of multi-select mode, in place of the composer: "取消" at
// the left, "已选择 N 条消息" in the middle, forward and delete at the right
// (both disabled while nothing is selected), on a frosted strip with a thin
// line along its top.
class ChatSelectionBar final : public QWidget {
public:
    explicit ChatSelectionBar(QWidget *parent = nullptr);

    void setCount(int count);
    void setDark(bool dark);
    int count() const { return _count; }
    QString countText() const;

    std::function<void()> onCancel;
    std::function<void()> onForward;
    std::function<void()> onDelete;

    QPushButton *cancelButton() const { return _cancel; }
    QAbstractButton *forwardButton() const { return _forward; }
    QAbstractButton *deleteButton() const { return _delete; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();
    int _count = 0;
    bool _dark = false;
    QPushButton *_cancel = nullptr;
    QLabel *_label = nullptr;
    QAbstractButton *_forward = nullptr;
    QAbstractButton *_delete = nullptr;
};

} // namespace lirune
