#pragma once

#include <QWidget>

class QPushButton;

namespace lirune {

// The options of an announcement: "复制" closes the sheet with 1, "转发" with 2.
class AnnouncementOptionsSheet final : public QWidget {
public:
    static constexpr int kCopy = 1;
    static constexpr int kForward = 2;
    explicit AnnouncementOptionsSheet(QWidget *parent = nullptr);
    QPushButton *copyButton() const { return _copy; }
    QPushButton *forwardButton() const { return _forward; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *_copy = nullptr;
    QPushButton *_forward = nullptr;
};

// What the announcement channel is, with "我知道了" to close.
class AnnouncementAboutSheet final : public QWidget {
public:
    explicit AnnouncementAboutSheet(QWidget *parent = nullptr);
    QPushButton *okButton() const { return _ok; }
    static QString bodyText();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *_ok = nullptr;
};

} // namespace lirune
