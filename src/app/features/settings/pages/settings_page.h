#pragma once

#include "core/async/listeners.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class AppContainer;
class SettingsTile;
class UserProfileCard;
template <typename V>
class AsyncValue;
struct AppPackageInfo;
enum class DesktopPanelType;

// The list from which every setting is reached: the profile card, four
// groups of rows and the version footer. In the desktop layout (the sidebar
// of the home's fourth tab) a row writes the right-hand panel request and the
// row of the open panel is drawn selected; language and appearance open
// their choice sheets.
class SettingsPage final : public QWidget {
public:
    SettingsPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // Rows by their key: "wallet", "notification_settings", "privacy",
    // "data_storage", "chat_settings", "devices", "language", "appearance",
    // "stickers_emoji", "faq", "about".
    SettingsTile *tile(const QString &key) const { return _tiles.value(key); }
    QStringList tileKeys() const { return _order; }
    UserProfileCard *profileCard() const { return _card; }
    QString footerText() const;

    void showThemeSheet();
    void showLanguageSheet();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Row;
    void addRow(QWidget *group, const Row &row);
    void retranslate();
    void refreshDevices();
    void refreshVersion();
    void refreshSelection();
    void open(const Row &row);

    AppContainer &_container;
    bool _desktop;
    UserProfileCard *_card = nullptr;
    QLabel *_footer = nullptr;
    QHash<QString, SettingsTile *> _tiles;
    QHash<QString, std::optional<DesktopPanelType>> _panels;
    QStringList _order;
    std::shared_ptr<AsyncValue<int>> _devices;
    std::shared_ptr<AsyncValue<std::optional<AppPackageInfo>>> _version;
    Listeners<>::Subscription _devicesSub, _versionSub, _selectionSub;
};

} // namespace lirune
