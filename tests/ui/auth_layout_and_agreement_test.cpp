/*
 * Drives the frame around the signed-out pages and the agreement page through real widgets, with
 * the test backend answering requests. The layout tests read geometry and visibility straight from
 * the widgets. The agreement tests queue an answer on the server, open the page, wait until it
 * stops loading and compare what it shows. That order matters, because a queued answer is spent on
 * the next matching request.
 */
#include "auth_ui_fixture.h"
#include "features/auth/pages/agreement_page.h"
#include "features/auth/pages/login_page.h"
#include "server/json.h"
#include "shared/widgets/auth_desktop_layout.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using namespace lirune;

namespace {

// Puts code, message and data side by side in one JSON body. Code 0 means success to the page,
// another code is a refusal with its message, and nullptr passed as data becomes JSON null.
QByteArray envelope(int code, const QString &message, const Json &data) {
    return QByteArray::fromStdString(Json{{"code", code}, {"message", toStd(message)}, {"data", data}}.dump());
}

// agreement is a plain pointer that does not own the page; it stays null until a test has opened
// the page and stored it.
struct AgreementFixture : test::AuthUi {
    AgreementPage *agreement = nullptr;
    bool open(AgreementType type = AgreementType::userAgreement) {
        if (!start()) return false;
        AgreementPage::open(top(), type);
        settle();
        agreement = page<AgreementPage>();
        return agreement != nullptr;
    }
    // Call this before the page is opened, or its request gets the backend's own answer. It covers
    // the user agreement only; the privacy policy test queues its answer directly.
    void script(const QByteArray &body, int status = 200) {
        be.server.failNext("GET", QStringLiteral("/app/user-agreement"), status, body);
    }
    QString errorText() const { return find<QLabel>(QStringLiteral("agreementErrorText"))->text(); }
    bool errorShown() const { return find<QWidget>(QStringLiteral("agreementError"))->isVisible(); }
};

// Takes the first block whose text begins with the given words and reads the pixel size of its
// first fragment. A missing block gives -1 and a fragment without a pixel size gives 0, so neither
// passes for a heading size.
int pixelSizeOfBlock(QTextDocument *doc, const QString &startsWith) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(startsWith)) return b.begin().fragment().charFormat().property(QTextFormat::FontPixelSize).toInt();
    return -1;
}

} // namespace

class AuthLayoutAndAgreementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void formColumnWidths_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("content");
        // The expected form widths fit 4/9 of the window: 800 × 4/9 = 355.6, taken as 356, and
        // 1800 × 4/9 = 800. The content fills the narrow column but takes only 400 of the wide
        // one. The checks allow 1 px for rounding.
        QTest::newRow("800 px") << 800 << 356 << 356;
        QTest::newRow("wide") << 1800 << 800 << 400;
    }
    void formColumnWidths() {
        QFETCH(int, window);
        QFETCH(int, form);
        QFETCH(int, content);
        test::AuthUi f;
        QVERIFY(f.start(QSize(window, 700)));
        auto *layout = f.page<LoginPage>()->layoutFrame();
        QVERIFY(std::abs(layout->formSection()->width() - form) <= 1);
        QVERIFY(std::abs(layout->brandingSection()->width() - (window - form)) <= 1);
        QVERIFY(std::abs(layout->contentFrame()->width() - content) <= 1);
        // Centred in its column.
        const QPoint left = layout->contentFrame()->mapTo(layout->formSection(), QPoint(0, 0));
        // In the wide row this expects the content (800 - 400) / 2 = 200 px from the column's left
        // edge.
        QVERIFY(std::abs(left.x() - (layout->formSection()->width() - layout->contentFrame()->width()) / 2) <= 1);
    }

    void topBarFollowsBackButtonAndTitle() {
        AuthDesktopLayout layout;
        layout.resize(900, 600);
        // Shown before the checks, because a child of a hidden window never reports itself
        // visible.
        layout.show();
        QVERIFY(!layout.topBar()->isVisible()); // a 32 px gap instead
        layout.setTitle(QStringLiteral("注册账号"));
        QVERIFY(layout.topBar()->isVisible());
        auto *back = layout.findChild<QAbstractButton *>(QStringLiteral("authBackButton"));
        QVERIFY(!back->isVisible()); // an empty 48 px space
        QCOMPARE(layout.findChild<QLabel *>(QStringLiteral("authTitle"))->text(), QStringLiteral("注册账号"));
        int backs = 0;
        layout.setOnBack([&backs] { ++backs; });
        layout.setShowBackButton(true);
        QVERIFY(back->isVisible());
        back->click();
        QCOMPARE(backs, 1);
    }

    // The entrance runs once; afterwards nothing ticks.
    void entranceEndsAndLeavesNoTimer() {
        test::AuthUi f;
        QVERIFY(f.start());
        QVERIFY(f.clock.pendingTimers() > 0);
        f.clock.advance(1000);
        QTest::qWait(20);
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    // Markdown with the page's text styles; no resource is ever loaded and
    // HTML stays text.
    void rendersMarkdownWithoutResources() {
        AgreementFixture f;
        // The probe picture is written to disk first, so an invalid resource later means the
        // document did not load it, not that there was no file.
        const QString local = QDir::temp().filePath(QStringLiteral("agreement_probe.png"));
        QImage(8, 8, QImage::Format_RGB32).save(local);
        const QString md = QStringLiteral("# 第一章\n\n## 第二节\n\n### 小节\n\n正文[链接](https://example.com)。\n\n> 引用\n\n"
                                          "- 条目\n\n---\n\n![远程](https://example.com/x.png) ![本地](file://") +
                           local + QStringLiteral(")\n\n<img src=\"file://") + local + QStringLiteral("\">\n");
        f.start();
        f.script(envelope(0, QString(), Json{{"title", "服务条款"}, {"content", toStd(md)}}));
        AgreementPage::open(f.top(), AgreementType::userAgreement);
        f.settle();
        f.agreement = f.page<AgreementPage>();
        QTRY_VERIFY(!f.agreement->isLoading());
        QCOMPARE(f.agreement->title(), QStringLiteral("服务条款"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("pageTitle"))->text(), QStringLiteral("服务条款"));
        QTextEdit *view = f.agreement->view();
        QVERIFY(view->isVisible());
        QCOMPARE(view->textInteractionFlags(), Qt::NoTextInteraction);
        QTextDocument *doc = view->document();
        QCOMPARE(pixelSizeOfBlock(doc, QStringLiteral("第一章")), 24);
        QCOMPARE(pixelSizeOfBlock(doc, QStringLiteral("第二节")), 20);
        QCOMPARE(pixelSizeOfBlock(doc, QStringLiteral("小节")), 18);
        QVERIFY(doc->toPlainText().contains(QStringLiteral("<img"))); // HTML is shown as text
        view->grab(); // lays out and paints: images would be asked for now
        // resource() asks the document to load what it does not hold yet, so these checks try both
        // pictures even if painting did not ask for them.
        QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isValid());
        QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("https://example.com/x.png"))).isValid());
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/app/user-agreement")), 1);
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text"); // error text, or the title shown
        QTest::newRow("empty title keeps the fallback")
            << envelope(0, {}, Json{{"title", ""}, {"content", "正文"}}) << 200 << false << "用户协议";
        QTest::newRow("no content is an empty page") << envelope(0, {}, Json{{"title", "协议"}}) << 200 << false << "协议";
        // The HTTP status is 200 in each row, so the body alone decides. A non-zero code shows the
        // server's message word for word, even an empty one, while code 0 with data of the wrong
        // shape shows the network error text.
        QTest::newRow("server refusal") << envelope(404, "协议不存在", nullptr) << 200 << true << "协议不存在";
        QTest::newRow("refusal without text") << envelope(1, "", nullptr) << 200 << true << "";
        QTest::newRow("data not an object") << envelope(0, "", Json::array({1, 2})) << 200 << true
                                            << "网络错误，请稍后重试";
        QTest::newRow("content of a wrong kind") << envelope(0, "", Json{{"content", 5}}) << 200 << true
                                                 << "网络错误，请稍后重试";
    }
    void answers() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, error);
        QFETCH(QString, text);
        AgreementFixture f;
        f.start();
        f.script(body, status);
        AgreementPage::open(f.top(), AgreementType::userAgreement);
        f.settle();
        f.agreement = f.page<AgreementPage>();
        QTRY_VERIFY(!f.agreement->isLoading());
        QCOMPARE(f.errorShown(), error);
        if (error) {
            QCOMPARE(f.errorText(), text);
            QCOMPARE(f.agreement->title(), QStringLiteral("用户协议"));
        } else {
            QCOMPARE(f.agreement->title(), text);
            QVERIFY(f.agreement->view()->isVisible());
        }
    }

    void retryLoadsAgainAndBackCloses() {
        AgreementFixture f;
        f.start();
        // Only the first request gets this refusal; the retry reaches the backend's own policy,
        // recognised below by a phrase in its content.
        f.be.server.failNext("GET", QStringLiteral("/app/privacy-policy"), 200, envelope(500, "服务器繁忙", nullptr));
        AgreementPage::open(f.top(), AgreementType::privacyPolicy);
        f.settle();
        f.agreement = f.page<AgreementPage>();
        QTRY_VERIFY(f.errorShown());
        QCOMPARE(f.agreement->title(), QStringLiteral("隐私政策"));
        f.find<QPushButton>(QStringLiteral("retryButton"))->click();
        // Both conditions are polled together, since a hidden error alone could also mean that the
        // retry is still loading.
        QTRY_VERIFY(!f.agreement->isLoading() && !f.errorShown());
        QCOMPARE(f.agreement->title(), QStringLiteral("隐私政策"));
        QVERIFY(f.agreement->content().contains(QStringLiteral("本地测试服务器")));
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/app/privacy-policy")), 2);
        f.find<QAbstractButton>(QStringLiteral("backButton"))->click();
        f.settle();
        // page() casts the top page and gives null for another type, so this holds only when the
        // sign-in page is on top again.
        QVERIFY(f.page<LoginPage>());
    }
};

// The .moc include has to follow the class, because its Q_OBJECT is in a .cpp file and not in a
// header.
LIRUNE_TEST_MAIN(AuthLayoutAndAgreementTest)
#include "auth_layout_and_agreement_test.moc"
