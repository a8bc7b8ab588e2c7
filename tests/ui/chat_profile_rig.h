#pragma once

// The group and channel profile pages against the test backend: the moments
// window with alice signed in, the chats those pages show, pages pushed onto
// its navigator, their member rows and the action sheets they open. Test
// classes take it as a second base.
#include "features/profile/widgets/member_cell.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "moments_ui_rig.h"
#include "server/domain.h"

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

    // A channel owned by bob with carol subscribed and alice at `aliceRole` (0: not subscribed).
    QString makeChannel(int aliceRole, bool joinApproval = false, const QString &name = QStringLiteral("户外资讯")) {
        const QString id = server().createChannel(rig().bob.id, name, {rig().carol.id});
        testserver::Chat *c = server().store().chat(id);
        c->joinApproval = joinApproval;
        if (aliceRole > 0) server().store().addMember(*c, rig().alice.id, aliceRole);
        return id;
    }
    // A request of `userId` to join `chatId`, made `agoMs` ago.
    void addJoinRequest(const QString &chatId, qint64 userId, qint64 agoMs) {
        testserver::Chat *c = server().store().chat(chatId);
        c->joinRequests.push_back(testserver::JoinRequest{server().store().nextRequestId(), userId, QString(),
                                                          server().store().nowUs() - agoMs * 1000});
    }

    // Pushes `page` and lets it settle.
    template <class Page>
    Page *pushPage(Page *page) {
        ui().nav->push(page, ui::PageKind::slide);
        ui().settle();
        return page;
    }

    // The row of a member (rows are found by name: MemberCell has no meta-object of its own).
    MemberCell *memberRow(const QString &userUuid) {
        for (QWidget *w : ui().root->findChildren<QWidget *>())
            if (w->objectName().startsWith(QLatin1String("groupMemberCell_"))) {
                auto *cell = static_cast<MemberCell *>(w);
                if (cell->member().userId == userUuid) return cell;
            }
        return nullptr;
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
