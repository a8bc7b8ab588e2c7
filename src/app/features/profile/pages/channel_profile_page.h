#pragma once

#include "features/profile/pages/chat_profile_page_base.h"

namespace lirune {

// One channel: avatar, name and subscriber count, the mute and search
// buttons, description and handle, the counts of the media shared in it,
// the subscribers and subscribe requests for administrators, sharing and
// reporting, the subscribe section for visitors, and a more menu (edit,
// unsubscribe, disband) by the viewer's role. A routed page (isDesktop
// false: centred, at most 600 px wide) or the home's right-hand panel.
class ChannelProfilePage final : public ChatProfilePageBase {
public:
    ChannelProfilePage(QString channelId, std::optional<QString> name, std::optional<QString> avatar, bool isDesktop,
                       QWidget *parent = nullptr);

    QString channelId() const { return _chatId; }
    // The text "分享频道" copies.
    QString shareText() const;

    // ---- operations (rows, buttons and sheets run them; tests too)
    QCoro::Task<void> subscribeChannel();
    void searchMessages() override;
    void showSubscriberList();
    void showJoinRequests();
    void shareChannel();
    void showReportDialog();
    QCoro::Task<void> submitReport(QString reason);
    void showMoreMenu() override;
    void editChannel();
    void showLeaveDialog();
    QCoro::Task<void> leaveChannel();
    void showDisbandDialog();
    QCoro::Task<void> disbandChannel();

private:
    QString _headerSubtitle() const override;
    void _addBody(QVBoxLayout *column) override;
};

} // namespace lirune
