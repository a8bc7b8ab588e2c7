// Two real Lirune processes signed in as two seeded users of the test server:
// alice drops a picture onto her open conversation (dragged from another
// process, as from a file manager) and sends a document through the
// attachment menu's "文件" and the open-file dialog; brian's window shows
// the picture at its bubble size and the document's bubble.
#include "attach_menu_points.h"
#include "build_dir.h"
#include "test_main.h"
#include "two_client_rig.h"

#include <climits>

using namespace lirune;
using namespace lirune::test;
using namespace lirune::test::e2e;

namespace {

// A colour the application never paints: the dropped picture is filled with
// it. The upload is compressed on the way, which moves the colour by up to
// about 16 per channel (8149c9 seen for 7a3cc8); nothing else on the screen
// comes near this purple.
constexpr QRgb kPictureFill = 0xFF7A3CC8;

bool nearPictureFill(QRgb c) {
    return qAbs(qRed(c) - qRed(kPictureFill)) <= 24 && qAbs(qGreen(c) - qGreen(kPictureFill)) <= 24 &&
           qAbs(qBlue(c) - qBlue(kPictureFill)) <= 24;
}

// The box of the picture's colour in the conversation area (null when none).
QRect pictureBox(const QImage &image) {
    if (image.isNull()) return {};
    const QRect area = kConversationArea.intersected(image.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (nearPictureFill(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Rows below y whose incoming edge column holds the white incoming fill.
int incomingRowsBelow(const QImage &image, int y) {
    const QRect area = kConversationArea.intersected(image.rect());
    int n = 0;
    for (int row = y; row <= area.bottom(); ++row)
        for (int x = area.left() + 14; x <= area.left() + 24; ++x)
            if (image.pixel(x, row) == 0xFFFFFFFF) {
                ++n;
                break;
            }
    return n;
}

// A visible window of the process other than `main` (its open-file dialog).
QString otherWindowOf(const QString &display, qint64 pid, const QString &main) {
    for (int i = 0; i < 100; ++i) {
        const QStringList ids =
            xdotool(display, {"search", "--onlyvisible", "--pid", QString::number(pid)}).split(QLatin1Char('\n'));
        for (const QString &id : ids)
            if (!id.isEmpty() && id != main) return id;
        QTest::qWait(100);
    }
    return {};
}

// The last message of their chat on the server, when `sender` sent it with
// `type`.
const testserver::Message *lastMessageOf(testserver::TestServer &server, qint64 a, qint64 b, qint64 sender, int type) {
    testserver::Chat *chat = server.store().privateChatBetween(a, b);
    if (!chat || chat->messages.empty()) return nullptr;
    const testserver::Message &m = chat->messages.back();
    return m.senderId == sender && m.type == type ? &m : nullptr;
}

} // namespace

class AttachmentsE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;

private Q_SLOTS:
    void initTestCase() { startSeededServer(_server, _users); }
    void cleanupTestCase() { forgetStoredSession(); }

    void droppedPictureAndPickedFileReachTheOtherWindow() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser alice = _users[0], brian = _users[1];
        QTemporaryDir files;
        QVERIFY(files.isValid());
        // 400 × 300: a bubble 280 wide and 210 high.
        const QString picture = files.filePath(QStringLiteral("beach.png"));
        QImage fill(400, 300, QImage::Format_RGB32);
        fill.fill(kPictureFill);
        QVERIFY(fill.save(picture));
        const QString documentName = QStringLiteral("plan-2026.txt");
        const QString document = files.filePath(documentName);
        {
            QFile f(document);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("08:30 出发\n");
        }

        ChatInTwoWindows w;
        QVERIFY2(w.open(_server, alice, brian, QStringLiteral("light"), QStringLiteral("照片发我一下")), qPrintable(w.failure));

        // The drag source beside alice's window; the pointer carries the
        // picture from it into her conversation and lets go there.
        w.a.raise(display);
        const QRect aRect = w.a.window.rect;
        const QPoint sourceAt(aRect.right() + 40, aRect.top() + 100);
        LiruneProcess source(lirune::test::buildDir() + QStringLiteral("/tests/tools/lirune_drag_source"));
        QProcessEnvironment env = source.environment();
        env.insert(QStringLiteral("LIRUNE_DRAG_SOURCE_AT"), QStringLiteral("%1,%2").arg(sourceAt.x()).arg(sourceAt.y()));
        env.insert(QStringLiteral("LIRUNE_DRAG_SOURCE_FILES"), picture);
        source.setEnvironment(env);
        QVERIFY(source.start());
        struct SourceStop {
            LiruneProcess &p;
            ~SourceStop() { p.stop(); }
        } sourceStop{source};
        QVERIFY2(source.waitForOutput(QStringLiteral("drag source ready"), 10000), qPrintable(source.output()));
        QTest::qWait(500);
        const QPoint dropAt = aRect.topLeft() + kConversationArea.center();
        const auto moveTo = [&](QPoint p) {
            xdotool(display, {"mousemove", QString::number(p.x()), QString::number(p.y())});
            QTest::qWait(120);
        };
        moveTo(sourceAt + QPoint(80, 80));
        xdotool(display, {"mousedown", "1"});
        QTest::qWait(300);
        for (int i = 1; i <= 8; ++i) moveTo(sourceAt + QPoint(80, 80) + (dropAt - sourceAt - QPoint(80, 80)) * i / 8);
        moveTo(dropAt + QPoint(4, 4));
        QTest::qWait(400);
        w.a.shot(display, QStringLiteral("drop_overlay_a"));
        moveTo(dropAt);
        xdotool(display, {"mouseup", "1"});
        QVERIFY2(source.waitForOutput(QStringLiteral("drag ended"), 10000), qPrintable(source.output()));
        QVERIFY2(!source.output().contains(QStringLiteral("drag ended 0")), qPrintable(source.output()));

        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return lastMessageOf(_server, alice.id, brian.id, alice.id, 2) != nullptr; }, 20000));

        // "文件" in the attachment menu (four entries in a private chat),
        // then the path typed into the open-file dialog.
        w.a.focusAndClick(display, kAttachButton.center());
        QTest::qWait(500);
        const QImage menu = w.a.shot(display, QStringLiteral("attach_menu_a"));
        w.a.focusAndClick(display, attachMenuEntry(menu.size(), 1, 4));
        const QString dialog = otherWindowOf(display, w.a.app.pid(), w.a.window.id);
        QVERIFY2(!dialog.isEmpty(), "no open-file dialog");
        xdotool(display, {"windowfocus", "--sync", dialog});
        QTest::qWait(300);
        xdotool(display, {"type", "--delay", "20", document});
        QTest::qWait(300);
        xdotool(display, {"key", "Return"});
        QTest::qWait(500);
        // A first Return the dialog's completion took leaves it open.
        if (xdotool(display, {"search", "--onlyvisible", "--pid", QString::number(w.a.app.pid())}).contains(dialog))
            xdotool(display, {"key", "Return"});
        QVERIFY(testserver::TestServer::waitUntil(
            [&] { return lastMessageOf(_server, alice.id, brian.id, alice.id, 5) != nullptr; }, 20000));
        const testserver::Message *sentFile = lastMessageOf(_server, alice.id, brian.id, alice.id, 5);
        QCOMPARE(QString::fromStdString(sentFile->content["file"].value("name", std::string())), documentName);
        w.a.shot(display, QStringLiteral("attachments_sent_a"));
        w.quit(w.a);

        // Brian: the picture, 280 × 210 as its 4:3 size gives, then the file.
        const auto arrived = [](const QImage &i) {
            const QRect box = pictureBox(i);
            return qAbs(box.width() - 280) <= 2 && box.height() >= 150 && box.height() <= 212 &&
                   incomingRowsBelow(i, box.bottom() + 8) >= 30;
        };
        const QImage bEnd = shotWhen(w.b, display, QStringLiteral("attachments_received_b"), arrived);
        const QRect box = pictureBox(bEnd);
        QVERIFY2(arrived(bEnd), qPrintable(QStringLiteral("picture at %1,%2 %3 × %4, file rows %5")
                                               .arg(box.x())
                                               .arg(box.y())
                                               .arg(box.width())
                                               .arg(box.height())
                                               .arg(incomingRowsBelow(bEnd, box.bottom() + 8))));
        QVERIFY2(box.left() < kConversationArea.left() + 40, "the picture is not on the incoming side");
        w.b.app.stop();
    }
};

LIRUNE_TEST_MAIN(AttachmentsE2eTest)
#include "attachments_e2e_test.moc"
