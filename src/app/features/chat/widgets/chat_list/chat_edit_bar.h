#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace lirune {

// The bar of the chat list's edit mode: "标记已读" and "删除" side by side,
// enabled while at least one chat is chosen.
class ChatEditBar final : public QWidget {
public:
    static constexpr int kHeight = 56;
    explicit ChatEditBar(QWidget *parent = nullptr);
    void setTexts(const QString &markRead);
    void setEnabledButtons(bool enabled);
    QAbstractButton *markReadButton() const { return _markRead; }
    QAbstractButton *deleteButton() const { return _delete; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QAbstractButton *_markRead;
    QAbstractButton *_delete;
};

// The confirmation of a bulk delete: a red bin, "删除 N 个聊天？", the note
// that the history stays, "取消" and "删除". Closes its dialog with true
// (delete) or false (cancel).
class ChatDeleteConfirm final : public QWidget {
public:
    explicit ChatDeleteConfirm(int count, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {280, 220}; }
    QString title() const { return _title; }
    QAbstractButton *cancelButton() const { return _cancel; }
    QAbstractButton *confirmButton() const { return _confirm; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _title;
    QAbstractButton *_cancel;
    QAbstractButton *_confirm;
};

} // namespace lirune
