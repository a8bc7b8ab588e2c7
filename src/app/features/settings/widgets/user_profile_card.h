#pragma once

#include <QCoroTask>
#include <QWidget>
#include <memory>

namespace lirune {

class AppContainer;
class AuthService;
class AvatarWidget;

// The head of the settings list: the signed-in user on their own profile
// gradient, with the QR button, the "编辑" pill, the avatar, the name in the
// user's name colour followed by the emoji status, and the masked phone with
// the user name. Its texts follow a language change. A tap on the card or on "编辑" opens profile editing, the QR
// button the user's QR code, the emoji status its sheet.
class UserProfileCard final : public QWidget {
public:
    UserProfileCard(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);

    QString nameText() const { return _name; }
    QString secondLine() const { return _second; }
    // The pill's text: "编辑" in the current language.
    QString editText() const { return _edit; }
    QString emojiStatus() const { return _emoji; }
    AvatarWidget *avatar() const { return _avatar; }
    // Hit areas (tests drive the card through them).
    QRectF qrButtonRect() const;
    QRectF editPillRect() const;
    QRectF emojiRect() const;

    // The emoji status sheet ("设置表情状态"); answers when it closed.
    void showEmojiStatusPicker();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    void openProfile();
    void openQrCode();
    QRectF nameRect() const;
    int avatarSize() const;
    int avatarTop() const;

    AppContainer &_container;
    bool _desktop;
    std::shared_ptr<AuthService> _auth;
    AvatarWidget *_avatar;
    QString _name, _second, _emoji, _style, _edit;
};

// Sends the emoji status (empty clears it) and, when the server took it,
// fetches the profile again so that every view shows the new one.
QCoro::Task<void> updateEmojiStatus(AppContainer &container, QString emoji);

} // namespace lirune
