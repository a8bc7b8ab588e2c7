#pragma once

#include <QHash>
#include <QWidget>
#include <memory>

class QSlider;

namespace lirune {

class AppContainer;
class BubbleColorNotifier;
class MessageSettingsNotifier;
class SettingsSwitchRow;
namespace theme {
class ChatBackgroundNotifier;
}

// How chats look and behave: the message switches, the chat background and
// bubble colour rows with their sheets, the font size, and the media
// switches. Every control applies at once.
class ChatSettingsPage final : public QWidget {
public:
    ChatSettingsPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~ChatSettingsPage() override;

    SettingsSwitchRow *switchRow(const QString &key) const { return _switches.value(key); }
    QWidget *backgroundRow() const { return _backgroundRow; }
    QWidget *bubbleRow() const { return _bubbleRow; }
    QSlider *fontSlider() const { return _slider; }

    void _showBackgroundPicker();
    void _showBubbleColorPicker();

private:
    void refresh();

    AppContainer &_container;
    std::shared_ptr<MessageSettingsNotifier> _messages;
    std::shared_ptr<BubbleColorNotifier> _bubbles;
    std::shared_ptr<theme::ChatBackgroundNotifier> _background;
    QHash<QString, SettingsSwitchRow *> _switches;
    QWidget *_backgroundRow = nullptr;
    QWidget *_bubbleRow = nullptr;
    QSlider *_slider = nullptr;
};

} // namespace lirune
