#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace lirune {

class IconButton;

// The frame of the signed-out screens: a painted branding section (5/9 of the
// width) beside the form section (4/9) that holds the page's own content,
// centred, at most 400 px wide, in a vertically scrolling area. An optional
// top bar carries a back button and a title. Its fixed texts follow the
// interface language.
class AuthDesktopLayout final : public QWidget {
public:
    static constexpr int kContentMaxWidth = 400;
    static constexpr int kBrandingStretch = 5;
    static constexpr int kFormStretch = 4;

    explicit AuthDesktopLayout(QWidget *parent = nullptr);
    ~AuthDesktopLayout() override;

    // The page's form content (the layout takes ownership).
    void setChild(QWidget *child);
    QWidget *child() const { return _child; }
    void setShowBackButton(bool show);
    void setOnBack(std::function<void()> onBack) { _onBack = std::move(onBack); }
    void setTitle(std::optional<QString> title);

    QWidget *brandingSection() const { return _branding; }
    QWidget *formSection() const { return _form; }
    // The box the child sits in (at most kContentMaxWidth wide).
    QWidget *contentFrame() const { return _frame; }
    QWidget *topBar() const { return _topBar; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateTopBar();
    void applyTheme();

    QWidget *_branding = nullptr;
    QWidget *_form = nullptr;
    QWidget *_topBar = nullptr;
    QWidget *_topGap = nullptr;
    IconButton *_backButton = nullptr;
    QLabel *_titleLabel = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_frame = nullptr;
    QVBoxLayout *_frameLayout = nullptr;
    QWidget *_child = nullptr;
    bool _showBack = false;
    std::optional<QString> _title;
    std::function<void()> _onBack;
};

} // namespace lirune
