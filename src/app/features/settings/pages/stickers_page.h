#pragma once

#include <QStringList>
#include <QWidget>

namespace lirune {

class AppContainer;
class RecentEmojiGrid;
class SettingsSwitchRow;

// The recently used emojis (shared with the composer's emoji panel through
// "recent_emojis"), the announcement of sticker packs, and the emoji
// suggestions switch ("emoji_suggestions"). A tap on an emoji moves it to the
// front; both keys are written after every tap and every switch change.
class StickersPage final : public QWidget {
public:
    static constexpr int kMaxRecent = 20;
    static const QStringList &defaultRecent();

    StickersPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);

    const QStringList &recent() const { return _recent; }
    bool suggestions() const { return _suggestions; }
    RecentEmojiGrid *grid() const { return _grid; }
    SettingsSwitchRow *suggestionsRow() const { return _switch; }

    void _onEmojiTap(const QString &emoji);
    void _setSuggestions(bool on);

private:
    void _loadSettings();
    void _saveSettings();

    QStringList _recent;
    bool _suggestions = true;
    RecentEmojiGrid *_grid = nullptr;
    SettingsSwitchRow *_switch = nullptr;
};

} // namespace lirune
