#pragma once

#include "features/settings/utils/user_style_string.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>

class QPushButton;

namespace lirune {

class AppContainer;
class AuthService;
class PersonalizationPreview;
class ProgressRing;
class StyleSwatchGrid;

// Picks the profile background and the name colour that everyone sees (the
// user style string) with a live preview of the own header; "保存" sends
// both in one PUT /user/me and closes the page once the profile has been
// fetched again. The back arrow discards the picks.
class PersonalizationPage final : public QWidget {
public:
    explicit PersonalizationPage(AppContainer &container, QWidget *parent = nullptr);
    ~PersonalizationPage() override;

    user_style::Picks picks() const { return _picks; }
    void pickBackground(int index);
    void pickNameColor(int index);
    bool isSaving() const { return _saving; }
    QPushButton *saveButton() const { return _save; }
    StyleSwatchGrid *backgroundGrid() const { return _backgrounds; }
    StyleSwatchGrid *nameColorGrid() const { return _nameColors; }
    PersonalizationPreview *preview() const { return _preview; }

    QCoro::Task<void> save();

private:
    void setSaving(bool saving);
    void refresh();

    AppContainer &_container;
    std::shared_ptr<AuthService> _auth;
    user_style::Picks _picks;
    bool _saving = false;
    PersonalizationPreview *_preview = nullptr;
    StyleSwatchGrid *_backgrounds = nullptr;
    StyleSwatchGrid *_nameColors = nullptr;
    QPushButton *_save = nullptr;
    ProgressRing *_ring = nullptr;
};

} // namespace lirune
