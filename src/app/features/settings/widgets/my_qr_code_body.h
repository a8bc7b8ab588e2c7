#pragma once

#include <QImage>
#include <QWidget>

class QScrollArea;

namespace lirune {

class AppContainer;
class AvatarWidget;
class AuthService;

// The user's own QR card: the profile gradient, the avatar, the name and
// "@user name", a white box with the QR code of the user's link and the hint
// under it. It follows the signed-in user: an edit of the profile redraws it.
class MyQrCard final : public QWidget {
public:
    static constexpr int kWidth = 300;

    explicit MyQrCard(AppContainer &container, QWidget *parent = nullptr);

    QString qrText() const { return _qrText; }
    QImage qrImage() const { return _qr; }
    QString nameText() const { return _name; }
    QString usernameLine() const { return _usernameLine; }
    AvatarWidget *avatar() const { return _avatar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QRect qrBox() const;

    std::shared_ptr<AuthService> _auth;
    AvatarWidget *_avatar;
    QString _name, _usernameLine, _qrText, _style;
    QImage _qr;
};

// The card as the desktop panel "我的二维码" shows it: centred in a
// scrolling area, nothing else.
class MyQrCodeBody final : public QWidget {
public:
    MyQrCodeBody(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    MyQrCard *card() const { return _card; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MyQrCard *_card;
};

} // namespace lirune
