// The red-packet and transfer detail sheets against the test backend: what
// their main area and rows show, claims, accepts and refunds with the
// server's refusals, and detail answers that arrive after an action.
// A Qt header first: moc cannot parse <coroutine> as the first standard header.
#include <QObject>
#include "test_main.h"
#include "wallet_fixture.h"

#include "features/chat/widgets/message_bubble/red_packet_detail_sheet.h"
#include "features/chat/widgets/message_bubble/transfer_detail_sheet.h"
#include "core/services/api/api_config.h"
#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_widget.h"

#include <QDir>

using namespace lirune;
using namespace lirune::test;

namespace {

using MainArea = RedPacketDetailSheet::MainArea;

struct SheetRig {
    WalletFixture w;
    bool start() {
        if (!w.start()) return false;
        w.fund(w.alice, 100000);
        return true;
    }
    RedPacketInfo packet(qint64 cents, qint64 count) {
        return *answer(w.alice_->sendRedPacket(w.group, RedPacketType::normal, Money::fromCents(cents), count,
                                               QStringLiteral("大吉"), QString::fromLatin1(WalletFixture::kPayPassword)))
                    .data;
    }
    TransferInfo transferToBob(const QString &remark) {
        return *answer(w.alice_->transfer(w.bob.uuid, Money::fromCents(250), remark,
                                          QString::fromLatin1(WalletFixture::kPayPassword)))
                    .data;
    }
    WalletBubbleEnv env(const testserver::TestUser &u, const std::shared_ptr<WalletService> &s) { return {s, u.uuid}; }
    int gets(const QString &path) const { return w.be.server.requestCount(path, "GET"); }
    // The sheet's opening request has been answered.
    bool answered(const QString &path) const {
        const auto last = w.be.server.lastRequest(path, "GET");
        return last && last->status != 0;
    }
    // Only the packet or transfer named: a late request for an earlier case's
    // record must not take the failure meant for this one.
    void failNextGet(const QString &path) {
        testserver::RouteScript s;
        s.method = "GET";
        s.path = path;
        s.status = 200;
        s.body = QByteArray(R"({"code":500,"message":"busy","data":null})");
        w.be.server.script(s);
    }
};

// The sheet's avatar child, when it draws a picture rather than the letter.
AvatarWidget *sheetAvatar(QWidget *sheet) {
    for (QWidget *child : sheet->findChildren<QWidget *>())
        if (auto *a = dynamic_cast<AvatarWidget *>(child)) return a;
    return nullptr;
}

QString rpPath(const RedPacketInfo &p) { return QStringLiteral("/wallet/red-packet/") + p.id; }
QString tfPath(const TransferInfo &t) { return QStringLiteral("/wallet/transfer/") + t.id; }

} // namespace

class WalletDetailSheetsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SheetRig> r;

private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }
    void init() {
        r = std::make_unique<SheetRig>();
        QVERIFY(r->start());
    }
    void cleanup() { r.reset(); }

    // The own red packet shows what was sent and no button; a share the
    // server reports is shown with two decimals; an empty sender name reads
    // "我" in the circle and "好友的红包" in the title.
    void redPacketFromEitherSide() {
        const RedPacketInfo p = r->packet(450, 3);
        RedPacketDetailSheet own(p, true, std::nullopt, r->env(r->w.alice, r->w.alice_));
        QTRY_VERIFY(r->answered(rpPath(p)));
        QCOMPARE(own.mainArea(), MainArea::sentAmount);
        QCOMPARE(own.amountText(), QStringLiteral("¥4.50"));
        QCOMPARE(own.amountNote(), QStringLiteral("已发出"));
        QCOMPARE(own.title(), QStringLiteral("我发出的红包"));

        QCOMPARE(answer(r->w.bob_->claimRedPacket(p.id)).code, qint64(0));
        RedPacketInfo nameless = p;
        nameless.senderName.clear();
        nameless.senderAvatar.reset();
        RedPacketDetailSheet bobs(nameless, false, QString(), r->env(r->w.bob, r->w.bob_));
        QCOMPARE(bobs.mainArea(), MainArea::openButton); // until the detail says otherwise
        QTRY_COMPARE(bobs.mainArea(), MainArea::claimedAmount);
        QCOMPARE(bobs.amountText(), QStringLiteral("¥1.50"));
        QCOMPARE(bobs.amountNote(), QStringLiteral("已存入余额"));
        QCOMPARE(bobs.avatarLetter(), QStringLiteral("我"));
        QCOMPARE(bobs.title(), QStringLiteral("好友的红包"));
        // The panel keeps the given total and count.
        QCOMPARE(bobs.panelAmount(), QStringLiteral("¥4.50"));
        QCOMPARE(bobs.panelCount(), QStringLiteral("3个"));
    }

    // The circle's picture is the message's sender avatar, else the red
    // packet's own, made absolute against the media origin and loaded from
    // the server; empty texts count as none.
    void avatarPicture_data() {
        QTest::addColumn<QString>("messageAvatar"); // "-": none
        QTest::addColumn<QString>("packetAvatar");  // "-": none
        QTest::addColumn<QString>("shown");         // the uploaded name the circle shows; "": the letter
        const QString red = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.png");
        const QString blue = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.png");
        QTest::newRow("message's first") << "/uploads/" + red << "/uploads/" + blue << red;
        QTest::newRow("message's without a slash") << "uploads/" + red << "-" << red;
        QTest::newRow("message's empty") << "" << "/uploads/" + blue << blue;
        QTest::newRow("message's none") << "-" << "/uploads/" + blue << blue;
        QTest::newRow("both empty") << "" << "" << "";
        QTest::newRow("neither") << "-" << "-" << "";
    }
    void avatarPicture() {
        QFETCH(QString, messageAvatar);
        QFETCH(QString, packetAvatar);
        QFETCH(QString, shown);
        AvatarFileMemo::instance().clear();
        const std::pair<const char *, QColor> pictures[] = {{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.png", Qt::red},
                                                           {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.png", Qt::blue}};
        for (const auto &[name, colour] : pictures) {
            QImage image(120, 120, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(QDir(r->w.be.server.uploadDir()).filePath(QString::fromLatin1(name))));
        }
        const auto given = [](const QString &v) { return v == QLatin1String("-") ? std::nullopt : std::optional(v); };
        RedPacketInfo p = r->packet(300, 2);
        p.senderName = QStringLiteral("Alice");
        p.senderAvatar = given(packetAvatar);
        RedPacketDetailSheet sheet(p, false, given(messageAvatar), r->env(r->w.bob, r->w.bob_));
        sheet.resize(480, 560);
        AvatarWidget *avatar = sheetAvatar(&sheet);
        if (shown.isEmpty()) {
            QVERIFY(!avatar);
            QCOMPARE(sheet.avatarLetter(), QStringLiteral("A"));
            return;
        }
        QVERIFY(avatar);
        QCOMPARE(sheet.avatarLetter(), QString());
        QCOMPARE(avatar->spec().imageUrl, ApiConfig::getMediaUrl(QStringLiteral("/uploads/") + shown));
        QVERIFY(avatar->spec().imageUrl.startsWith(QLatin1String("http")));
        QTRY_VERIFY(avatar->showsPicture());
        QCOMPARE(r->w.be.server.requestCount(QStringLiteral("/uploads/") + shown), 1);
        const QColor expected = shown.startsWith(QLatin1Char('a')) ? QColor(Qt::red) : QColor(Qt::blue);
        const QImage drawn = avatar->grab().toImage();
        const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        QVERIFY2(std::abs(centre.red() - expected.red()) < 16 && std::abs(centre.blue() - expected.blue()) < 16,
                 qPrintable(centre.name()));
    }

    // What a claim's answer leads to.
    void claim_data() {
        QTest::addColumn<QByteArray>("scriptedBody"); // empty: the backend answers
        QTest::addColumn<QString>("before");          // "", "claimed" (bob already has a share), "gone" (carol took the last)
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("error");
        QTest::newRow("share") << QByteArray() << "" << int(MainArea::claimedAmount) << "¥3.00" << "";
        QTest::newRow("code 0 without amount") << QByteArray(R"({"code":0,"message":"ok","data":{}})") << ""
                                               << int(MainArea::claimedAmount) << "¥0.00" << "";
        QTest::newRow("amount not a number") << QByteArray(R"({"code":0,"message":"ok","data":{"amount":"1.00"}})")
                                             << "" << int(MainArea::openButton) << "" << "领取失败，请重试";
        QTest::newRow("claimed before: refusal, then the share") << QByteArray() << "claimed"
                                                                 << int(MainArea::claimedAmount) << "¥3.00"
                                                                 << "您已领取过该红包";
        QTest::newRow("used up: refusal, then finished") << QByteArray() << "gone" << int(MainArea::finished) << ""
                                                         << "红包已被领完";
    }
    void claim() {
        QFETCH(QByteArray, scriptedBody);
        QFETCH(QString, before);
        QFETCH(int, area);
        QFETCH(QString, amount);
        QFETCH(QString, error);
        const RedPacketInfo p = r->packet(300, 1);
        if (before == QStringLiteral("claimed")) QCOMPARE(answer(r->w.bob_->claimRedPacket(p.id)).code, qint64(0));
        if (before == QStringLiteral("gone")) QCOMPARE(answer(r->w.carol_->claimRedPacket(p.id)).code, qint64(0));
        if (!before.isEmpty()) r->failNextGet(rpPath(p)); // the sheet opens unaware
        if (!scriptedBody.isEmpty()) {
            testserver::RouteScript s;
            s.method = "POST";
            s.path = QStringLiteral("/wallet/red-packet/{id}/claim");
            s.status = 200;
            s.body = scriptedBody;
            r->w.be.server.script(s);
        }
        const QString claimPath = rpPath(p) + QStringLiteral("/claim");
        const int claimsBefore = r->w.be.server.requestCount(claimPath, "POST");
        clearLog();
        RedPacketDetailSheet sheet(p, false, std::nullopt, r->env(r->w.bob, r->w.bob_));
        QTRY_VERIFY(r->answered(rpPath(p)));
        QCOMPARE(sheet.mainArea(), MainArea::openButton);
        sheet._claimRedPacket();
        QVERIFY(sheet.claiming());
        sheet._claimRedPacket(); // ignored while one runs
        QTRY_VERIFY(!sheet.claiming());
        QTRY_COMPARE(int(sheet.mainArea()), area);
        QCOMPARE(r->w.be.server.requestCount(claimPath, "POST"), claimsBefore + 1);
        if (!amount.isEmpty()) QCOMPARE(sheet.amountText(), amount);
        QCOMPARE(sheet.error().value_or(QString()), error);
        if (error == QStringLiteral("领取失败，请重试")) QVERIFY(logContains(QStringLiteral("[RedPacket] Claim error: ")));
    }

    // A detail asked for before a claim and answered after it does not take
    // the share back.
    void staleDetailAfterClaim() {
        const RedPacketInfo p = r->packet(300, 1);
        testserver::RouteScript slow;
        slow.method = "GET";
        slow.path = QStringLiteral("/wallet/red-packet/{id}");
        slow.delayMs = 400;
        r->w.be.server.script(slow);
        RedPacketDetailSheet sheet(p, false, std::nullopt, r->env(r->w.bob, r->w.bob_));
        QTRY_COMPARE(r->gets(rpPath(p)), 1);
        sheet._claimRedPacket();
        QTRY_COMPARE(sheet.mainArea(), MainArea::claimedAmount);
        QTRY_VERIFY(r->answered(rpPath(p)));
        QCoreApplication::processEvents();
        QCOMPARE(sheet.mainArea(), MainArea::claimedAmount);
        QCOMPARE(sheet.amountText(), QStringLiteral("¥3.00"));
    }

    void shortTransferId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16") << "0123456789abcdef" << "0123456789abcdef";
        QTest::newRow("17") << "0123456789abcdefg" << "0123456789abcdef...";
        QTest::newRow("20") << "0123456789abcdefghij" << "0123456789abcdef...";
    }
    void shortTransferId() {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QCOMPARE(TransferDetailSheet::shortTransferId(id), shown);
    }

    // Rows, state and buttons by viewer: only the receiver is offered the
    // money; the sender of an accepted transfer sees the green bar.
    void transferViewers_data() {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("acceptedFirst");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("party");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("bar");
        QTest::newRow("sender, pending") << "alice" << false << "待收款" << "转账给Bob" << false << false;
        QTest::newRow("receiver, pending") << "bob" << false << "待收款" << "来自Alice的转账" << true << false;
        QTest::newRow("someone else, pending") << "carol" << false << "待收款" << "来自Alice的转账" << false << false;
        QTest::newRow("sender, accepted") << "alice" << true << "已收款" << "转账给Bob" << false << true;
    }
    void transferViewers() {
        QFETCH(QString, viewer);
        QFETCH(bool, acceptedFirst);
        QFETCH(QString, state);
        QFETCH(QString, party);
        QFETCH(bool, actions);
        QFETCH(bool, bar);
        const TransferInfo t = r->transferToBob(QString());
        if (acceptedFirst) QCOMPARE(answer(r->w.bob_->acceptTransfer(t.id)).code, qint64(0));
        const bool mine = viewer == QStringLiteral("alice");
        const WalletBubbleEnv env = mine ? r->env(r->w.alice, r->w.alice_)
                                  : viewer == QStringLiteral("bob") ? r->env(r->w.bob, r->w.bob_)
                                                                    : r->env(r->w.carol, r->w.carol_);
        TransferDetailSheet sheet(t, mine, env);
        QTRY_VERIFY(r->answered(tfPath(t)));
        QTRY_COMPARE(sheet.rows().first().value, state);
        QCOMPARE(sheet.partyLine(), party);
        QCOMPARE(sheet.showsActions(), actions);
        QCOMPARE(sheet.showsAcceptedBar(), bar);
        // An empty remark leaves its row out.
        QStringList labels;
        for (const auto &row : sheet.rows()) labels << row.label;
        QCOMPARE(labels, (QStringList{"当前状态", "转账时间", "转账单号"}));
        QCOMPARE(sheet.amountText(), QStringLiteral("¥2.50"));
    }

    // A refund shows "已退还" without asking again; an accept refused because
    // the money went back shows the refusal and then the fetched state.
    void refundThenAccept() {
        const TransferInfo t = r->transferToBob(QStringLiteral("午饭"));
        TransferDetailSheet sheet(t, false, r->env(r->w.bob, r->w.bob_));
        QTRY_VERIFY(r->answered(tfPath(t)));
        QCOMPARE(sheet.rows().at(1).value, QStringLiteral("午饭"));
        sheet._rejectTransfer();
        QVERIFY(sheet.processing());
        QTRY_VERIFY(!sheet.processing());
        QCOMPARE(sheet.rows().first().value, QStringLiteral("已退还"));
        QVERIFY(!sheet.showsActions());
        QCOMPARE(r->gets(tfPath(t)), 1);

        r->failNextGet(tfPath(t));
        TransferDetailSheet late(t, false, r->env(r->w.bob, r->w.bob_)); // opened from a card not yet updated
        QTRY_VERIFY(r->answered(tfPath(t)));
        QTRY_VERIFY(!late.fetching()); // the failure has reached the sheet
        QVERIFY(late.showsActions());
        late._acceptTransfer();
        QTRY_VERIFY(!late.processing());
        QCOMPARE(late.error().value_or(QString()), QStringLiteral("该转账已退还"));
        QTRY_COMPARE(late.rows().first().value, QStringLiteral("已退还"));
        QCOMPARE(r->gets(tfPath(t)), 3);
        QCOMPARE(r->w.be.server.requestCount(tfPath(t) + QStringLiteral("/accept"), "POST"), 1);
    }
};

LIRUNE_TEST_MAIN(WalletDetailSheetsTest)
#include "wallet_detail_sheets_test.moc"
