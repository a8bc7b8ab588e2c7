#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/services/api/chat_service.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/providers/message_content_type.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/attachment_kinds.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/message_bubble/bubble_time.h"
#include "features/chat/widgets/message_list/message_list_rows.h"
#include "test_main.h"

#include <QCoroTask>
#include <QScopeGuard>

using namespace lirune;

namespace {

// What a row of the table formats, in the language of the row.
enum class ChatFormat {
    dayThisYear,    // a divider of 5 March, seen on 17 December of the same year
    dayOtherYear,   // 5 March of the year before
    oneMember,      // the group subtitle of one member
    threeMembers,
    minutesAgo,     // the chat list time of a message 5 minutes old
    storedFile,     // the stored preview "[文件] a.pdf" as the list shows it
    storedClaimed,  // the stored red packet notice sentence
    recalledByBob,  // Bob's recall notice
    videoTooLarge,  // the middle line of the size dialog, kind "video"
};

QString formatChatText(ChatFormat what) {
    const QDate today(2026, 12, 17);
    switch (what) {
    case ChatFormat::dayThisYear: return message_rows::formatDateDivider(QDate(2026, 3, 5), today);
    case ChatFormat::dayOtherYear: return message_rows::formatDateDivider(QDate(2025, 3, 5), today);
    case ChatFormat::oneMember: return chat_texts::count(u"chat_members_count", 1);
    case ChatFormat::threeMembers: return chat_texts::count(u"chat_members_count", 3);
    case ChatFormat::minutesAgo: return chat_texts::count(u"chat_minutes_ago", 5);
    case ChatFormat::storedFile: return shownPreviewText(QStringLiteral("[文件] a.pdf"));
    case ChatFormat::storedClaimed: return shownPreviewText(QStringLiteral("Bob 领取了红包"));
    case ChatFormat::recalledByBob: {
        MessageItem m;
        m.senderName = QStringLiteral("Bob");
        return message_rows::recallNoticeText(m);
    }
    case ChatFormat::videoTooLarge:
        return AttachmentKinds::sizeTexts(12 * 1024 * 1024 + 300 * 1024, 10 * 1024 * 1024, chat_texts::text(u"video")).line;
    }
    return {};
}

} // namespace

// The conversation area's formatted texts (dates, counts, stored previews,
// notices) in each language: the Simplified Chinese ones as they always were.
class ChatTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsInEachLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("expected");
        using L = i18n::AppLanguage;
        const auto row = [](const char *name, L::Value language, ChatFormat what, const QString &expected) {
            QTest::addRow("%s %s", qPrintable(L(language).code()), name) << int(language) << int(what) << expected;
        };
        row("day this year", L::zhCN, ChatFormat::dayThisYear, QStringLiteral("3月5日"));
        row("day this year", L::zhTW, ChatFormat::dayThisYear, QStringLiteral("3月5日"));
        row("day this year", L::en, ChatFormat::dayThisYear, QStringLiteral("Mar 5"));
        row("day other year", L::zhCN, ChatFormat::dayOtherYear, QStringLiteral("2025年3月5日"));
        row("day other year", L::zhTW, ChatFormat::dayOtherYear, QStringLiteral("2025年3月5日"));
        row("day other year", L::en, ChatFormat::dayOtherYear, QStringLiteral("Mar 5, 2025"));
        row("one member", L::zhCN, ChatFormat::oneMember, QStringLiteral("1 位成员"));
        row("one member", L::zhTW, ChatFormat::oneMember, QStringLiteral("1 位成員"));
        row("one member", L::en, ChatFormat::oneMember, QStringLiteral("1 member"));
        row("three members", L::zhCN, ChatFormat::threeMembers, QStringLiteral("3 位成员"));
        row("three members", L::en, ChatFormat::threeMembers, QStringLiteral("3 members"));
        row("minutes ago", L::zhCN, ChatFormat::minutesAgo, QStringLiteral("5分钟前"));
        row("minutes ago", L::zhTW, ChatFormat::minutesAgo, QStringLiteral("5分鐘前"));
        row("minutes ago", L::en, ChatFormat::minutesAgo, QStringLiteral("5 min ago"));
        row("stored file", L::zhCN, ChatFormat::storedFile, QStringLiteral("[文件] a.pdf"));
        row("stored file", L::zhTW, ChatFormat::storedFile, QStringLiteral("[檔案] a.pdf"));
        row("stored file", L::en, ChatFormat::storedFile, QStringLiteral("[File] a.pdf"));
        row("stored notice", L::zhCN, ChatFormat::storedClaimed, QStringLiteral("Bob 领取了红包"));
        row("stored notice", L::zhTW, ChatFormat::storedClaimed, QStringLiteral("Bob 領取了紅包"));
        row("stored notice", L::en, ChatFormat::storedClaimed, QStringLiteral("Bob claimed the red packet"));
        row("recall", L::zhCN, ChatFormat::recalledByBob, QStringLiteral("Bob撤回了一条消息"));
        row("recall", L::en, ChatFormat::recalledByBob, QStringLiteral("Bob recalled a message"));
        row("size", L::zhCN, ChatFormat::videoTooLarge, QStringLiteral("当前视频大小 12.3MB，超出限制 10MB"));
        row("size", L::zhTW, ChatFormat::videoTooLarge, QStringLiteral("目前影片大小 12.3MB，超出限制 10MB"));
        row("size", L::en, ChatFormat::videoTooLarge, QStringLiteral("This video is 12.3 MB, over the 10 MB limit"));
    }
    void formatsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(int, what);
        QFETCH(QString, expected);
        AppContainer container;
        AppContainer::setCurrent(&container);
        auto notifier = container.read(i18n::languageProvider);
        QCoro::waitFor(notifier->setLanguage(static_cast<i18n::AppLanguage::Value>(language)));
        const QString shown = formatChatText(ChatFormat(what));
        QCoro::waitFor(notifier->setLanguage(i18n::AppLanguage::zhCN));
        AppContainer::setCurrent(nullptr);
        QCOMPARE(shown, expected);
    }

    // The wallet notice sentences the server sends read in the language now
    // chosen, in the chat list's preview and in the message list's notice
    // alike; a sentence of the server's that is not one of them, and any
    // other JSON notice, stay as they came. A refused request id says so in
    // the language too.
    void serverSentencesInEachLanguage_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("zhCN");
        QTest::addColumn<QString>("zhTW");
        QTest::addColumn<QString>("en");
        QTest::newRow("returned by") << "Bob 已退还" << "Bob 已退还" << "Bob 已退還" << "Bob returned the transfer";
        QTest::newRow("declined by") << "Bob 已拒绝" << "Bob 已拒绝" << "Bob 已拒絕" << "Bob declined";
        QTest::newRow("accepted by") << "Bob 已收款" << "Bob 已收款" << "Bob 已收款" << "Bob accepted the transfer";
        QTest::newRow("returned") << "已退还" << "已退还" << "已退還" << "Returned";
        QTest::newRow("declined") << "已拒绝" << "已拒绝" << "已拒絕" << "Declined";
        QTest::newRow("red packet expired") << "红包已过期" << "红包已过期" << "紅包已過期" << "This red packet has expired";
        QTest::newRow("transfer expired") << "转账已过期" << "转账已过期" << "轉帳已過期" << "This transfer has expired";
        QTest::newRow("a sentence of its own") << "转账已退还" << "转账已退还" << "转账已退还" << "转账已退还";
        QTest::newRow("other JSON") << R"({"type":"other","text":"已退还"})" << R"({"type":"other","text":"已退还"})"
                                    << R"({"type":"other","text":"已退还"})" << R"({"type":"other","text":"已退还"})";
    }
    void serverSentencesInEachLanguage() {
        QFETCH(QString, sent);
        QFETCH(QString, zhCN);
        QFETCH(QString, zhTW);
        QFETCH(QString, en);
        AppContainer container;
        AppContainer::setCurrent(&container);
        auto notifier = container.read(i18n::languageProvider);
        const auto restore = qScopeGuard([notifier] {
            QCoro::waitFor(notifier->setLanguage(i18n::AppLanguage::zhCN));
            AppContainer::setCurrent(nullptr);
        });
        using L = i18n::AppLanguage;
        const std::pair<L::Value, QString> expected[] = {{L::zhCN, zhCN}, {L::zhTW, zhTW}, {L::en, en}};
        const QString invalid[] = {QStringLiteral("请求参数无效"), QStringLiteral("請求參數無效"),
                                   QStringLiteral("Invalid request parameters")};
        int i = 0;
        for (const auto &[language, text] : expected) {
            QCoro::waitFor(notifier->setLanguage(language));
            QCOMPARE(message_rows::systemNoticeText(sent), text);
            // The chat list stores what the server sent and says it where shown.
            if (!sent.startsWith(QLatin1Char('{'))) QCOMPARE(shownPreviewText(systemNoticePreview(sent)), text);
            QCOMPARE(ChatService::invalidIdMessage(), invalid[i++]);
        }
    }

    // A stored preview keeps its stored form whatever the language, and the
    // chat list tells a red packet or transfer preview by that form: in
    // English the preview is still red, and shown in English.
    void redPreviewsInEveryLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zh_CN") << int(i18n::AppLanguage::zhCN) << QStringLiteral("[红包]");
        QTest::newRow("zh_TW") << int(i18n::AppLanguage::zhTW) << QStringLiteral("[紅包]");
        QTest::newRow("en") << int(i18n::AppLanguage::en) << QStringLiteral("[Red Packet]");
    }
    void redPreviewsInEveryLanguage() {
        QFETCH(int, language);
        QFETCH(QString, shown);
        AppContainer container;
        AppContainer::setCurrent(&container);
        auto notifier = container.read(i18n::languageProvider);
        QCoro::waitFor(notifier->setLanguage(static_cast<i18n::AppLanguage::Value>(language)));
        ChatItem chat;
        chat.type = ChatItemType::private_;
        chat.lastMessage = messageContentPlaceholder(MessageContentType::redPacket);
        chat.lastMessageType = MessageContentType::redPacket;
        const ChatListItem::Preview preview = ChatListItem::previewOf(chat);
        QCoro::waitFor(notifier->setLanguage(i18n::AppLanguage::zhCN));
        AppContainer::setCurrent(nullptr);
        QCOMPARE(*chat.lastMessage, QStringLiteral("[红包]"));
        QVERIFY(preview.textRed);
        QCOMPARE(preview.text, shown);
    }
};

LIRUNE_TEST_MAIN(ChatTextsTest)
#include "chat_texts_test.moc"
