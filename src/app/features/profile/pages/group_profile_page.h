#pragma once

#include "core/services/api/api_response.h"
#include "core/services/api/models/chat_member.h"
#include "features/profile/pages/chat_profile_page_base.h"

#include <functional>

namespace lirune {

class ApiClient;

// One group as its members and visitors see it: avatar, name and member
// count, the mute and search buttons, description and handle, the counts of
// the media shared in it, the member list (with "添加成员" and "加入请求" for
// administrators), the join section for visitors, and a more menu (edit,
// leave, dissolve) by the viewer's role. Administrators manage members from
// their rows. A routed page (isDesktop false: centred, at most 600 px wide,
// the back arrow pops) or the home's right-hand panel (the back arrow closes
// the panel). Answers that arrive after the page closed change nothing.
class GroupProfilePage final : public ChatProfilePageBase {
public:
    static constexpr int kAvatarSize = 96;

    GroupProfilePage(QString groupId, std::optional<QString> name, std::optional<QString> avatar, bool isDesktop,
                     QWidget *parent = nullptr);

    QString groupId() const { return _chatId; }

    // ---- operations (rows, buttons and sheets run them; tests too)
    QCoro::Task<void> joinGroup();
    void searchMessages() override;
    void showJoinRequests();
    void showMoreMenu() override;
    void editGroup();
    void showLeaveDialog();
    QCoro::Task<void> leaveGroup();
    void showDissolveDialog();
    QCoro::Task<void> dissolveGroup();
    void tapMember(const ChatMember &member);
    void showMemberActions(const ChatMember &member, int viewerRole);
    void openMemberProfile(const ChatMember &member);
    void showMuteOptions(const ChatMember &member);
    QCoro::Task<void> setMemberRole(ChatMember member, int role);
    QCoro::Task<void> muteMember(ChatMember member, int minutes);
    QCoro::Task<void> unmuteMember(ChatMember member);
    QCoro::Task<void> removeMember(ChatMember member);
    void showAddMemberSheet();

    // The location a member's profile opens.
    static QString memberProfileLocation(const ChatMember &member);

private:
    QString _headerSubtitle() const override;
    void _addBody(QVBoxLayout *column) override;
    QWidget *_buildMembersBox();
    // Sends one change of the members with `send`. A refusal shows the
    // server's text, a failure `failurePrefix` and the error, both in red; an
    // accepted change shows `done` in green and reads the members (and, with
    // `detailsToo`, the group's details) again.
    QCoro::Task<void> _sendMemberChange(std::function<QCoro::Task<ApiResponse<Json>>(ApiClient &)> send, QString done,
                                        QString failurePrefix, bool detailsToo = false);

    FamilyRef<ChatMembersValue> _members;
    Listeners<>::Subscription _membersSubscription;
};

} // namespace lirune
