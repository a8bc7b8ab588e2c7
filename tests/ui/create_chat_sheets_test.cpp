/*
 * Drives the sheets that create a group or a channel: the choices made in them, the request sent,
 * where the new chat opens, dragging, and picking an avatar. A test starts the rig, which fills
 * the server with chats, shows a sheet over its window, settles, acts through the sheet's
 * controls, and then reads the request body, the router or the selection providers. The avatar
 * tests also count files in the application's temporary folder, which the tests share, so each
 * waits until its own files are gone. A created or closed sheet is deleted, so tests that outlast
 * it hold it in a guarded pointer.
 */
#include "chat_create_ui_rig.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "core/utils/app_temp_dir.h"
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"
#include "features/chat/widgets/chat_create/create_channel_sheet.h"
#include "features/chat/widgets/chat_create/create_group_sheet.h"
#include "features/contacts/pages/contacts_page.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "shared/widgets/image_file_picker.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace lirune;
using namespace lirune::test;

namespace {

// Alice with private chats with Bob and Carol and a group.
struct CreateSheetsUi : ChatCreateUi {
    // The chats are created by the callback given to the base rig, and the start counts as done
    // only when the chat list holds all three of them.
    bool start() {
        return ChatCreateUi::start([this] {
                   server().createPrivateChat(rig.alice.id, rig.bob.id);
                   server().createPrivateChat(rig.alice.id, rig.carol.id);
                   server().createGroup(rig.alice.id, {rig.bob.id}, QStringLiteral("Old group"));
               }) &&
               rig.state().regularChats.size() >= 3;
    }
    // The list has one row for each option in the same order, so the option's index is also its
    // row. A real click is sent to the row's centre, which tests the hit area as well as the
    // choice.
    void clickRowOf(CreateGroupSheet *sheet, const QString &uuid) {
        for (int i = 0; i < sheet->options().size(); ++i) {
            if (sheet->options()[i].uuid != uuid) continue;
            auto *list = sheet->memberList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(i).center());
            return;
        }
        QFAIL("no such candidate");
    }
    // The keys come back separately, in the order in which they were sent, so a test can check
    // that order and also which keys were left out.
    Json lastCreate(QStringList *keys) { return lastBody(QStringLiteral("/chat/create"), "POST", keys); }
};

// The sheet of either kind, shown over the rig's window (800 px high).
QWidget *showCreateSheet(CreateSheetsUi &f, bool channel) {
    // Both kinds are handed back as plain widgets, which is all that the drag and avatar tests
    // need.
    if (channel) return showCreateChannelSheet(f.nav, *f.rig.c);
    return showCreateGroupSheet(f.nav, *f.rig.c);
}

// The picker answers with a 2400 × 1800 picture while it lives.
struct LargePicturePicker {
    // Has to stay above the path, which is built from it when the members are initialised in
    // order.
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("create_sheet_avatar_source.png"));
    // The picker is installed only when the picture has really been written, so false leaves the
    // usual one in place.
    bool ready() {
        QImage picture(2400, 1800, QImage::Format_ARGB32);
        picture.fill(QColor(0x33, 0x99, 0x66));
        if (!dir.isValid() || !picture.save(source)) return false;
        // Answers with a future that is already complete, so no file dialog opens. The path is
        // captured by copy, which keeps the answer independent of this object.
        ImageFilePicker::setPickerForTests([path = source](QWidget *) {
            Completer<std::optional<QString>> c;
            c.complete(path);
            return c.future();
        });
        return true;
    }
    // The picker is set for the whole program, so it is taken out again here. Tests declare this
    // object before the rig, and so it outlives the sheets that may ask for a picture.
    ~LargePicturePicker() { ImageFilePicker::setPickerForTests({}); }
};

// The sheets' copies of picked pictures still in the temporary folder.
QStringList sheetPictureCopies() {
    // Lists what is on the disk now, without caching, so it can be polled until the files are
    // gone.
    return QDir(appTemporaryDirectory()).entryList({QStringLiteral("picked_sheet_avatar_*")}, QDir::Files);
}
// Cropped avatars and composed grids waiting in the temporary folder.
QStringList sheetAvatarFiles() {
    return QDir(appTemporaryDirectory())
        .entryList({QStringLiteral("cropped_avatar_*"), QStringLiteral("group_grid_*")}, QDir::Files);
}

// Null when no dialog is open and also when the widget of that name is of another type, so callers
// can use it as a condition while they wait.
AvatarCropDialog *openCropDialog(QWidget *root) {
    return dynamic_cast<AvatarCropDialog *>(root->findChild<QWidget *>(QStringLiteral("avatarCropDialog")));
}

// The refusal stands in the body's code, while the test sends it with HTTP status 200: the sheet
// has to read the envelope and not just the status.
QByteArray refusedCreate() {
    return testserver::envelope(409, QStringLiteral("名称已被占用"), nullptr);
}

} // namespace

class CreateChatSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    // Candidates are the private rows with a peer uuid; members go out in
    // the order they were chosen; without a picture the grid is uploaded;
    // the new chat opens with its name encoded.
    void groupRequestFollowsTheChoices() {
        CreateSheetsUi f;
        QVERIFY(f.start());
        auto *sheet = showCreateGroupSheet(f.nav, *f.rig.c);
        f.settle();
        QCOMPARE(sheet->header()->title(), QStringLiteral("新建群组"));
        QVERIFY(sheet->privateOption()->isSelected());
        QVERIFY(!sheet->publicOption()->isSelected());
        QStringList uuids;
        // Three chats give two candidates, because the group has no single peer to add. The order
        // isn't part of the check.
        for (const GroupMemberOption &o : sheet->options()) uuids << o.uuid;
        QCOMPARE(uuids.size(), 2);
        QVERIFY(uuids.contains(f.rig.bob.uuid));
        QVERIFY(uuids.contains(f.rig.carol.uuid));
        QVERIFY(!sheet->header()->createButton()->isEnabled());

        // A name of blanks only doesn't count, so the button stays disabled even after a member is
        // chosen.
        sheet->nameField()->field()->setText(QStringLiteral("   "));
        f.clickRowOf(sheet, f.rig.bob.uuid);
        QVERIFY(!sheet->header()->createButton()->isEnabled()); // blank name
        // A click on a chosen row removes it again, and a new choice goes to the end: Bob, then
        // Bob and Carol, then Carol, then Carol and Bob.
        f.clickRowOf(sheet, f.rig.carol.uuid);
        f.clickRowOf(sheet, f.rig.bob.uuid);
        f.clickRowOf(sheet, f.rig.bob.uuid);
        QCOMPARE(sheet->selected(), (QStringList{f.rig.carol.uuid, f.rig.bob.uuid}));
        QCOMPARE(sheet->countText(), QStringLiteral("选择成员  已选择 2"));
        QVERIFY(sheet->strip()->isVisible());
        QCOMPARE(sheet->strip()->memberCount(), 2);
        sheet->nameField()->field()->setText(QStringLiteral(" Hikers & Co "));
        QVERIFY(sheet->header()->createButton()->isEnabled());
        f.settle();
        QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("create_group_sheet"))));

        // The close badge removes a member.
        QTest::mouseClick(sheet->strip(), Qt::LeftButton, {}, sheet->strip()->badgeRect(0).center());
        // Badge 0 belongs to Carol, who was first, so Bob is left. Choosing Carol again puts her
        // last, and that is the order the request has to carry below.
        QCOMPARE(sheet->selected(), QStringList{f.rig.bob.uuid});
        f.clickRowOf(sheet, f.rig.carol.uuid);

        // Counted beforehand, so the later check sees just the one upload that creating the group
        // adds.
        const int uploads = f.rig.requests(QStringLiteral("/upload/avatar"));
        // Turns null when the sheet is deleted, which is how the test sees that it closed after
        // the success.
        QPointer<CreateGroupSheet> watch(sheet);
        sheet->header()->createButton()->click();
        QVERIFY(f.waitUntil([&] { return f.rig.requests(QStringLiteral("/chat/create")) == 1; }));
        QStringList keys;
        const Json body = f.lastCreate(&keys);
        QCOMPARE(keys, (QStringList{"type", "name", "member_ids", "is_public", "avatar"}));
        QCOMPARE(body["type"].get<int>(), 2);
        // The name was typed with blanks at both ends and is sent without them.
        QCOMPARE(QString::fromStdString(body["name"].get<std::string>()), QStringLiteral("Hikers & Co"));
        QCOMPARE(QString::fromStdString(body["member_ids"][0].get<std::string>()), f.rig.bob.uuid);
        QCOMPARE(QString::fromStdString(body["member_ids"][1].get<std::string>()), f.rig.carol.uuid);
        QCOMPARE(body["is_public"].get<bool>(), false);
        QCOMPARE(f.rig.requests(QStringLiteral("/upload/avatar")), uploads + 1);
        QVERIFY(f.waitUntil([&] { return sheetAvatarFiles().isEmpty(); })); // the grid goes once uploaded
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation().startsWith(QStringLiteral("/chat/")); }));
        f.settle();
        QVERIFY(!watch);
        // The ampersand has to be encoded, or the name would end at "Hikers " and the rest would
        // be read as another parameter.
        QVERIFY2(f.router->currentLocation().endsWith(QStringLiteral("?name=Hikers%20%26%20Co&type=group")),
                 qPrintable(f.router->currentLocation()));
        // The new group is at the head of the chat list without a reload by the test.
        QCOMPARE(f.rig.state().regularChats.first().name, QStringLiteral("Hikers & Co"));
    }

    // A refusal keeps the sheet open with the server's words, and the
    // create button usable again; nothing opens.
    void refusalKeepsTheSheet_data() {
        QTest::addColumn<bool>("channel");
        QTest::newRow("group") << false;
        QTest::newRow("channel") << true;
    }
    void refusalKeepsTheSheet() {
        QFETCH(bool, channel);
        CreateSheetsUi f;
        QVERIFY(f.start());
        const QString before = f.router->currentLocation();
        // Set before the sheet is shown, so that the one request to create a chat meets the
        // refusal.
        f.server().failNext("POST", QStringLiteral("/chat/create"), 200, refusedCreate());
        QPointer<QWidget> sheet;
        // A plain pointer into the sheet: below, the sheet is checked to be alive before the
        // button is read again.
        CreateSheetButton *create = nullptr;
        if (channel) {
            auto *s = showCreateChannelSheet(f.nav, *f.rig.c);
            s->nameField()->field()->setText(QStringLiteral("News"));
            sheet = s;
            create = s->header()->createButton();
        } else {
            auto *s = showCreateGroupSheet(f.nav, *f.rig.c);
            s->nameField()->field()->setText(QStringLiteral("Hikers"));
            // A group needs a member as well as a name before its button is enabled; the channel
            // above needs the name only.
            s->toggle(f.rig.bob.uuid);
            sheet = s;
            create = s->header()->createButton();
        }
        f.settle();
        create->click();
        // The button is busy as soon as the click returns, before any reply, so a second click
        // can't send the request twice.
        QVERIFY(create->isBusy());
        QVERIFY(!create->isEnabled());
        // The server's own words reach the user, not a general message.
        QVERIFY(f.waitUntil([&] { return f.bar() == QStringLiteral("名称已被占用"); }));
        f.settle();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(!create->isBusy());
        QVERIFY(create->isEnabled());
        QCOMPARE(f.router->currentLocation(), before);
        QVERIFY(f.root->grab().save(
            artifactPath(channel ? QStringLiteral("create_channel_refused") : QStringLiteral("create_group_refused"))));
    }

    void fromTheDesktopHomeTheChatOpensInTheContentPane_data() {
        QTest::addColumn<bool>("channel");
        QTest::newRow("group") << false;
        QTest::newRow("channel") << true;
    }
    // Opened from the desktop home, the created chat is selected for the
    // content pane; no page of its own is pushed over the window.
    void fromTheDesktopHomeTheChatOpensInTheContentPane() {
        // The last argument of the two calls tells the sheet that it was opened from the desktop
        // home.
        QFETCH(bool, channel);
        CreateSheetsUi f;
        QVERIFY(f.start());
        const QString before = f.router->currentLocation();
        QPointer<QWidget> sheet;
        if (channel) {
            auto *s = showCreateChannelSheet(f.nav, *f.rig.c, true);
            s->nameField()->field()->setText(QStringLiteral("News"));
            sheet = s;
            s->header()->createButton()->click();
        } else {
            auto *s = showCreateGroupSheet(f.nav, *f.rig.c, true);
            s->nameField()->field()->setText(QStringLiteral("Hikers"));
            s->toggle(f.rig.bob.uuid);
            sheet = s;
            f.settle();
            s->header()->createButton()->click();
        }
        // The selection is set only after the server has created the chat, so it is awaited before
        // the sheet and the details are checked.
        QVERIFY(f.waitUntil([&] { return f.rig.c->read(selectedChatIdProvider)->value().has_value(); }));
        f.settle();
        QVERIFY(!sheet);
        const std::optional<SelectedChatInfo> info = f.rig.c->read(selectedChatInfoProvider)->value();
        QVERIFY(info);
        // The id and the details are kept in two providers and have to agree.
        QCOMPARE(info->chatId, *f.rig.c->read(selectedChatIdProvider)->value());
        QCOMPARE(info->name, std::optional<QString>(channel ? QStringLiteral("News") : QStringLiteral("Hikers")));
        QCOMPARE(info->type, std::optional<ChatType>(channel ? ChatType::channel : ChatType::group));
        // An unchanged location shows that the router was not used at all.
        QCOMPARE(f.router->currentLocation(), before);
    }

    // A channel starts public; a blank description and no picture leave
    // their keys out; a description is sent trimmed.
    void channelRequest_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("keys");
        // A plain string literal is accepted for a QString column. The blank description drops out
        // of the expected keys, and "avatar" is in neither list, as no picture is chosen.
        QTest::newRow("blank description") << "  \n " << QStringList{"type", "name", "is_public"};
        QTest::newRow("description") << "  daily news \n" << QStringList{"type", "name", "description", "is_public"};
    }
    void channelRequest() {
        QFETCH(QString, description);
        QFETCH(QStringList, keys);
        CreateSheetsUi f;
        QVERIFY(f.start());
        auto *sheet = showCreateChannelSheet(f.nav, *f.rig.c);
        f.settle();
        QCOMPARE(sheet->header()->title(), QStringLiteral("新建频道"));
        QVERIFY(sheet->publicOption()->isSelected());
        sheet->nameField()->field()->setText(QStringLiteral("  "));
        QVERIFY(!sheet->header()->createButton()->isEnabled());
        sheet->nameField()->field()->setText(QStringLiteral("Daily"));
        sheet->descriptionField()->setPlainText(description);
        // Goes to private and back, so both options prove to work and the request still carries
        // the public state.
        QTest::mouseClick(sheet->privateOption(), Qt::LeftButton);
        QVERIFY(!sheet->isPublic());
        QTest::mouseClick(sheet->publicOption(), Qt::LeftButton);
        f.settle();
        // The row's tag is a C string, so it is compared by content; the sheet is pictured once,
        // with the description filled in.
        if (QTest::currentDataTag() == QLatin1String("description"))
            QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("create_channel_sheet"))));
        const int uploads = f.rig.requests(QStringLiteral("/upload/avatar"));
        sheet->header()->createButton()->click();
        QVERIFY(f.waitUntil([&] { return f.rig.requests(QStringLiteral("/chat/create")) == 1; }));
        QStringList sent;
        const Json body = f.lastCreate(&sent);
        QCOMPARE(sent, keys);
        QCOMPARE(body["type"].get<int>(), 3);
        QCOMPARE(body["is_public"].get<bool>(), true);
        if (body.contains("description"))
            QCOMPARE(QString::fromStdString(body["description"].get<std::string>()), QStringLiteral("daily news"));
        // Unlike a group, which uploads a composed grid when it has no picture, a channel without
        // one uploads nothing.
        QCOMPARE(f.rig.requests(QStringLiteral("/upload/avatar")), uploads);
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation().startsWith(QStringLiteral("/chat/")); }));
        QVERIFY(f.router->currentLocation().endsWith(QStringLiteral("?name=Daily&type=channel")));
    }

    // A drag on the sheet changes its height between half and 95 % of the
    // window (800 px); only below half does it move down, and past half of
    // that smallest height it closes.
    void sheetDragRange_data() {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("height"); // after the release; 0: closed
        // At 800 px the sheets open at 720 and 640, and a drag adds its distance: 720 + 300 is cut
        // to 760, 720 - 100 is 620, and 640 + 60 is 700. Down 350 would leave 370, only 30 under
        // the smallest height of 400, so the sheet returns to 400. Down 500 leaves 140, which is
        // 260 under it and past the 200 where it closes.
        QTest::newRow("group opens at 0.9") << false << 0 << 720;
        QTest::newRow("channel opens at 0.8") << true << 0 << 640;
        QTest::newRow("group up stops at 0.95") << false << -300 << 760;
        QTest::newRow("channel up stops at 0.95") << true << -300 << 760;
        QTest::newRow("group down a little") << false << 100 << 620;
        QTest::newRow("channel up a little") << true << -60 << 700;
        QTest::newRow("group down stops at half") << false << 350 << 400;
        QTest::newRow("channel down past half of half closes") << true << 500 << 0;
    }
    void sheetDragRange() {
        QFETCH(bool, channel);
        QFETCH(int, dy);
        QFETCH(int, height);
        CreateSheetsUi f;
        QVERIFY(f.start());
        QPointer<QWidget> sheet = showCreateSheet(f, channel);
        f.settle();
        ui::ModalRoute *route = ui::ModalRoute::of(sheet);
        QVERIFY(route);
        // The expected heights in the table hold for this height only.
        QCOMPARE(route->height(), 800);
        // Pressed on the sheet's top edge, where no control takes the press.
        const QPoint from(sheet->geometry().center().x(), sheet->geometry().top() + 4);
        // The events go to the route and the point is in its coordinates, the same in which the
        // sheet's geometry is given.
        QTest::mousePress(route, Qt::LeftButton, {}, from);
        // Four even steps, as a real drag would send: a distance of -300 passes through -75, -150,
        // -225 and -300.
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(route, from + QPoint(0, dy * step / 4));
        QTest::mouseRelease(route, Qt::LeftButton, {}, from + QPoint(0, dy));
        f.settle();
        // A closed sheet is deleted, so there is nothing left to measure.
        if (height == 0) {
            QVERIFY(!sheet);
            return;
        }
        QVERIFY(sheet);
        QCOMPARE(sheet->height(), height);
        // bottom() is the last pixel inside, so 799 means the sheet still stands on the lower edge
        // of the 800 px window.
        QCOMPARE(sheet->geometry().bottom(), 799);
    }

    // A picture from the library is cropped from a copy made to fit 800 px,
    // and the copy is deleted whether the crop is saved or cancelled.
    void pickedPictureFitsBeforeTheCrop_data() {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("save");
        QTest::newRow("group, saved") << false << true;
        QTest::newRow("channel, cancelled") << true << false;
    }
    void pickedPictureFitsBeforeTheCrop() {
        QFETCH(bool, channel);
        QFETCH(bool, save);
        // Created before the rig, so the picker stays in place until the sheets are gone.
        LargePicturePicker picker;
        QVERIFY(picker.ready());
        CreateSheetsUi f;
        QVERIFY(f.start());
        QWidget *sheet = showCreateSheet(f, channel);
        f.settle();
        auto *tile = dynamic_cast<AvatarPickTile *>(sheet->findChild<QAbstractButton *>(QStringLiteral("avatarPickTile")));
        QVERIFY(tile);
        tile->click();
        AvatarCropDialog *crop = nullptr;
        // The condition also stores the dialog it finds, so the pointer is set when the wait
        // succeeds. It waits for the picture too, which loads after the dialog has opened.
        QVERIFY(f.waitUntil([&] { return (crop = openCropDialog(f.root.get())) && crop->isLoaded(); }));
        QCOMPARE(crop->title(), channel ? QStringLiteral("裁剪频道头像") : QStringLiteral("裁剪群组头像"));
        // 2400 × 1800 is reduced to a third, which keeps the proportions and brings the longer
        // side to 800.
        QCOMPARE(crop->cropView()->image().size(), QSize(800, 600));
        QCOMPARE(sheetPictureCopies().size(), 1);
        (save ? crop->saveButton() : crop->cancelButton())->click();
        // The copy serves the crop only and goes when the dialog is done, whichever button closed
        // it.
        QVERIFY(f.waitUntil([&] { return sheetPictureCopies().isEmpty(); }));
        f.settle();
        QVERIFY(!openCropDialog(f.root.get()));
        QCOMPARE(tile->hasPicture(), save);
        // The crop is the sheet's until it goes.
        QCOMPARE(sheetAvatarFiles().size(), save ? 1 : 0);
        // The saved crop was never used for a chat, so closing the sheet has to delete it as well.
        ui::ModalRoute::closeFrom(sheet);
        f.settle();
        QVERIFY(f.waitUntil([&] { return sheetAvatarFiles().isEmpty(); }));
    }

    // The sheet closed while the copy is made, or the whole window taken
    // away with the crop open: the copy is deleted and nothing else happens.
    void closedMidwayLeavesNoCopy_data() {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("whileCropping");
        QTest::newRow("group closed while copying") << false << false;
        QTest::newRow("channel closed while copying") << true << false;
        QTest::newRow("group window gone while cropping") << false << true;
        QTest::newRow("channel window gone while cropping") << true << true;
    }
    void closedMidwayLeavesNoCopy() {
        QFETCH(bool, channel);
        QFETCH(bool, whileCropping);
        LargePicturePicker picker;
        QVERIFY(picker.ready());
        // Held in an optional so that the whole rig, window included, can be destroyed in the
        // middle of the test.
        std::optional<CreateSheetsUi> f(std::in_place);
        QVERIFY(f->start());
        QPointer<QWidget> sheet = showCreateSheet(*f, channel);
        f->settle();
        auto *tile = dynamic_cast<AvatarPickTile *>(sheet->findChild<QAbstractButton *>(QStringLiteral("avatarPickTile")));
        QVERIFY(tile);
        tile->click();
        // The copy is there as soon as the click returns, which proves that there is something to
        // delete below.
        QCOMPARE(sheetPictureCopies().size(), 1);
        if (whileCropping) {
            QVERIFY(f->waitUntil([&] {
                AvatarCropDialog *crop = openCropDialog(f->root.get());
                return crop && crop->isLoaded();
            }));
            // Takes the window, the sheet and the open crop dialog away together, without any of
            // them being closed first.
            f.reset();
            // The rig and its wait function are gone, so Qt's own wait runs the event loop, and
            // the condition captures nothing.
            QVERIFY(QTest::qWaitFor([] { return sheetPictureCopies().isEmpty(); }));
            return;
        }
        ui::ModalRoute::closeFrom(sheet);
        QVERIFY(f->waitUntil([&] { return sheetPictureCopies().isEmpty(); }));
        // Settled once more after the copy is gone, to give a crop dialog that opens late the
        // chance to show up in the check below.
        f->settle();
        QVERIFY(!sheet);
        QVERIFY(!openCropDialog(f->root.get()));
    }

    // With no private chats the list says so.
    // The contacts page's tiles open the two sheets.
    void contactTilesOpenTheSheets() {
        // The plain rig will do, as no chats are needed to open the sheets.
        ChatCreateUi f;
        QVERIFY(f.start());
        QPointer<ContactsPage> page = new ContactsPage(*f.rig.c, false);
        f.nav->push(page, ui::PageKind::slide);
        f.settle();
        auto *groupTile = page->findChild<QAbstractButton *>(QStringLiteral("createGroupTile"));
        auto *channelTile = page->findChild<QAbstractButton *>(QStringLiteral("createChannelTile"));
        QVERIFY(groupTile && channelTile);
        groupTile->click();
        f.settle();
        // The sheets are shown over the whole window, so they are looked for below its root and
        // not below the page.
        auto *group = dynamic_cast<CreateGroupSheet *>(f.root->findChild<QWidget *>(QStringLiteral("createGroupSheet")));
        QVERIFY(group && group->isVisible());
        group->header()->cancelButton()->click();
        f.settle();
        // The first sheet has to be gone before the second tile is clicked, or it would take the
        // click's place on the screen.
        QVERIFY(!f.root->findChild<QWidget *>(QStringLiteral("createGroupSheet")));
        QVERIFY(page);
        // Looked up afresh, so the click doesn't depend on the tile found before the first sheet
        // was shown.
        channelTile = page->findChild<QAbstractButton *>(QStringLiteral("createChannelTile"));
        QVERIFY(channelTile);
        channelTile->click();
        f.settle();
        auto *channel = dynamic_cast<CreateChannelSheet *>(f.root->findChild<QWidget *>(QStringLiteral("createChannelSheet")));
        QVERIFY(channel && channel->isVisible());
    }

    // This rig starts without private chats, and so the sheet has nobody to offer: a label takes
    // the place of the list.
    void noCandidates() {
        ChatCreateUi f;
        QVERIFY(f.start());
        auto *sheet = showCreateGroupSheet(f.nav, *f.rig.c);
        f.settle();
        QVERIFY(sheet->options().isEmpty());
        QVERIFY(sheet->emptyLabel()->isVisible());
        QCOMPARE(sheet->emptyLabel()->text(), QStringLiteral("暂无联系人"));
        QVERIFY(!sheet->memberList()->isVisible());
    }

    // Choosing the first member and removing the last one leaves every row
    // where it was: a quick second click lands on the row the pointer is on.
    void rowsStayUnderThePointer() {
        CreateSheetsUi f;
        QVERIFY(f.start());
        auto *sheet = showCreateGroupSheet(f.nav, *f.rig.c);
        f.settle();
        QVERIFY(sheet->options().size() >= 2);
        auto *list = sheet->memberList();
        // Measured on the sheet and not in the list, so a list that is pushed down by the strip of
        // chosen members is noticed as well as one that scrolls.
        const auto rowOnSheet = [&](int row) { return list->viewport()->mapTo(sheet, list->rowRect(row).topLeft()); };
        const QPoint first = rowOnSheet(0), second = rowOnSheet(1);
        f.clickRowOf(sheet, sheet->options()[0].uuid);
        f.settle();
        QCOMPARE(sheet->selected().size(), 1);
        QCOMPARE(rowOnSheet(0), first);
        QCOMPARE(rowOnSheet(1), second);
        // The second is chosen and dropped again, then the first is dropped, so the choice goes
        // from one to two, back to one and to none. Each click looks up its row's place at that
        // moment.
        f.clickRowOf(sheet, sheet->options()[1].uuid);
        f.clickRowOf(sheet, sheet->options()[1].uuid);
        f.clickRowOf(sheet, sheet->options()[0].uuid);
        f.settle();
        QVERIFY(sheet->selected().isEmpty());
        QCOMPARE(rowOnSheet(1), second);
    }
};

LIRUNE_TEST_MAIN(CreateChatSheetsTest)
#include "create_chat_sheets_test.moc"
