#pragma once

#include <QString>
#include <QWidget>

namespace lirune {

class AppContainer;
class PageTopBar;

// A page of another feature in the right-hand panel, under a top bar with a
// back arrow (accent blue, 20 px; it closes the panel) and the centred title.
// Settings pages use it, and the moment detail with the title "动态详情".
class DesktopSettingsPanel final : public QWidget {
public:
    DesktopSettingsPanel(AppContainer &container, const QString &title, QWidget *page, QWidget *parent = nullptr);
    QString title() const;
    QWidget *page() const { return _page; }
    PageTopBar *topBar() const { return _bar; }

private:
    PageTopBar *_bar;
    QWidget *_page;
};

// "关于": the product's tile, name, version line and maker's notice, under the
// same top bar.
class DesktopAboutPanel final : public QWidget {
public:
    explicit DesktopAboutPanel(AppContainer &container, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace lirune
