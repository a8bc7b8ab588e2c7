#pragma once

// The group and channel profile pages against the test backend: the moments
// window with alice signed in, pages pushed onto its navigator, and the action
// sheets those pages open. Test classes take it as a second base.
#include "features/profile/widgets/profile_action_sheet.h"
#include "moments_ui_rig.h"

#include <QTest>

namespace lirune::test {

class ChatProfileRig {
protected:
    MomentsUi &ui() { return *_ui; }
    testserver::TestServer &server() { return _ui->server(); }
    ChatListRig &rig() { return _ui->rig; }

    // A fresh window for each test function.
    bool startProfileUi() {
        _ui = std::make_unique<MomentsUi>();
        return _ui->start({900, 900});
    }
    void stopProfileUi() { _ui.reset(); }

    // Pushes `page` and lets it settle.
    template <class Page>
    Page *pushPage(Page *page) {
        ui().nav->push(page, ui::PageKind::slide);
        ui().settle();
        return page;
    }

    // The sheet opened last (an earlier one may still be on its way out).
    ProfileActionSheet *sheet() {
        const auto sheets = ui().root->findChildren<ProfileActionSheet *>(QStringLiteral("profileActionSheet"));
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    QStringList sheetLabels() {
        QStringList out;
        if (ProfileActionSheet *s = sheet())
            for (const auto &i : s->items()) out << i.label;
        return out;
    }
    void tapSheet(const QString &label) {
        ProfileActionSheet *s = sheet();
        QVERIFY(s);
        for (int i = 0; i < s->items().size(); ++i)
            if (s->items()[i].label == label) {
                s->tapItem(i);
                ui().settle();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no item ") + label));
    }

private:
    std::unique_ptr<MomentsUi> _ui;
};

} // namespace lirune::test
