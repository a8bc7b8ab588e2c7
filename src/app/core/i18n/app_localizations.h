/*
 * Gives views the interface texts of one language through named accessors, each passing a fixed
 * key to get(). The language taken at construction is the only state, so an object keeps answering
 * in that language until another one is assigned over it. The accessors hold no text themselves:
 * the key strings are the link to the table, and a call does a new lookup and returns a QString by
 * value. Renaming an accessor therefore leaves the lookup as it was, while changing its key
 * selects another text or triggers the fallback.
 */
#pragma once

#include "core/i18n/app_language.h"

#include <QString>
#include <QStringView>

namespace lirune::i18n {

// The texts of one language, looked up by key: the language's text, else the
// Simplified Chinese one, else the key itself. Cheap to create on every build
// of a view; it holds no cache.
class AppLocalizations {
public:
    // Explicit, so an AppLanguage is not silently converted into a text lookup. The language is
    // copied, and the caller's variable may change afterwards without effect here.
    explicit AppLocalizations(AppLanguage language) : _language(language) {}
    // The language asked for, not the one a text was found in: a zhTW object that had to fall back
    // to the Simplified Chinese text still reports zhTW.
    AppLanguage language() const { return _language; }

    // Also serves keys that have no accessor or are put together at run time. A misspelled key
    // raises no error: get(u"cancle") comes back as "cancle" and shows up on screen.
    QString get(QStringView key) const;

    // Named accessors of the keys screens read most.
    QString appName() const { return get(u"app_name"); }
    // Callers of an accessor share one table entry, so rewording "cancel" there changes each place
    // that reads it.
    QString cancel() const { return get(u"cancel"); }
    // Accessors named like actions, such as save(), search(), logout(), reset() and terminate(),
    // perform nothing. They are const and return a text; the action itself is the caller's work.
    QString save() const { return get(u"save"); }
    QString done() const { return get(u"done"); }
    QString search() const { return get(u"search"); }
    // No tab index is known here. The caller pairs each tab with its accessor, so reordering tabs
    // needs no change to these keys.
    QString tabChat() const { return get(u"tab_chat"); }
    QString tabContacts() const { return get(u"tab_contacts"); }
    QString tabSquare() const { return get(u"tab_square"); }
    QString tabMe() const { return get(u"tab_me"); }
    // The keys username, username_label and username_hint are looked up separately, so editing one
    // text leaves the other two as they were.
    QString username() const { return get(u"username"); }
    QString bio() const { return get(u"bio"); }
    QString unblock() const { return get(u"unblock"); }
    // Three similar keys exist: no_contacts_yet here, and no_contacts_found and no_contacts
    // further down. Each has its own text entry, so they are not interchangeable.
    QString noContactsYet() const { return get(u"no_contacts_yet"); }
    QString clickToAddFriends() const { return get(u"click_to_add_friends"); }
    QString groupName() const { return get(u"group_name"); }
    QString channelName() const { return get(u"channel_name"); }
    QString editProfile() const { return get(u"edit_profile"); }
    QString privacy() const { return get(u"privacy"); }
    QString notificationSettings() const { return get(u"notification_settings"); }
    QString chatSettings() const { return get(u"chat_settings"); }
    // Reads data_storage, while dataAndStorage() reads data_and_storage. Mixing up the two
    // compiles without complaint and shows the wrong entry.
    QString dataStorage() const { return get(u"data_storage"); }
    // The suffix is needed because language() already returns the AppLanguage, and C++ cannot
    // overload on the return type alone. The key is still plain "language".
    QString languageText() const { return get(u"language"); }
    QString appearance() const { return get(u"appearance"); }
    // These three return labels only. Which mode is active is not known here, so the caller has to
    // match its setting to the right accessor.
    QString darkMode() const { return get(u"dark_mode"); }
    QString lightMode() const { return get(u"light_mode"); }
    QString systemMode() const { return get(u"system_mode"); }
    QString stickersEmoji() const { return get(u"stickers_emoji"); }
    QString devices() const { return get(u"devices"); }
    // Separate from faq_title, which faqTitle() reads; a change to one entry does not carry over
    // to the other.
    QString faq() const { return get(u"faq"); }
    QString about() const { return get(u"about"); }
    QString logout() const { return get(u"logout"); }
    QString login() const { return get(u"login"); }
    QString loginToAccount() const { return get(u"login_to_account"); }
    QString usernameLabel() const { return get(u"username_label"); }
    QString passwordLabel() const { return get(u"password_label"); }
    QString registerNow() const { return get(u"register_now"); }
    QString agreeTermsPrefix() const { return get(u"agree_terms_prefix"); }
    QString pleaseAgreeTerms() const { return get(u"please_agree_terms"); }
    // Returns the prompt without checking any input. The caller decides when a field counts as
    // missing.
    QString pleaseEnterUsername() const { return get(u"please_enter_username"); }
    QString pleaseEnterPassword() const { return get(u"please_enter_password"); }
    QString setNewPhoto() const { return get(u"set_new_photo"); }
    QString name() const { return get(u"name"); }
    QString enterYourName() const { return get(u"enter_your_name"); }
    QString usernameHint() const { return get(u"username_hint"); }
    QString bioHint() const { return get(u"bio_hint"); }
    QString noPhoneBound() const { return get(u"no_phone_bound"); }
    // Inside this class an unqualified bind() finds this member before any global function of that
    // name, such as the socket call.
    QString bind() const { return get(u"bind"); }
    QString change() const { return get(u"change"); }
    QString yourColor() const { return get(u"your_color"); }
    QString qrCode() const { return get(u"qr_code"); }
    QString usernameCopied() const { return get(u"username_copied"); }
    // A different key from notification_settings, which notificationSettings() reads, so both
    // entries need attention when the wording is to stay in step.
    QString notificationsAndSounds() const { return get(u"notifications_and_sounds"); }
    QString messageNotifications() const { return get(u"message_notifications"); }
    QString privateMessages() const { return get(u"private_messages"); }
    QString groupMessages() const { return get(u"group_messages"); }
    QString channelMessages() const { return get(u"channel_messages"); }
    QString momentNotifications() const { return get(u"moment_notifications"); }
    QString likesCommentsReplies() const { return get(u"likes_comments_replies"); }
    QString notificationContent() const { return get(u"notification_content"); }
    QString showMessagePreview() const { return get(u"show_message_preview"); }
    QString showMessageInNotification() const { return get(u"show_message_in_notification"); }
    QString soundAndVibration() const { return get(u"sound_and_vibration"); }
    QString notificationSound() const { return get(u"notification_sound"); }
    QString alertTone() const { return get(u"alert_tone"); }
    QString momentSound() const { return get(u"moment_sound"); }
    QString vibration() const { return get(u"vibration"); }
    QString inAppNotifications() const { return get(u"in_app_notifications"); }
    QString inAppSound() const { return get(u"in_app_sound"); }
    QString inAppVibration() const { return get(u"in_app_vibration"); }
    // The keys reset_all_notification_settings, reset_to_default, confirm_reset_notifications and
    // reset are four independent entries. None is assembled from another, so a new wording must be
    // made in each.
    QString resetAllNotificationSettings() const { return get(u"reset_all_notification_settings"); }
    QString selectAlertTone() const { return get(u"select_alert_tone"); }
    QString tapToPreview() const { return get(u"tap_to_preview"); }
    QString resetToDefault() const { return get(u"reset_to_default"); }
    QString confirmResetNotifications() const { return get(u"confirm_reset_notifications"); }
    QString reset() const { return get(u"reset"); }
    QString dataAndStorage() const { return get(u"data_and_storage"); }
    QString storage() const { return get(u"storage"); }
    QString usedStorageSpace() const { return get(u"used_storage_space"); }
    QString manageStorageSpace() const { return get(u"manage_storage_space"); }
    // Not the same entry as clear_all_cache or confirm_clear_cache, which have their own accessors
    // below.
    QString clearCache() const { return get(u"clear_cache"); }
    QString calculating() const { return get(u"calculating"); }
    QString autoDownloadMedia() const { return get(u"auto_download_media"); }
    QString images() const { return get(u"images"); }
    QString videos() const { return get(u"videos"); }
    QString files() const { return get(u"files"); }
    QString cache() const { return get(u"cache"); }
    QString autoDownloadHint() const { return get(u"auto_download_hint"); }
    QString network() const { return get(u"network"); }
    // The three network conditions and the four download choices after them are separate texts. No
    // pairing is stored here: a row that shows a condition with its choice makes two lookups and
    // joins them itself.
    QString whenUsingWifi() const { return get(u"when_using_wifi"); }
    QString whenUsingMobile() const { return get(u"when_using_mobile"); }
    QString whenRoaming() const { return get(u"when_roaming"); }
    QString downloadAllMedia() const { return get(u"download_all_media"); }
    QString downloadImagesOnly() const { return get(u"download_images_only"); }
    QString downloadSmallFilesOnly() const { return get(u"download_small_files_only"); }
    QString noDownload() const { return get(u"no_download"); }
    QString saveSettings() const { return get(u"save_settings"); }
    QString saveToGallery() const { return get(u"save_to_gallery"); }
    QString autoSaveToGallery() const { return get(u"auto_save_to_gallery"); }
    QString dataUsage() const { return get(u"data_usage"); }
    QString networkUsageStats() const { return get(u"network_usage_stats"); }
    // The pair sent and received has near twins in sent_data and received_data. All four are
    // distinct keys.
    QString sent() const { return get(u"sent"); }
    QString received() const { return get(u"received"); }
    QString resetNetworkUsage() const { return get(u"reset_network_usage"); }
    QString confirmClearCache() const { return get(u"confirm_clear_cache"); }
    QString total() const { return get(u"total"); }
    // Returns the text alone. get() takes no arguments beyond the key, so a date has to be added
    // by the caller, who also decides when never_reset is used instead.
    QString lastReset() const { return get(u"last_reset"); }
    QString neverReset() const { return get(u"never_reset"); }
    QString sentData() const { return get(u"sent_data"); }
    QString receivedData() const { return get(u"received_data"); }
    // Watch the word order: stats_reset is this key, while reset_data_stats and
    // confirm_reset_stats belong to other accessors.
    QString statsReset() const { return get(u"stats_reset"); }
    QString confirmResetStats() const { return get(u"confirm_reset_stats"); }
    QString otherFiles() const { return get(u"other_files"); }
    QString clearAllCache() const { return get(u"clear_all_cache"); }
    QString resetDataStats() const { return get(u"reset_data_stats"); }
    QString currentDevice() const { return get(u"current_device"); }
    QString linkNewDevice() const { return get(u"link_new_device"); }
    QString scanQrCode() const { return get(u"scan_qr_code"); }
    QString loginToOtherDevice() const { return get(u"login_to_other_device"); }
    QString scanQrCodeHint() const { return get(u"scan_qr_code_hint"); }
    QString activeSessions() const { return get(u"active_sessions"); }
    // A text, not a number, despite the name. The caller has to supply the count and combine it
    // with the returned string.
    QString devicesCount() const { return get(u"devices_count"); }
    QString noOtherDevices() const { return get(u"no_other_devices"); }
    QString suspiciousDeviceHint() const { return get(u"suspicious_device_hint"); }
    // Four keys share this wording: terminate_all_other_devices, confirm_terminate_all,
    // terminate_all and all_devices_terminated. The single-device texts have separate keys below.
    QString terminateAllOtherDevices() const { return get(u"terminate_all_other_devices"); }
    QString confirmTerminateAll() const { return get(u"confirm_terminate_all"); }
    QString terminateAll() const { return get(u"terminate_all"); }
    QString allDevicesTerminated() const { return get(u"all_devices_terminated"); }
    QString loggingOut() const { return get(u"logging_out"); }
    QString confirmLogout() const { return get(u"confirm_logout"); }
    QString logoutHint() const { return get(u"logout_hint"); }
    QString terminateDeviceSession() const { return get(u"terminate_device_session"); }
    QString confirmTerminateDevice() const { return get(u"confirm_terminate_device"); }
    QString operationFailed() const { return get(u"operation_failed"); }
    QString terminate() const { return get(u"terminate"); }
    QString recentlyUsed() const { return get(u"recently_used"); }
    QString faqTitle() const { return get(u"faq_title"); }
    QString searchQuestion() const { return get(u"search_question"); }
    QString noQuestionsFound() const { return get(u"no_questions_found"); }
    QString contactSupportForHelp() const { return get(u"contact_support_for_help"); }
    QString contactSupport() const { return get(u"contact_support"); }
    QString supportDescription() const { return get(u"support_description"); }
    QString onlineSupport() const { return get(u"online_support"); }
    QString onlineSupportHint() const { return get(u"online_support_hint"); }
    QString qqSupport() const { return get(u"qq_support"); }
    QString thankYouFeedback() const { return get(u"thank_you_feedback"); }
    QString wasThisHelpful() const { return get(u"was_this_helpful"); }
    QString helpful() const { return get(u"helpful"); }
    QString notHelpful() const { return get(u"not_helpful"); }
    // Like devicesCount(), this returns a string into which no number has been put.
    QString selectedCount() const { return get(u"selected_count"); }
    QString selectAll() const { return get(u"select_all"); }
    QString deselectAll() const { return get(u"deselect_all"); }
    QString refreshing() const { return get(u"refreshing"); }
    QString markAsRead() const { return get(u"mark_as_read"); }
    QString noChats() const { return get(u"no_chats"); }
    QString noContactsFound() const { return get(u"no_contacts_found"); }
    QString create() const { return get(u"create"); }
    QString createGroup() const { return get(u"create_group"); }
    QString createChannel() const { return get(u"create_channel"); }
    QString selectMembers() const { return get(u"select_members"); }
    QString publicGroup() const { return get(u"public_group"); }
    QString privateGroup() const { return get(u"private_group"); }
    QString publicChannel() const { return get(u"public_channel"); }
    QString privateChannel() const { return get(u"private_channel"); }
    // Groups and channels use different keys here: anyone_can_join and invite_only have the
    // counterparts anyone_can_subscribe and invite_only_subscribe further down. Code handling both
    // kinds must choose the accessor by kind.
    QString anyoneCanJoin() const { return get(u"anyone_can_join"); }
    QString inviteOnly() const { return get(u"invite_only"); }
    QString createGroupFailed() const { return get(u"create_group_failed"); }
    QString createChannelFailed() const { return get(u"create_channel_failed"); }
    QString noContacts() const { return get(u"no_contacts"); }
    QString recentlyOnline() const { return get(u"recently_online"); }
    QString channelDescriptionOptional() const { return get(u"channel_description_optional"); }
    QString anyoneCanSubscribe() const { return get(u"anyone_can_subscribe"); }
    QString inviteOnlySubscribe() const { return get(u"invite_only_subscribe"); }
    // The group and channel variants are whole texts under their own keys, not one pattern with
    // the noun filled in, so each language can word them freely.
    QString cropGroupAvatar() const { return get(u"crop_group_avatar"); }
    QString cropChannelAvatar() const { return get(u"crop_channel_avatar"); }

private:
    // Not const, so the object stays assignable: after assigning
    // AppLocalizations(AppLanguage::en), later lookups use English, while strings fetched earlier
    // keep their old text.
    AppLanguage _language;
};

} // namespace lirune::i18n
