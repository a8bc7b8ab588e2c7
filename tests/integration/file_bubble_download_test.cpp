#include "bubble_context_stub.h"
#include "core/di/app_container.h"
#include "core/json/json.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/system_settings_service.h"
#include "core/services/storage/preferences.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/message_download_limit.h"
#include "features/chat/widgets/message_bubble/file_bubble.h"
#include "features/chat/widgets/message_bubble/file_bubble_download.h"
#include "shared/widgets/image_preview_page.h"
#include "file_download_fixture.h"
#include "loopback_http_fixture.h"
#include "test_main.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace lirune;
using lirune::test::LoopbackHttpFixture;
using lirune::test::RecordingFileOpener;
using lirune::test::readFileBytes;
using lirune::test::writeFileBytes;
using Phase = FileBubbleDownload::Phase;

// Downloads of file messages into their own folder of the documents folder,
// against a loopback HTTP server.
class FileBubbleDownloadTest : public QObject {
    Q_OBJECT

    QTemporaryDir _docs;
    std::shared_ptr<RecordingFileOpener> _opener;
    std::unique_ptr<LoopbackHttpFixture> _http;

    MessageItem fileMessage(const QString &id, const QString &name, const QString &path) const {
        MessageItem m;
        m.id = id;
        m.chatId = QStringLiteral("c-1");
        m.senderId = QStringLiteral("u-2");
        m.type = MessageItemType::file;
        m.fileName = name;
        m.mediaUrl = _http->url(path);
        m.mediaSize = 7;
        m.seq = 3;
        return m;
    }
    QString folderOf(const QString &id) const { return _docs.path() + QStringLiteral("/files/") + id; }

    // Taps and waits for the download to settle.
    static void tapAndWait(FileBubbleDownload &d, const MessageItem &m, QWidget *context = nullptr) {
        d.tap(m, context, {});
        QTRY_VERIFY(d.phase() != Phase::downloading);
    }

private Q_SLOTS:
    void init() {
        FileBubbleDownload::setDocumentsDirectoryForTests(_docs.path());
        _opener = std::make_shared<RecordingFileOpener>();
        platform::registry().registerPlugin(_opener);
        _http = std::make_unique<LoopbackHttpFixture>();
    }
    void cleanup() { QDir(_docs.path()).removeRecursively(); QDir().mkpath(_docs.path()); }

    // The file lands in the message's folder under the last part of its
    // name; nothing else is left there; a new bubble finds it; the next tap
    // opens it with the desktop's application.
    void downloadsIntoTheMessageFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Report.PDF" << "Report.PDF";
        QTest::newRow("with folder") << "a/b.txt" << "b.txt";
        QTest::newRow("climbing") << "../../escape.txt" << "escape.txt";
    }
    void downloadsIntoTheMessageFolder() {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        _http->route("/f/1", {200, "content"});
        const MessageItem m = fileMessage(QStringLiteral("m-1"), name, QStringLiteral("/f/1"));
        FileBubbleDownload d;
        d.check(m);
        QCOMPARE(d.phase(), Phase::notDownloaded);
        tapAndWait(d, m);
        QCOMPARE(d.phase(), Phase::downloaded);
        const QString target = folderOf(QStringLiteral("m-1")) + QLatin1Char('/') + stored;
        QCOMPARE(d.localPath(), target);
        QCOMPARE(readFileBytes(target), QByteArray("content"));
        QCOMPARE(QDir(folderOf(QStringLiteral("m-1"))).entryList(QDir::Files | QDir::Hidden), QStringList{stored});
        QCOMPARE(QDir(_docs.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        FileBubbleDownload again;
        again.check(m);
        QCOMPARE(again.phase(), Phase::downloaded);
        again.tap(m, nullptr, {});
        QCOMPARE(_opener->opened, QStringList{target});
        QCOMPARE(_http->count("/f/1"), 1);
        // Another message of the same name is not taken for downloaded.
        FileBubbleDownload other;
        other.check(fileMessage(QStringLiteral("m-2"), name, QStringLiteral("/f/1")));
        QCOMPARE(other.phase(), Phase::notDownloaded);
    }

    // A failed download leaves no partial file, keeps a good file already at
    // the target, and returns to "not downloaded" with the failure shown.
    void failureKeepsNoPartialFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<bool>("goodFileBefore");
        QTest::newRow("server error") << 500 << false << false;
        QTest::newRow("not found") << 404 << false << true;
        QTest::newRow("cut off body") << 200 << true << false;
        QTest::newRow("cut off over a good file") << 200 << true << true;
    }
    void failureKeepsNoPartialFile() {
        QFETCH(int, status);
        QFETCH(bool, truncate);
        QFETCH(bool, goodFileBefore);
        LoopbackHttpFixture::Answer answer{status, QByteArray(50000, 'x')};
        answer.truncate = truncate;
        _http->route("/f/bad", answer);
        QWidget root;
        new ui::OverlayHost(&root);
        const MessageItem m = fileMessage(QStringLiteral("m-3"), QStringLiteral("data.bin"), QStringLiteral("/f/bad"));
        FileBubbleDownload d;
        d.check(m);
        const QString target = folderOf(QStringLiteral("m-3")) + QStringLiteral("/data.bin");
        if (goodFileBefore) QVERIFY(writeFileBytes(target, "good"));
        tapAndWait(d, m, &root);
        QCOMPARE(d.phase(), Phase::notDownloaded);
        QCOMPARE(d.progress(), 0.0);
        QVERIFY(d.localPath().isEmpty());
        QVERIFY(ui::MessageBar::currentText(&root).startsWith(QStringLiteral("下载失败: ")));
        const QStringList left = QDir(folderOf(QStringLiteral("m-3"))).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, goodFileBefore ? QStringList{QStringLiteral("data.bin")} : QStringList());
        if (goodFileBefore) QCOMPARE(readFileBytes(target), QByteArray("good"));
        ui::MessageBar::clear(&root);
    }

    // A file above the size every download may have comes down when the
    // server lets files of its size be sent, and fails when it does not.
    void sizeLimitFollowsTheServersFileSize_data() {
        QTest::addColumn<qint64>("maxFileSizeMb");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("sent up to 100 MB") << qint64(100) << true;
        QTest::newRow("sent up to 10 MB: the floor holds") << qint64(10) << false;
    }
    void sizeLimitFollowsTheServersFileSize() {
        QFETCH(qint64, maxFileSizeMb);
        QFETCH(bool, downloaded);
        SystemSettings settings;
        settings.maxFileSize = maxFileSizeMb;
        Preferences::instance().setString(QString::fromLatin1(SystemSettingsService::kCacheKey),
                                          toJsonText(settings.toJson()));
        Preferences::instance().setInt(QString::fromLatin1(SystemSettingsService::kCacheTimeKey), scheduler().nowMs());
        AppContainer container;
        container.override(systemSettingsServiceProvider, std::make_shared<SystemSettingsService>(nullptr));
        AppContainer::setCurrent(&container);
        const auto unset = qScopeGuard([] { AppContainer::setCurrent(nullptr); });
        _http->route("/f/big", {200, QByteArray(message_download_limit::kFloorBytes + 1, 'x')});
        const MessageItem m = fileMessage(QStringLiteral("m-big"), QStringLiteral("big.bin"), QStringLiteral("/f/big"));
        FileBubbleDownload d;
        d.check(m);
        d.tap(m, nullptr, {});
        QTRY_VERIFY_WITH_TIMEOUT(d.phase() != Phase::downloading, 30000);
        QCOMPARE(d.phase(), downloaded ? Phase::downloaded : Phase::notDownloaded);
        if (downloaded) QCOMPARE(QFileInfo(d.localPath()).size(), message_download_limit::kFloorBytes + 1);
    }

    // A downloaded file deleted since is fetched again on the next tap.
    void deletedFileDownloadsAgain() {
        _http->route("/f/2", {200, "first"});
        const MessageItem m = fileMessage(QStringLiteral("m-4"), QStringLiteral("notes.txt"), QStringLiteral("/f/2"));
        FileBubbleDownload d;
        tapAndWait(d, m);
        QCOMPARE(d.phase(), Phase::downloaded);
        QVERIFY(QFile::remove(d.localPath()));
        _http->route("/f/2", {200, "second"});
        tapAndWait(d, m);
        QCOMPARE(d.phase(), Phase::downloaded);
        QCOMPARE(readFileBytes(d.localPath()), QByteArray("second"));
        QCOMPARE(_http->count("/f/2"), 2);
        QVERIFY(_opener->opened.isEmpty());
    }

    // The user's own file still being sent opens the file it was sent from
    // and asks the server for nothing.
    void ownFileBeingSentOpensTheLocalFile() {
        const QString local = _docs.path() + QStringLiteral("/picked/plan.docx");
        QVERIFY(writeFileBytes(local, "mine"));
        MessageItem m = fileMessage(QStringLiteral("local-uuid"), QStringLiteral("plan.docx"), QStringLiteral("/x"));
        m.isMine = true;
        m.localPath = local;
        m.mediaUrl = local;
        m.status = MessageStatus::sending;
        FileBubbleDownload d;
        d.tap(m, nullptr, {});
        QCOMPARE(d.phase(), Phase::downloaded);
        QCOMPARE(_opener->opened, QStringList{local});
        QVERIFY(_http->requests().isEmpty());
    }

    // What the desktop cannot open gets the options sheet; pictures open in
    // the app's own viewer.
    void openingByKind() {
        QWidget root;
        root.resize(600, 800);
        new ui::OverlayHost(&root);
        root.show();
        _http->route("/f/3", {200, "zipdata"});
        _opener->canOpen = false;
        const MessageItem zip = fileMessage(QStringLiteral("m-5"), QStringLiteral("a.zip"), QStringLiteral("/f/3"));
        FileBubbleDownload d;
        tapAndWait(d, zip, &root);
        d.tap(zip, &root, {});
        QCOMPARE(_opener->opened.size(), 1);
        QTRY_VERIFY(root.findChild<QWidget *>(QStringLiteral("fileOptionsSheet")));

        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        _http->route("/f/4", {200, png});
        const MessageItem bmp = fileMessage(QStringLiteral("m-6"), QStringLiteral("photo.bmp"), QStringLiteral("/f/4"));
        FileBubbleDownload b;
        tapAndWait(b, bmp, &root);
        b.tap(bmp, &root, {});
        QCOMPARE(_opener->opened.size(), 1);
        auto *viewer = static_cast<ImagePreviewPage *>(root.findChild<QWidget *>(QStringLiteral("imagePreviewPage")));
        QVERIFY(viewer);
        QCOMPARE(viewer->spec().imageUrl, b.localPath());
        QCOMPARE(viewer->spec().title, QStringLiteral("photo.bmp"));
    }

    // A tap while the file comes in does nothing; the bubble reads the
    // state: percentage while downloading, "文件" without a name.
    void secondTapWhileDownloading() {
        _http->route("/f/5", {200, "slow", true});
        const MessageItem m = fileMessage(QStringLiteral("m-7"), QString(), QStringLiteral("/f/5"));
        FileBubbleDownload d;
        d.tap(m, nullptr, {});
        QCOMPARE(d.phase(), Phase::downloading);
        QTRY_COMPARE(_http->held(), 1);
        d.tap(m, nullptr, {});
        QCOMPARE(_http->count("/f/5"), 1);
        QCOMPARE(FileBubble::shownName(m), QStringLiteral("文件"));
        _http->release();
        QTRY_COMPARE(d.phase(), Phase::downloaded);
        QVERIFY(QFileInfo(d.localPath()).fileName().startsWith(QStringLiteral("file_")));
        // Without a usable name the file is not found again.
        FileBubbleDownload rebuilt;
        rebuilt.check(m);
        QCOMPARE(rebuilt.phase(), Phase::notDownloaded);
    }

    // The bubble never exceeds 260 px and keeps to the width it is given.
    void bubbleWidth() {
        const MessageItem m = fileMessage(QStringLiteral("m-8"), QString(200, QLatin1Char('w')) + QStringLiteral(".pdf"),
                                           QStringLiteral("/f/6"));
        test::BubbleContextStub ctx;
        BubbleSpec spec;
        spec.message = &m;
        QVERIFY(FileBubble().layout(spec, 800, ctx)->size.width() <= FileBubble::kMaxWidth);
        QVERIFY(FileBubble().layout(spec, 200, ctx)->size.width() <= 200);
    }

    // A name that fits the bubble keeps to one line, whatever its script:
    // the bubble is as high as one with a short Latin name.
    void shortNamesStayOnOneLine_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("chinese") << QStringLiteral("季度报告.pdf");
        QTest::newRow("mixed") << QStringLiteral("会议记录 March.docx");
        QTest::newRow("latin") << QStringLiteral("Quarterly report.pdf");
    }
    void shortNamesStayOnOneLine() {
        QFETCH(QString, name);
        const MessageItem one = fileMessage(QStringLiteral("m-9"), QStringLiteral("a.pdf"), QStringLiteral("/f/7"));
        const MessageItem m = fileMessage(QStringLiteral("m-10"), name, QStringLiteral("/f/8"));
        test::BubbleContextStub ctx;
        BubbleSpec spec;
        spec.message = &one;
        const double oneLine = FileBubble().layout(spec, 800, ctx)->size.height();
        spec.message = &m;
        QCOMPARE(FileBubble().layout(spec, 800, ctx)->size.height(), oneLine);
    }
};

LIRUNE_TEST_MAIN(FileBubbleDownloadTest)
#include "file_bubble_download_test.moc"
