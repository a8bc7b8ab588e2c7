/*
 * Checks the rules behind the chat composer: which input area a chat shows, how recent emojis are
 * kept, where the emoji panel and its sections lie, and what a reply strip displays. Most cases
 * are tables whose rows go to a static function that returns a plain value, so they need no shown
 * window. The recent emoji cases instead go through the shared Preferences store, which is cleared
 * before each row. The last case builds real reply strips from a message and reads back their text
 * and size.
 */
#include <QObject>

#include "core/constants/emoji_categories.h"
#include "core/services/api/api_config.h"
#include "core/services/api/models/chat.h"
#include "core/services/api/models/chat_member.h"
#include "core/services/storage/preferences.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/composer/chat_input_area.h"
#include "features/chat/widgets/composer/emoji_panel_layer.h"
#include "features/chat/widgets/composer/panel_emoji_picker.h"
#include "features/chat/widgets/composer/reply_preview.h"
#include "features/chat/widgets/message_bubble/media_picture.h"
#include "test_main.h"

#include <QDir>

using namespace lirune;

namespace {
// A fixed "now" passed into the code under test, so mute ends are exact offsets from it and
// results do not depend on the clock of the machine.
constexpr qint64 kNow = 1767225600000;
constexpr qint64 kMinute = 60000;
} // namespace

// Qt Test pairs a slot named X_data with X: the first fills a table, the second runs once per row
// and reads the columns by name with QFETCH. Values must be streamed in the order of the addColumn
// calls, and QFETCH must use the same type and name as the column.
class ComposerRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- which input area shows
    void inputArea_data() {
        QTest::addColumn<ChatType>("type");
        QTest::addColumn<int>("detail"); // 0 loading, 1 loaded, 2 failed, 3 loaded without a chat
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<int>("mute");   // -1 no status, 0 not muted, 1 muted
        QTest::addColumn<int>("endMin"); // minutes until the mute ends; 0 without end
        QTest::addColumn<ChatInputArea::Kind>("kind");
        QTest::addColumn<QString>("text");
        using K = ChatInputArea::Kind;
        const auto G = ChatType::group, C = ChatType::channel, P = ChatType::private_;
        // A private chat keeps its composer even with an active mute, canSend false and role 0, so
        // none of the group rules may run for it.
        QTest::newRow("private while muted") << P << 1 << 0 << 0 << false << false << 1 << 0 << K::composer << QString();
        QTest::newRow("group dissolved") << G << 1 << 2 << 1 << false << true << -1 << 0 << K::dissolved << QStringLiteral("该群组已解散");
        // Dissolved wins over both the pending request and the missing membership, which would
        // otherwise give the waiting text or the join button.
        QTest::newRow("channel dissolved, not member") << C << 1 << 2 << 0 << true << true << -1 << 0 << K::dissolved << QStringLiteral("该频道已解散");
        QTest::newRow("group member") << G << 1 << 0 << 1 << false << true << 0 << 0 << K::composer << QString();
        // Role 0 alone would offer the join button; an open request replaces it with the waiting
        // text.
        QTest::newRow("group pending") << G << 1 << 0 << 0 << true << true << -1 << 0 << K::pendingRequest << QStringLiteral("已提交申请，等待审批");
        QTest::newRow("group not member") << G << 1 << 0 << 0 << false << true << -1 << 0 << K::join << QStringLiteral("加入群组");
        // Detail 3 is a load that finished but brought no chat. It is treated like a non-member,
        // as is the failed load in the next row.
        QTest::newRow("channel no chat") << C << 3 << 0 << 0 << false << true << -1 << 0 << K::join << QStringLiteral("加入频道");
        QTest::newRow("group failed") << G << 2 << 0 << 0 << false << true << -1 << 0 << K::join << QStringLiteral("加入群组");
        // While loading there is no chat to read a role from, so the composer shows instead of a
        // join button that members would see flash up.
        QTest::newRow("group loading") << G << 0 << 0 << 0 << false << true << -1 << 0 << K::composer << QString();
        // The mute status is used even before the chat detail arrives. With no end time the text
        // carries no remaining part.
        QTest::newRow("channel loading, muted") << C << 0 << 0 << 0 << false << true << 1 << 0 << K::muted << QStringLiteral("您已被禁言");
        // canSend is true here, yet role 1 may not post in a channel; the next row shows that role
        // 2 may.
        QTest::newRow("channel subscriber") << C << 1 << 0 << 1 << false << true << 0 << 0 << K::muted << QStringLiteral("频道仅允许管理员发布内容");
        QTest::newRow("channel admin") << C << 1 << 0 << 2 << false << true << 0 << 0 << K::composer << QString();
        // With canSend false and no personal mute, role 1 is blocked by the group-wide mute while
        // role 2 in the next row still writes.
        QTest::newRow("group all muted, member") << G << 1 << 0 << 1 << false << false << 0 << 0 << K::muted << QStringLiteral("群组已开启全员禁言，仅管理员可发言");
        QTest::newRow("group all muted, admin") << G << 1 << 0 << 2 << false << false << 0 << 0 << K::composer << QString();
        // A personal mute holds for role 2 as well, unlike the group-wide one. The 90 minutes left
        // are cut down to whole hours, which gives 1.
        QTest::newRow("admin muted until later") << G << 1 << 0 << 2 << false << false << 1 << 90 << K::muted << QStringLiteral("您已被禁言，剩余 1 小时");
        // endMin -1 puts the end one minute before kNow: isMuted is still true, but a mute whose
        // end has passed no longer blocks.
        QTest::newRow("mute over") << G << 1 << 0 << 1 << false << true << 1 << -1 << K::composer << QString();
    }
    void inputArea() {
        QFETCH(ChatType, type);
        QFETCH(int, detail);
        QFETCH(int, status);
        QFETCH(int, role);
        QFETCH(bool, pending);
        QFETCH(bool, canSend);
        QFETCH(int, mute);
        QFETCH(int, endMin);
        QFETCH(ChatInputArea::Kind, kind);
        QFETCH(QString, text);
        Chat chat;
        chat.status = status;
        chat.myRole = role;
        chat.pendingRequest = pending;
        chat.canSendMessage = canSend;
        MuteStatus m;
        ChatInputArea::Inputs in;
        in.type = type;
        // Values 1 and 3 both become loaded; they differ only in whether a chat is passed.
        in.detail = detail == 0 ? ChatInputArea::Detail::loading
                    : detail == 2 ? ChatInputArea::Detail::failed
                                  : ChatInputArea::Detail::loaded;
        // The inputs hold plain pointers to the locals chat and m, so both must outlive the call
        // to decide.
        in.chat = detail == 1 ? &chat : nullptr;
        in.nowMs = kNow;
        // For -1 neither muteLoaded nor the pointer is set, which stands for a status not yet
        // known rather than "not muted".
        if (mute >= 0) {
            in.muteLoaded = true;
            m.isMuted = mute == 1;
            // An endMin of 0 leaves muteEndTime unset, which means a mute without end, not one
            // that ends at kNow.
            if (endMin != 0) m.muteEndTime = Timestamp::fromMillis(kNow + endMin * kMinute);
            in.mute = &m;
        }
        const ChatInputArea area = ChatInputArea::decide(in);
        QCOMPARE(area.kind, kind);
        QCOMPARE(area.text, text);
    }

    void muteRemaining_data() {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<QString>("text");
        // Below one minute the text says 0 minutes instead of vanishing. The qint64 casts are
        // needed because Qt Test checks the type of a streamed value against its column.
        QTest::newRow("30 s") << qint64(30000) << QStringLiteral("您已被禁言，剩余 0 分钟");
        QTest::newRow("59 min 59 s") << qint64(3599000) << QStringLiteral("您已被禁言，剩余 59 分钟");
        // Only the largest unit is shown and it is rounded down: 150 minutes give 2 hours, and 47
        // hours in the next row give 1 day.
        QTest::newRow("2 h 30 min") << qint64(150 * kMinute) << QStringLiteral("您已被禁言，剩余 2 小时");
        QTest::newRow("1 d 23 h") << qint64(47 * 60 * kMinute) << QStringLiteral("您已被禁言，剩余 1 天");
        QTest::newRow("past") << qint64(-1000) << QString();
    }
    void muteRemaining() {
        QFETCH(qint64, leftMs);
        QFETCH(QString, text);
        // A mute already over yields no text at all; value_or turns that into the empty string the
        // table can hold.
        QCOMPARE(ChatInputArea::muteRemainingText(kNow + leftMs, kNow).value_or(QString()), text);
    }

    // ---- recent emojis
    void recentEmojis_data() {
        QTest::addColumn<QStringList>("stored"); // "none" alone: nothing stored
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("second");
        const QStringList defaults = defaultRecentEmojis();
        QStringList thirty;
        // Thirty distinct one-character strings, none equal to the picked emoji, so the pick must
        // push an entry out.
        for (int i = 0; i < 30; ++i) thirty << QString(QChar(0x4E00 + i));
        // With nothing stored the 12 defaults are the starting list, so a new pick makes 13 and
        // the former first entry moves to second place.
        QTest::newRow("first use, new") << QStringList{QStringLiteral("none")} << QStringLiteral("🐶") << 13 << defaults[0];
        // The pick is one of the defaults, so it moves to the front and the count stays 12.
        QTest::newRow("first use, a default") << QStringList{QStringLiteral("none")} << QStringLiteral("🔥") << 12 << defaults[0];
        QTest::newRow("already recent") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                        << QStringLiteral("c") << 3 << QStringLiteral("a");
        QTest::newRow("full list") << thirty << QStringLiteral("🐶") << 30 << thirty[0];
        // A stored empty list is not the same as nothing stored: the defaults must not come back,
        // so the pick stands alone.
        QTest::newRow("empty stored") << QStringList{} << QStringLiteral("🐶") << 1 << QString();
    }
    void recentEmojis() {
        QFETCH(QStringList, stored);
        QFETCH(QString, pick);
        QFETCH(int, size);
        QFETCH(QString, second);
        // Preferences is a singleton shared by all rows; without this the list saved by the
        // previous row would be the starting point of the next.
        Preferences::instance().clear();
        // Stored before the picker is built, so the list is in place whether the picker reads it
        // on construction or on a pick.
        if (stored != QStringList{QStringLiteral("none")})
            Preferences::instance().setStringList(PanelEmojiPicker::kRecentKey, stored);
        PanelEmojiPicker picker;
        QStringList picked;
        picker.onSelected = [&](const QString &e, bool animated) {
            // A failing QVERIFY returns from the lambda only. The pick is then not recorded, and
            // the comparison after the call fails too.
            QVERIFY(!animated);
            picked << e;
        };
        picker._selectEmoji(pick);
        QCOMPARE(picked, QStringList{pick});
        const QStringList after = Preferences::instance().getStringList(PanelEmojiPicker::kRecentKey).value_or(QStringList{});
        QCOMPARE(after.size(), size);
        // The size check above comes first because first() must not be called on an empty list,
        // and a failing QCOMPARE leaves the test.
        QCOMPARE(after.first(), pick);
        QCOMPARE(after.count(pick), 1);
        // value(1) gives an empty string when there is no second entry, which is what the "empty
        // stored" row expects.
        QCOMPARE(after.value(1), second);
        if (stored.size() == 30) QVERIFY(!after.contains(stored.last())); // the oldest dropped out
    }

    void emojiSet() {
        const auto &cats = emojiCategories();
        QCOMPARE(cats.size(), 7);
        const QList<int> counts{100, 40, 80, 80, 60, 50, 50};
        // Safe to index only because the size check above returns on any other count. The order of
        // the categories is fixed by these numbers too.
        for (int i = 0; i < 7; ++i) QCOMPARE(int(cats[i].emojis.size()), counts[i]);
        // QString compares code units, so a heart with the selector U+FE0F and one without are
        // different strings; the set must hold exactly this form.
        QCOMPARE(cats[6].emojis.first(), QString::fromUtf16(u"\u2764\uFE0F"));
        QVERIFY(cats[5].emojis.contains(QString::fromUtf16(u"\u2B50"))); // ⭐ without a selector
        QCOMPARE(defaultRecentEmojis().size(), 12);
    }

    // ---- section offsets and the highlighted section
    void sectionOffsets_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QList<qreal>>("offsets");
        // An offset is where a section starts, so the difference of two is the height of the first
        // section: 118 - 6 = 112 for 12 emojis. The height of the last section shows up nowhere.
        QTest::newRow("12 recent at 380") << QList<int>{12, 100} << qreal(380) << QList<qreal>{6, 118};
        // An empty section still takes 38 - 6 = 32 of height, so the section after it does not
        // start at the same place.
        QTest::newRow("empty recent") << QList<int>{0, 100} << qreal(380) << QList<qreal>{6, 38};
        QTest::newRow("one row") << QList<int>{8, 1} << qreal(380) << QList<qreal>{6, 72};
    }
    void sectionOffsets() {
        QFETCH(QList<int>, counts);
        QFETCH(qreal, width);
        QFETCH(QList<qreal>, offsets);
        QCOMPARE(PanelEmojiPicker::sectionOffsets(counts, width), offsets);
    }
    void sectionAt_data() {
        QTest::addColumn<qreal>("scroll");
        QTest::addColumn<int>("section");
        QTest::newRow("top") << qreal(0) << 0;
        // A section counts as reached 1 px before its offset: with the second at 118, scroll 117
        // selects it and 116 does not. Scroll 0 lies before even the first offset of 6 and still
        // gives section 0.
        QTest::newRow("1 px above the second") << qreal(117) << 1;
        QTest::newRow("2 px above the second") << qreal(116) << 0;
        QTest::newRow("far down") << qreal(5000) << 2;
    }
    void sectionAt() {
        QFETCH(qreal, scroll);
        QFETCH(int, section);
        QCOMPARE(PanelEmojiPicker::sectionAt({6, 118, 400}, scroll), section);
    }

    // ---- where the emoji panel opens
    void panelPlacement_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("panel");
        // The top is the anchor's top less the panel height and a gap of 10: 700 - 360 - 10 = 330.
        // The left edge is held at a margin of 10.
        QTest::newRow("far left") << QRect(20, 700, 44, 46) << QSize(1200, 800) << QRect(10, 330, 380, 360);
        // On the right the same margin applies: 1200 - 380 - 10 = 810.
        QTest::newRow("far right") << QRect(1150, 700, 44, 46) << QSize(1200, 800) << QRect(810, 330, 380, 360);
        // With room on both sides the panel ends 20 px past the anchor: 600 + 44 + 20 - 380 = 284.
        QTest::newRow("middle") << QRect(600, 700, 44, 46) << QSize(1200, 800) << QRect(284, 330, 380, 360);
        // The panel keeps its size when the window is narrower, and the right margin wins over the
        // left one: 350 - 380 - 10 = -40.
        QTest::newRow("narrow window") << QRect(100, 500, 44, 46) << QSize(350, 600) << QRect(-40, 130, 380, 360);
    }
    void panelPlacement() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, window);
        QFETCH(QRect, panel);
        QCOMPARE(EmojiPanelLayer::panelRect(anchor, window), panel);
    }

    // ---- the reply preview
    void previewText_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        using T = MessageItemType;
        // A caption replaces the type label and is trimmed; without one, the next row falls back
        // to the label.
        QTest::newRow("picture with caption") << T::image << QStringLiteral(" sunset ") << QString() << QStringLiteral("sunset");
        QTest::newRow("picture") << T::image << QString() << QString() << QStringLiteral("图片");
        QTest::newRow("video") << T::video << QString() << QString() << QStringLiteral("视频");
        // Voice messages ignore their content, unlike pictures, and audio shares the same label.
        QTest::newRow("voice with content") << T::voice << QStringLiteral("x") << QString() << QStringLiteral("语音消息");
        QTest::newRow("audio") << T::audio << QString() << QString() << QStringLiteral("语音消息");
        // A file is named by its file name and not by its content; an empty name gives the generic
        // label.
        QTest::newRow("file") << T::file << QStringLiteral("x") << QStringLiteral("a.pdf") << QStringLiteral("a.pdf");
        QTest::newRow("file without name") << T::file << QStringLiteral("x") << QString() << QStringLiteral("文件");
        QTest::newRow("sticker") << T::sticker << QString() << QString() << QStringLiteral("贴纸");
        QTest::newRow("gif") << T::gif << QStringLiteral("x") << QString() << QStringLiteral("GIF");
        QTest::newRow("location") << T::location << QStringLiteral("x") << QString() << QStringLiteral("位置");
        QTest::newRow("card") << T::contact << QString() << QString() << QStringLiteral("名片");
        QTest::newRow("album") << T::album << QStringLiteral("{}") << QString() << QStringLiteral("相册");
        QTest::newRow("blank text") << T::text << QStringLiteral("   ") << QString() << QStringLiteral("消息");
        // The content here is JSON data, so a fixed label is shown in place of the raw text.
        QTest::newRow("transfer") << T::transfer << QStringLiteral(R"({"amount":"5.00"})") << QString()
                                  << QStringLiteral("[转账]");
        QTest::newRow("red packet") << T::redPacket << QStringLiteral(R"({"red_packet_id":"r1"})") << QString()
                                    << QStringLiteral("[红包]");
    }
    void previewText() {
        QFETCH(MessageItemType, type);
        QFETCH(QString, content);
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        // The optional holds a value even for an empty name, so the "file without name" row covers
        // an empty string, not a missing one.
        const std::optional<QString> name = fileName.isEmpty() ? std::optional<QString>(QString()) : fileName;
        QCOMPARE(ReplyPreview::previewText(type, content, name), text);
    }

    void thumbForMessage_data() {
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<QString>("localPath");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("mediaUrl");
        QTest::addColumn<QString>("thumb");
        using T = MessageItemType;
        QTest::newRow("picture, local first") << T::image << "/l.jpg" << "/t.jpg" << "/m.jpg" << "/l.jpg";
        // An empty string counts as absent, so the choice moves on from local file to thumbnail
        // and then to the media address.
        QTest::newRow("picture, empty local") << T::image << "" << "/t.jpg" << "/m.jpg" << "/t.jpg";
        QTest::newRow("gif, only media") << T::gif << "" << "" << "/m.gif" << "/m.gif";
        // For a video neither the local file nor the media address is a picture, so without a
        // thumbnail there is nothing to show.
        QTest::newRow("video, thumbnail only") << T::video << "/l.mp4" << "" << "/m.mp4" << "";
        // Stickers reverse the order used for pictures: the thumbnail goes before the local copy.
        QTest::newRow("sticker, thumbnail first") << T::sticker << "/l.png" << "/t.png" << "/m.png" << "/t.png";
        QTest::newRow("file") << T::file << "/l.pdf" << "/t.png" << "/m.pdf" << "";
    }
    void thumbForMessage() {
        QFETCH(MessageItemType, type);
        QFETCH(QString, localPath);
        QFETCH(QString, thumbnail);
        QFETCH(QString, mediaUrl);
        QFETCH(QString, thumb);
        MessageItem m;
        m.type = type;
        m.localPath = localPath;
        m.thumbnail = thumbnail;
        m.mediaUrl = mediaUrl;
        QCOMPARE(ReplyPreview::thumbForMessage(m).value_or(QString()), thumb);
    }

    // Web addresses load as they stand, server paths from the API host; a
    // local file is read only when it is the user's own copy or lies in this
    // application's folders.
    void thumbSource_data() {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<MessageItemType>("type");
        QTest::addColumn<bool>("own");
        QTest::addColumn<MediaPictureSource::Kind>("kind");
        QTest::addColumn<QString>("location");
        using K = MediaPictureSource::Kind;
        using T = MessageItemType;
        // The test does not create this file; the row using it expects the choice to follow from
        // the path.
        const QString appFile = appTemporaryDirectory() + QStringLiteral("/compressed_1.jpg");
        // The expected address is built with the same helper the app uses, so the row holds for
        // whatever API host is configured.
        const QString media = ApiConfig::getMediaUrl(QStringLiteral("/uploads/a.jpg"));
        QTest::newRow("https") << "https://x.test/a.jpg" << T::image << false << K::network << "https://x.test/a.jpg";
        QTest::newRow("server path") << "/uploads/a.jpg" << T::video << false << K::network << media;
        QTest::newRow("/tmp is a server path") << "/tmp/a.jpg" << T::image << false << K::network
                                               << ApiConfig::getMediaUrl(QStringLiteral("/tmp/a.jpg"));
        QTest::newRow("peer's file url") << "file:///Users/a/x.jpg" << T::image << false << K::none << "";
        QTest::newRow("peer's /dev path") << "/dev/zero" << T::sticker << false << K::network
                                          << ApiConfig::getMediaUrl(QStringLiteral("/dev/zero"));
        QTest::newRow("own file") << "/home/a/Pictures/x.jpg" << T::image << true << K::file << "/home/a/Pictures/x.jpg";
        QTest::newRow("app temporary file url") << QStringLiteral("file://") + appFile << T::image << false << K::file << appFile;
        // The path begins with the app folder but its ".." parts lead out of it. A plain prefix
        // comparison would accept it as a local file; the row expects it to be handled as a server
        // path.
        QTest::newRow("escape from the app folder") << appTemporaryDirectory() + QStringLiteral("/../../x.jpg") << T::image
                                                    << false << K::network
                                                    << ApiConfig::getMediaUrl(appTemporaryDirectory() + QStringLiteral("/../../x.jpg"));
        QTest::newRow("not a picture kind") << "https://x.test/a.jpg" << T::file << false << K::none << "";
    }
    void thumbSource() {
        QFETCH(QString, thumbnail);
        QFETCH(MessageItemType, type);
        QFETCH(bool, own);
        QFETCH(MediaPictureSource::Kind, kind);
        QFETCH(QString, location);
        const MediaPictureSource s = ReplyPreview::thumbSource(thumbnail, type, own);
        QCOMPARE(s.kind, kind);
        QCOMPARE(s.location, location);
    }

    // The strip built from a message: the name falls back to "消息"; a video
    // without thumbnail shows no picture.
    void stripFromMessage() {
        MessageItem m;
        m.type = MessageItemType::video;
        // The unique_ptr owns the strip, which has no parent widget here to delete it.
        std::unique_ptr<ReplyPreview> video(ReplyPreview::fromMessage(m, Qt::blue, Qt::gray));
        QCOMPARE(video->senderText(), QStringLiteral("消息"));
        QVERIFY(!video->showsThumbnail());
        // The same message is reused, so only the fields set below differ from the first strip.
        m.type = MessageItemType::image;
        m.senderName = QStringLiteral("Bob");
        // Neither a local path nor a thumbnail is set, so the picture comes from the last
        // fallback, the media address.
        m.mediaUrl = QStringLiteral("/uploads/p.jpg");
        std::unique_ptr<ReplyPreview> picture(ReplyPreview::fromMessage(m, Qt::blue, Qt::gray));
        QVERIFY(picture->showsThumbnail());
        QCOMPARE(picture->secondLine(), QStringLiteral("图片"));
        // A lower bound only: the thumbnail and 6 px more must fit, while a larger font may make
        // the strip taller.
        QCOMPARE(picture->sizeHint().height() >= ReplyPreview::kThumb + 6, true);
    }
};

LIRUNE_TEST_MAIN(ComposerRulesTest)
#include "composer_rules_test.moc"
