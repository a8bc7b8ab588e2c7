#pragma once

#include "core/i18n/live_text.h"
#include "shared/widgets/line_icons.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lirune {

class ProgressRing;

// The create button of a create sheet: "创建" in blue when usable, grey when
// not, a small progress circle while the creation runs.
class CreateSheetButton final : public QAbstractButton {
public:
    static constexpr QRgb kEnabled = 0xFF1E9AFE;
    static constexpr QRgb kDisabled = 0xFFAAAAAA;
    CreateSheetButton(const QString &text, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    QSize sizeHint() const override { return {64, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _busy = false;
    ProgressRing *_ring;
};

// "取消" on the left, the title centred, the create button on the right.
class CreateSheetHeader final : public QWidget {
public:
    CreateSheetHeader(const QString &title, const QString &createText, QWidget *parent = nullptr);
    QPushButton *cancelButton() const { return _cancel; }
    CreateSheetButton *createButton() const { return _create; }
    QString title() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *_cancel;
    QLabel *_title;
    CreateSheetButton *_create;
};

// The picture tile of a create sheet: a light-blue rounded square (or circle)
// with a blue icon, or the picked picture filling it.
class AvatarPickTile final : public QAbstractButton {
public:
    using IconPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;
    // radius < 0: a circle.
    AvatarPickTile(int side, double radius, IconPainter icon, int iconSize, QWidget *parent = nullptr);
    void setPicture(const QString &path);
    bool hasPicture() const { return !_picture.isNull(); }
    QSize sizeHint() const override { return {_side, _side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _side;
    double _radius;
    IconPainter _icon;
    int _iconSize;
    QImage _picture;
};

// A public/private choice: round icon tile, title over subtitle, a round mark.
// Texts given as keys follow a language change.
class GroupTypeOption final : public QAbstractButton {
public:
    GroupTypeOption(LineIcon icon, i18n::LiveText title, i18n::LiveText subtitle, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QString title() const { return _title; }
    QSize sizeHint() const override { return {360, 66}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineIcon _icon;
    i18n::LiveText _title, _subtitle;
    bool _selected = false;
};

// A one-line name field without a frame, limited to 32 characters, with its
// counter at the right ("3/32"). A hint given as a key follows a language
// change.
class CountedNameField final : public QWidget {
public:
    static constexpr int kMaxLength = 32;
    CountedNameField(i18n::LiveText hint, QWidget *parent = nullptr);
    QLineEdit *field() const { return _field; }
    QString counterText() const;

private:
    QLineEdit *_field;
    QLabel *_counter;
};

// The white rounded-top background every create sheet paints itself.
void paintCreateSheetBackground(QWidget *sheet);

// The route of a newly created chat: "/chat/<id>?name=<name as a URI component>&type=<type>".
QString createdChatRoute(const QString &chatId, const QString &name, const QString &type);

} // namespace lirune
