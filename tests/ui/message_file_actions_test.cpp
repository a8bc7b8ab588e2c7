// The conversation screen's actions on a message's file against the test
// backend: opening twice downloads once, showing in the file manager keeps a
// file of its own, names from the message never reach another folder, the
// save dialog gets the proposed name and the download lands where it chose.
#include "chat_page_rig.h"
#include "core/async/scheduler.h"
#include "core/platform/platform_registry.h"
#include "core/services/media_file_cache.h"
#include "core/ui/animation.h"
#include "features/chat/widgets/message_menu/message_context_menu.h"
#include "file_download_fixture.h"
#include "test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using namespace lirune;
using namespace lirune::test;

namespace {

// Drives the page's open, show and save coroutines and checks what they leave on disk, in the
// message bar and in the recording fakes. A test builds its own FileActionsRig, writes a file into
// the server's upload folder if it needs one, and hands the page a message made by
// fileActionMessage. The outcome is then read from the opener's recorded paths, the save dialog's
// recorded questions and the server's request counts. start() has to come first, since page is
// null until then.
constexpr qint64 kFileMenuRun = MessageContextMenu::kOpenMs + ui::Animator::kFrameMs;

// Files on the server (the backend serves names of 32 hex digits and an
// extension).
const QString kReportFile = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9.pdf");
const QString kMissingFile = QStringLiteral("a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0.pdf");
const QString kBlobFile = QStringLiteral("b10b7b10b7b10b7b10b7b10b7b10b7b1.bin");
const QString kSavedFile = QStringLiteral("9d9d9d9d9d9d9d9d9d9d9d9d9d9d9d9d.bin");
const QString kMenuFile = QStringLiteral("e0e0e0e0e0e0e0e0e0e0e0e0e0e0e0e0.txt");

// An empty url leaves mediaUrl unset, which is how a test gets a message without a file. A name of
// nullopt means the message carries no file name, which differs from an empty one. The id and seq
// can be fixed because a test uses a single message.
MessageItem fileActionMessage(MessageItemType type, const QString &url, std::optional<QString> name) {
    MessageItem m;
    m.id = QStringLiteral("file-msg");
    m.type = type;
    m.isMine = true;
    m.seq = 4;
    if (!url.isEmpty()) m.mediaUrl = url;
    m.fileName = std::move(name);
    return m;
}

// A page on a private chat, a recording opener and a file on the server.
struct FileActionsRig {
    PageRig f;
    // Shared with the platform registry, so the tests can still read here what the page asked the
    // opener to do.
    std::shared_ptr<RecordingFileOpener> opener = std::make_shared<RecordingFileOpener>();
    ChatDetailPage *page = nullptr;

    // Reports failure as a bool because QVERIFY returns from a void function and can't be used
    // here. The opener is registered before the page opens, so the page never runs without it.
    bool start() {
        if (!f.start()) return false;
        platform::registry().registerPlugin(opener);
        page = f.open(f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id), ChatType::private_);
        return f.loaded();
    }
    // Writes to the server's folder on disk instead of sending a request, so an upload doesn't
    // show up in downloads().
    bool upload(const QString &name, const QByteArray &bytes) {
        return writeFileBytes(QDir(f.rig.server().uploadDir()).filePath(name), bytes);
    }
    // Counts requests, not successes: a request answered with 404 counts as well, which the
    // missing file test relies on.
    int downloads(const QString &name) { return f.rig.server().requestCount(QStringLiteral("/uploads/") + name); }
    // Starts the task and turns the loop until its done flag is set. The caller has to check the
    // result, as false means the task didn't finish.
    bool run(QCoro::Task<void> task) {
        auto done = startJob(std::move(task));
        return f.runUntil([&] { return *done; });
    }
    static QString cacheDir() { return MediaFileCache::instance()._cacheDir(); }
    // Called between two actions so that a later snack() can't return the text left by the earlier
    // one.
    void clearBars() { ui::MessageBar::clear(f.window.get()); }
};

} // namespace

class MessageFileActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so all tests share the one local database.
    void initTestCase() { openLocalDatabase(); }

    // The second open uses the kept file at once; showing in the file
    // manager keeps the file under the URL's own name, so it downloads again.
    void openTwiceDownloadsOnce() {
        FileActionsRig r;
        QVERIFY(r.start());
        const QByteArray bytes("quarterly numbers");
        QVERIFY(r.upload(kReportFile, bytes));
        const MessageItem m =
            fileActionMessage(MessageItemType::file, QStringLiteral("/uploads/") + kReportFile, QStringLiteral("季度报告.pdf"));

        // Started without run(), because the downloading text has to be read while the job is
        // still under way.
        auto first = startJob(r.page->_handleOpenFile(m));
        QCOMPARE(r.f.snack(), QStringLiteral("正在下载文件..."));
        QVERIFY(r.f.runUntil([&] { return *first; }));
        QCOMPARE(r.opener->opened.size(), 1);
        const QString kept = r.opener->opened.first();
        QCOMPARE(QFileInfo(kept).fileName(), QStringLiteral("季度报告.pdf"));
        // Goes up two levels, from the file to its folder and from there to the cache, so the file
        // lies exactly one folder below the cache directory.
        QCOMPARE(QFileInfo(QFileInfo(kept).absolutePath()).absolutePath(), r.cacheDir());
        QCOMPARE(readFileBytes(kept), bytes);
        QCOMPARE(r.downloads(kReportFile), 1);

        // Without this the text of the first open could still be there, and the check for an empty
        // bar below would say nothing about the second.
        r.clearBars();
        QVERIFY(r.run(r.page->_handleOpenFile(m)));
        // The same path twice shows that the second open reused the first file and made no copy
        // under another name.
        QCOMPARE(r.opener->opened, QStringList({kept, kept}));
        QCOMPARE(r.downloads(kReportFile), 1);
        QVERIFY(r.f.snack().isEmpty());

        QVERIFY(r.run(r.page->_handleShowInFolder(m)));
        QCOMPARE(r.opener->shown.size(), 1);
        // Same folder as the opened file but a different name, so the file kept for opening
        // doesn't serve here and the count goes from 1 to 2. The repeat finds this second file and
        // the count stays at 2.
        QCOMPARE(QFileInfo(r.opener->shown.first()).fileName(), kReportFile);
        QCOMPARE(QFileInfo(r.opener->shown.first()).absolutePath(), QFileInfo(kept).absolutePath());
        QCOMPARE(r.downloads(kReportFile), 2);
        QVERIFY(r.run(r.page->_handleShowInFolder(m)));
        QCOMPARE(r.opener->shown.size(), 2);
        QCOMPARE(r.downloads(kReportFile), 2);
    }

    // A file the server does not have is reported and kept nowhere, so the
    // next open asks the server again.
    void openOfAMissingFileKeepsNothing() {
        FileActionsRig r;
        QVERIFY(r.start());
        const MessageItem m =
            fileActionMessage(MessageItemType::file, QStringLiteral("/uploads/") + kMissingFile, QStringLiteral("absent.pdf"));
        // The request count has to equal the attempt, 1 and then 2. A remembered failure would
        // leave it at 1 on the second pass.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Otherwise the error text of the first attempt would satisfy the second attempt's
            // wait at once.
            r.clearBars();
            QVERIFY(r.run(r.page->_handleOpenFile(m)));
            QCOMPARE(r.downloads(kMissingFile), attempt);
            QVERIFY(r.f.runUntil([&] { return r.f.snack() == QStringLiteral("打开失败: HTTP 404"); }));
        }
        QVERIFY(r.opener->opened.isEmpty());
        QDirIterator files(r.cacheDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString name = QFileInfo(files.next()).fileName();
            // Looks for the message's name and for anything starting with the URL's name, so a
            // partial download with a suffix added is caught too. Other files in the cache are
            // allowed.
            QVERIFY2(!name.contains(QStringLiteral("absent")) && !name.startsWith(kMissingFile), qPrintable(name));
        }
    }

    // A name from the message is cut to a plain file name: the kept file
    // stays inside its folder of the cache, the save dialog proposes the
    // plain name. Cancelling that dialog downloads nothing.
    void hostileNamesStayInsideTheirFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");     // the kept file's name
        QTest::addColumn<QString>("proposed"); // %1: the current milliseconds
        QTest::newRow("plain") << "报告.pdf" << "报告.pdf" << "报告.pdf";
        // Only the part after the last separator survives: "../../.bashrc" gives ".bashrc",
        // leading dot included.
        QTest::newRow("parent steps") << "../../.bashrc" << ".bashrc" << ".bashrc";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd" << "passwd";
        QTest::newRow("climb in the middle") << "a/../../b/x.txt" << "x.txt" << "x.txt";
        // Backslashes count as separators on every platform, so "..\\..\\run.sh" gives "run.sh".
        QTest::newRow("backslashes") << "..\\..\\run.sh" << "run.sh" << "run.sh";
        // Nothing usable is left of "..", so a fixed name steps in: plain "file" in the cache,
        // "file_" plus the time in the dialog. The same holds for "." and for "docs/", whose last
        // part is empty.
        QTest::newRow("parent only") << ".." << "file" << "file_%1";
        QTest::newRow("dot") << "." << "file" << "file_%1";
        QTest::newRow("a folder") << "docs/" << "file" << "file_%1";
        QTest::newRow("control characters") << "a\n\tb.txt" << "ab.txt" << "ab.txt";
    }
    void hostileNamesStayInsideTheirFolder() {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        QFETCH(QString, proposed);
        FileActionsRig r;
        QVERIFY(r.start());
        QVERIFY(r.upload(kBlobFile, "payload"));
        const MessageItem m = fileActionMessage(MessageItemType::file, QStringLiteral("/uploads/") + kBlobFile, name);

        // Read before the save because the proposed name must match to the millisecond, so the
        // scheduler's clock must not move before the name is built. For rows without %1, arg()
        // leaves the text as it is.
        const qint64 ms = scheduler().nowMs();
        // No nextSavePath is set, so the dialog ends without a choice. The save runs before the
        // open so that the download count of 0 can only be about the save.
        QVERIFY(r.run(r.page->_handleSaveAs(m)));
        QCOMPARE(r.f.rig.platform().fileDialogs->saveAsked.size(), 1);
        QCOMPARE(r.f.rig.platform().fileDialogs->saveAsked.first(),
                 qMakePair(QStringLiteral("保存文件"), proposed.arg(ms)));
        QCOMPARE(r.downloads(kBlobFile), 0);
        QVERIFY(r.f.snack().isEmpty());

        QVERIFY(r.run(r.page->_handleOpenFile(m)));
        QCOMPARE(r.opener->opened.size(), 1);
        const QString path = r.opener->opened.first();
        // A path that cleanPath leaves unchanged has no "." or ".." steps, so the folder check
        // below can't be met by a path that climbs out and back.
        QCOMPARE(QDir::cleanPath(path), path);
        QCOMPARE(QFileInfo(path).fileName(), kept);
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).absolutePath(), r.cacheDir());
        QCOMPARE(readFileBytes(path), QByteArray("payload"));
    }

    // The save proposes a name by the message's kind and downloads to the
    // chosen file; a file the server does not have leaves nothing there.
    void saveAsDownloadsToTheChosenFile_data() {
        QTest::addColumn<MessageItemType>("type");
        // O() stands for a message without a name, where the proposal falls back to one made from
        // the kind and the time.
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("proposed"); // %1: the current milliseconds
        QTest::addColumn<QString>("bar");
        using O = std::optional<QString>;
        const QString saved = QStringLiteral("文件已保存");
        // With the clock at 5000 the proposal is "voice_5000.m4a". The extension follows the
        // message's kind, not the ".bin" of the URL.
        QTest::newRow("voice") << MessageItemType::voice << O() << true << "voice_%1.m4a" << saved;
        QTest::newRow("image") << MessageItemType::image << O() << true << "image_%1.jpg" << saved;
        QTest::newRow("video") << MessageItemType::video << O() << true << "video_%1.mp4" << saved;
        // A nameless file gets no extension, as its kind doesn't suggest one.
        QTest::newRow("file without a name") << MessageItemType::file << O() << true << "file_%1" << saved;
        QTest::newRow("file") << MessageItemType::file << O("plan.txt") << true << "plan.txt" << saved;
        QTest::newRow("not on the server") << MessageItemType::file << O("gone.txt") << false << "gone.txt"
                                           << "保存失败: HTTP 404";
    }
    void saveAsDownloadsToTheChosenFile() {
        QFETCH(MessageItemType, type);
        QFETCH(std::optional<QString>, name);
        QFETCH(bool, onServer);
        QFETCH(QString, proposed);
        QFETCH(QString, bar);
        FileActionsRig r;
        QVERIFY(r.start());
        if (onServer) QVERIFY(r.upload(kSavedFile, "saved bytes"));
        // A fresh, empty folder, so the count of entries at the end covers only what the save
        // wrote. It is removed when the test returns.
        QTemporaryDir target;
        const QString chosen = target.filePath(QStringLiteral("chosen.bin"));
        // Must be set before the save, since the dialog answers with it. The name differs from all
        // the proposals, which shows that the chosen path decides where the file goes.
        r.f.rig.platform().fileDialogs->nextSavePath = chosen;
        const MessageItem m = fileActionMessage(type, QStringLiteral("/uploads/") + kSavedFile, name);

        const qint64 ms = scheduler().nowMs();
        QVERIFY(r.run(r.page->_handleSaveAs(m)));
        QCOMPARE(r.f.rig.platform().fileDialogs->saveAsked.last().second, proposed.arg(ms));
        QCOMPARE(r.f.snack(), bar);
        QCOMPARE(QFileInfo::exists(chosen), onServer);
        if (onServer) QCOMPARE(readFileBytes(chosen), QByteArray("saved bytes"));
        // Hidden files are counted too, so a temporary file left beside the target fails the test
        // after a good download as well as after a 404.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), onServer ? 1 : 0);
    }

    // Without a media address every action answers with its fixed text.
    void noFileAnswersWithItsText_data() {
        // 0 opens, 1 shows in the folder, 2 saves; the numbers must agree with the choice made in
        // the test below.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("bar");
        QTest::newRow("open") << 0 << "文件不存在";
        QTest::newRow("show in folder") << 1 << "文件不存在";
        QTest::newRow("save") << 2 << "无法保存：文件不存在";
    }
    void noFileAnswersWithItsText() {
        QFETCH(int, action);
        QFETCH(QString, bar);
        FileActionsRig r;
        QVERIFY(r.start());
        const MessageItem m = fileActionMessage(MessageItemType::file, QString(), QStringLiteral("a.txt"));
        // The conditional calls just the selected coroutine, so the other two actions never start.
        QCoro::Task<void> task = action == 0   ? r.page->_handleOpenFile(m)
                                 : action == 1 ? r.page->_handleShowInFolder(m)
                                               : r.page->_handleSaveAs(m);
        QVERIFY(r.run(std::move(task)));
        QCOMPARE(r.f.snack(), bar);
        // The actions must stop before they reach the platform: nothing opened, nothing shown and
        // no save dialog.
        QVERIFY(r.opener->opened.isEmpty() && r.opener->shown.isEmpty());
        QVERIFY(r.f.rig.platform().fileDialogs->saveAsked.isEmpty());
    }

    // The menu of a file message hands its three file items to the actions.
    void menuRunsTheFileActions() {
        FileActionsRig r;
        QVERIFY(r.start());
        QVERIFY(r.upload(kMenuFile, "menu bytes"));
        const MessageItem m =
            fileActionMessage(MessageItemType::file, QStringLiteral("/uploads/") + kMenuFile, kMenuFile);
        // Opens the menu afresh, clicks the item with the given label and returns false if the
        // menu or the item isn't there. It returns once the click is delivered, not when the
        // action has ended.
        const auto choose = [&](const QString &label) {
            r.page->_showMessageOptions(m, r.page->mapToGlobal(QPoint(200, 200)));
            MessageContextMenu *menu = r.page->messageMenu();
            if (!menu) return false;
            // Lets the opening animation finish, so that the item rectangles are read and clicked
            // with the menu in its final state.
            r.f.rig.sched->advance(kFileMenuRun);
            // Stays at -1 when no label matches, which turns a renamed or absent item into a
            // failure instead of a click on the wrong one.
            int index = -1;
            for (int i = 0; i < menu->items().size(); ++i)
                if (menu->items()[i].label == label) index = i;
            if (index < 0) return false;
            QTest::mousePress(menu, Qt::LeftButton, {}, menu->itemRect(index).center());
            QTest::mouseRelease(menu, Qt::LeftButton, {}, menu->itemRect(index).center());
            // Gives the menu time to react to the click before the next call opens another one.
            r.f.rig.sched->advance(kFileMenuRun);
            return true;
        };
        QVERIFY(choose(QStringLiteral("使用默认应用打开")));
        // The menu hands back no task to wait for, so the test waits for the recorded effect
        // before it chooses the next item.
        QVERIFY(r.f.runUntil([&] { return r.opener->opened.size() == 1; }));
        QVERIFY(choose(QStringLiteral("在文件管理器中显示")));
        QVERIFY(r.f.runUntil([&] { return r.opener->shown.size() == 1; }));
        QVERIFY(choose(QStringLiteral("存储到...")));
        QVERIFY(r.f.runUntil([&] { return r.f.rig.platform().fileDialogs->saveAsked.size() == 1; }));
        QCOMPARE(r.f.rig.platform().fileDialogs->saveAsked.first().second, kMenuFile);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the class; without it the program wouldn't link.
LIRUNE_TEST_MAIN(MessageFileActionsTest)
#include "message_file_actions_test.moc"
