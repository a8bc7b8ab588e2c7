/*
 * Drives the group and channel edit page through a real widget tree against a test server, and
 * checks both what the page shows and what it sends. A fixture seeds one group and one channel,
 * opens the page by its route and hands back the page or its crop dialog once ready. The tests
 * then type or click, let the pending work settle or wait for a condition, and read back the
 * message bar, the router location, the chat row or the recorded PUT. Each test builds its own
 * fixture and has to start it before using the chat ids. The camera plugin and the picker override
 * are set outside the fixture, in process-wide state.
 */
#include "chat_create_ui_rig.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/chat_service.h"
#include "core/utils/app_temp_dir.h"
#include "fake_camera.h"
#include "features/chat/widgets/chat_create/chat_create_sheet_parts.h"
#include "features/chat/widgets/group_edit/group_avatar_actions.h"
#include "features/chat/widgets/group_edit/group_edit_page.h"
#include "features/chat/widgets/group_edit/group_edit_sections.h"
#include "features/chat/widgets/group_edit/group_username_rules.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "shared/widgets/camera_photo_page.h"
#include "shared/widgets/image_file_picker.h"
#include "shown_texts.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// Alice owns a group with Bob and a channel.
struct GroupEditUi : ChatCreateUi {
    // Both ids are empty until start has run the seeding lambda, so a route built from them
    // earlier would name no chat.
    QString groupId, channelId;
    bool start() {
        return ChatCreateUi::start([this] {
            groupId = server().createGroup(rig.alice.id, {rig.bob.id}, QStringLiteral("Hikers"));
            channelId = server().createChannel(rig.alice.id, QStringLiteral("News"));
        });
    }
    // The route page of a chat, once its fields are filled.
    GroupEditPage *openRoute(const QString &chatId) {
        (void)router->push(QStringLiteral("/group/edit/") + chatId);
        // The pushed route needs a settle before its page is on top; the page can still be loading
        // then, which is why the form view is waited for separately.
        settle();
        auto *page = dynamic_cast<GroupEditPage *>(nav->topPage());
        // Null stands for two failures: another kind of page is on top, or the form did not appear
        // before the wait gave up. Callers check it before touching any field.
        if (!page || !waitUntil([&] { return page->view() == GroupEditPage::View::form; })) return nullptr;
        return page;
    }
    // Counts the recorded updates of one chat, matched by path and method, so a test can tell that
    // no request, or just one, was sent.
    int puts(const QString &chatId) { return rig.requests(QStringLiteral("/chat/") + chatId, "PUT"); }
    // The group's route page with its avatar choices open; false when the
    // page did not open.
    bool openAvatarChoices() {
        GroupEditPage *page = openRoute(groupId);
        if (!page) return false;
        (void)page->changeAvatar();
        // The result of changeAvatar is dropped and not awaited, because the choice it depends on
        // is still to be made by the test. Settling only brings the choices on screen.
        settle();
        return true;
    }
    // The crop dialog once it has loaded its picture, or null.
    AvatarCropDialog *loadedCropDialog() {
        // Looked up again on every poll, since the dialog may not exist at first and may exist for
        // a while before its picture is loaded.
        AvatarCropDialog *crop = nullptr;
        waitUntil([&] { // the dialog has no meta-object of its own: found by its name
            crop = dynamic_cast<AvatarCropDialog *>(root->findChild<QWidget *>(QStringLiteral("avatarCropDialog")));
            return crop && crop->isLoaded();
        });
        // Tested again because the wait can also end by running out of time, with a dialog found
        // but no picture in it.
        return crop && crop->isLoaded() ? crop : nullptr;
    }
};

} // namespace

// Slots with a matching _data slot run once per row, and each run starts a new fixture, so nothing
// saved by one row is seen by the next.
class GroupEditPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    void blankNameIsRefusedWithoutARequest() {
        GroupEditUi f;
        QVERIFY(f.start());
        GroupEditPage *page = f.openRoute(f.groupId);
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("编辑群组"));
        QCOMPARE(page->nameField()->text(), QStringLiteral("Hikers"));
        QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("group_edit_page"))));
        // Three spaces are not an empty string, so this passes only if the name is trimmed before
        // it is judged.
        page->nameField()->setText(QStringLiteral("   "));
        page->saveButton()->click();
        f.rig.settle();
        QCOMPARE(f.bar(), QStringLiteral("名称不能为空"));
        QVERIFY(!page->isSaving());
        // A further settle before counting gives a wrongly queued PUT the chance to go out and be
        // counted.
        f.settle();
        QCOMPARE(f.puts(f.groupId), 0);
    }

    // Typing keeps only Latin letters, digits and "_" (32 at most); the
    // verdict follows the text, and a verdict for an earlier text never shows.
    void usernameField() {
        GroupEditUi f;
        QVERIFY(f.start());
        GroupEditPage *page = f.openRoute(f.groupId);
        QVERIFY(page);
        QLineEdit *field = page->usernameField();
        // The hyphen and the space are dropped, which leaves "abc1": four characters, one short of
        // the minimum of five.
        QTest::keyClicks(field, QStringLiteral("ab-c 1"));
        QCOMPARE(field->text(), QStringLiteral("abc1"));
        QCOMPARE(page->usernameError(), std::optional<QString>(QStringLiteral("用户名至少需要 5 个字符")));
        // Six characters, so the length rule is met and the leading digit is what gets reported.
        field->setText(QStringLiteral("9lives"));
        QCOMPARE(page->usernameError(), std::optional<QString>(QStringLiteral("用户名必须以字母开头")));
        // The limit holds for text set in one go as well as for typed keys: 40 letters are cut to
        // the maximum.
        field->setText(QString(40, QLatin1Char('x')));
        QCOMPARE(field->text().size(), GroupUsernameRules::kMaxLength);

        // Five letters with a letter first satisfy the local rules, so no error shows at once and
        // the delayed check begins.
        field->setText(QStringLiteral("admin"));
        QVERIFY(page->checkingUsername());
        f.rig.sched->advance(300);
        field->setText(QStringLiteral("admins"));
        // Now 550 ms have passed since "admin" but only 250 ms since "admins". Still checking,
        // with no error, means the edit restarted the wait and the verdict on "admin" was
        // discarded.
        f.rig.sched->advance(250); // the check of "admin" would have ended here
        QVERIFY(page->checkingUsername());
        QCOMPARE(page->usernameError(), std::nullopt);
        f.rig.sched->advance(GroupUsernameRules::kCheckDelayMs);
        QVERIFY(!page->checkingUsername());
        QVERIFY(page->usernameAvailable());
        // Capitals pass the character, length and first-letter rules, so this refusal can only
        // come from the delayed check.
        field->setText(QStringLiteral("SYSTEM"));
        f.rig.sched->advance(GroupUsernameRules::kCheckDelayMs);
        QCOMPARE(page->usernameError(), std::optional<QString>(QStringLiteral("此用户名已被占用")));
        QVERIFY(!page->usernameAvailable());
        f.rig.settle();
        QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("group_edit_username_taken"))));
        // An empty field counts as available straight away, without advancing the clock, since a
        // username is optional.
        field->clear();
        QCOMPARE(page->usernameError(), std::nullopt);
        QVERIFY(page->usernameAvailable());
    }

    // The PUT carries its keys in order; an empty username is left out; a
    // deleted photo is sent as ""; a channel hides the permissions but sends
    // the values it loaded. The route page pops and the row follows.
    void saveRequest_data() {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("deletePhoto");
        QTest::addColumn<QStringList>("keys");
        // These keys close the body in every row; only the text keys before them differ.
        const QStringList flags{"is_public", "join_approval", "can_send_message", "can_send_media", "can_send_links",
                                "can_add_members", "can_pin_messages"};
        QTest::newRow("group, no username") << false << "" << false << QStringList{"name", "description"} + flags;
        // With both extras present, "avatar" comes after "description" and before "username".
        QTest::newRow("group, username, photo deleted")
            << false << "hikers_club" << true << QStringList{"name", "description", "avatar", "username"} + flags;
        QTest::newRow("channel") << true << "" << false << QStringList{"name", "description"} + flags;
    }
    void saveRequest() {
        QFETCH(bool, channel);
        QFETCH(QString, username);
        QFETCH(bool, deletePhoto);
        QFETCH(QStringList, keys);
        GroupEditUi f;
        QVERIFY(f.start());
        const QString id = channel ? f.channelId : f.groupId;
        // A channel's page has no permission section to read the values from, so recognisable ones
        // are stored on the server first and looked for in the PUT body later.
        if (channel) {
            ChatUpdate preset;
            preset.name = QStringLiteral("News");
            preset.canSendLinks = false;
            preset.canAddMembers = true;
            const ApiResponse<Chat> r = QCoro::waitFor(f.rig.c->read(chatServiceProvider)->updateChat(id, preset));
            QCOMPARE(r.code, qint64(0));
            // Drops any chat detail held from before the preset, so that the page loads the new
            // permissions and not the old ones.
            f.rig.c->invalidate(chatDetailProvider, id);
        }
        if (deletePhoto) {
            // The picture is written straight into the server's store, so the client learns of it
            // only through the list reload that follows.
            f.server().store().chat(id)->avatar = QStringLiteral("avatars/hikers.png");
            QCoro::waitFor(f.rig.c->read(chatListProvider)->loadFromServer());
            // Without a picture to begin with, the final check that none is left would pass
            // without proving anything.
            QVERIFY(f.rig.row(id) && f.rig.row(id)->avatar);
        }
        GroupEditPage *page = f.openRoute(id);
        QVERIFY(page);
        QCOMPARE(page->title(), channel ? QStringLiteral("编辑频道") : QStringLiteral("编辑群组"));
        // The section pointer is null exactly when the chat is a channel.
        QCOMPARE(page->permissionSection() == nullptr, channel);
        QCOMPARE(page->joinApprovalRow()->title(), channel ? QStringLiteral("订阅需要审批") : QStringLiteral("加入需要审批"));
        if (channel) QVERIFY(f.root->grab().save(artifactPath(QStringLiteral("channel_edit_page"))));
        // The spaces around the name and the description must be gone from the body: "  Renamed  "
        // is sent as "Renamed" and "  hills  " as "hills".
        page->nameField()->setText(QStringLiteral("  Renamed  "));
        page->descriptionField()->setPlainText(QStringLiteral("  hills  "));
        page->usernameField()->setText(username);
        if (deletePhoto) page->deletePhoto();
        QTest::mouseClick(page->publicOption(), Qt::LeftButton);
        // The count is taken relative to this point because the channel row has already updated
        // the same chat through the service.
        const int before = f.puts(id);
        page->saveButton()->click();
        QVERIFY(f.waitUntil([&] { return f.puts(id) == before + 1; }));
        QStringList sent;
        // The last argument collects the keys as sent. Comparing them as a list makes a missing,
        // extra or moved key fail.
        const Json body = f.lastBody(QStringLiteral("/chat/") + id, "PUT", &sent);
        QCOMPARE(sent, keys);
        QCOMPARE(QString::fromStdString(body["name"].get<std::string>()), QStringLiteral("Renamed"));
        QCOMPARE(QString::fromStdString(body["description"].get<std::string>()), QStringLiteral("hills"));
        QCOMPARE(body["is_public"].get<bool>(), true);
        // The key has to be there with an empty value; leaving it out would not ask for the photo
        // to be removed.
        if (deletePhoto) QCOMPARE(QString::fromStdString(body["avatar"].get<std::string>()), QString());
        if (channel) {
            QCOMPARE(body["can_send_links"].get<bool>(), false);
            QCOMPARE(body["can_add_members"].get<bool>(), true);
        }
        QVERIFY(f.waitUntil([&] { return f.router->currentLocation() == QStringLiteral("/home"); }));
        QCOMPARE(f.bar(), QStringLiteral("已保存"));
        const ChatItem *row = f.rig.row(id);
        QVERIFY(row);
        QCOMPARE(row->name, QStringLiteral("Renamed"));
        // The save's own patch leaves an empty picture; the list reload the
        // server's update notice starts may already have replaced it with the
        // server's row, which has none. Either way no picture is left.
        if (deletePhoto) QVERIFY(row->avatar.value_or(QString()).isEmpty());
    }

    // "拍照" is offered only with a camera; the picture taken goes through the
    // crop dialog and is uploaded.
    void avatarFromTheCamera_data() {
        QTest::addColumn<bool>("camera");
        QTest::newRow("with a camera") << true;
        QTest::newRow("without a camera") << false;
    }
    void avatarFromTheCamera() {
        QFETCH(bool, camera);
        // The test keeps its own pointer to the device, since it later plays the camera by calling
        // the session's callbacks. Presence is set and the plugin registered before the fixture
        // starts, so the page sees the right device from the outset.
        auto device = std::make_shared<FakeCamera>();
        device->present = camera;
        platform::PlatformRegistry::instance().registerPlugin(device);
        GroupEditUi f;
        QVERIFY(f.start());
        QVERIFY(f.openAvatarChoices());
        QStringList choices;
        // The buttons are recognised by the prefix of their object names, and their texts are
        // compared in the order found, so the order of the choices is checked too.
        for (QPushButton *b : f.root->findChildren<QPushButton *>()) {
            if (b->objectName().startsWith(QLatin1String("groupAvatarAction"))) choices << b->text();
        }
        QCOMPARE(choices, camera ? QStringList({"拍照", "相册", "取消"}) : QStringList({"相册", "取消"}));
        if (!camera) return;
        auto *take = f.root->findChild<QPushButton *>(QStringLiteral("groupAvatarAction%1").arg(int(GroupAvatarActions::Choice::camera)));
        QVERIFY(take);
        // The temporary files are listed before the shot, so the comparison at the end shows
        // whether the photo or its crop was left behind.
        const QDir temporary(appTemporaryDirectory());
        const QStringList before = temporary.entryList(QDir::Files);
        take->click();
        f.settle();
        auto *photo = dynamic_cast<CameraPhotoPage *>(f.nav->topPage());
        QVERIFY(photo);
        QImage picture(1600, 1600, QImage::Format_RGB32);
        picture.fill(QColor(0x22, 0x88, 0xcc));
        // The order follows a real shot: a preview frame arrives, the shutter is pressed, then the
        // captured picture is delivered.
        device->session->onFrame(picture);
        photo->shutterButton()->click();
        device->session->onCaptured(picture);
        f.settle();
        AvatarCropDialog *crop = f.loadedCropDialog();
        QVERIFY(crop);
        QCOMPARE(crop->title(), QStringLiteral("裁剪群组头像"));
        // The 1600 by 1600 photo reaches the crop view already scaled down to 1200 by 1200.
        QCOMPARE(crop->cropView()->image().size(), QSize(1200, 1200));
        crop->saveButton()->click();
        QVERIFY(f.waitUntil([&] { return f.bar() == QStringLiteral("头像已上传，请保存以生效"); }));
        // Uploaded: neither the photo nor its crop is kept.
        QVERIFY(f.waitUntil([&] { return temporary.entryList(QDir::Files) == before; }));
    }

    // A picture from the library is cropped from a copy made to fit 1200 px,
    // as the camera's are, and uploaded.
    void avatarFromTheLibrary() {
        const QString source = QDir::temp().filePath(QStringLiteral("group_edit_avatar_source.png"));
        QImage picture(2400, 1800, QImage::Format_RGB32);
        picture.fill(QColor(0xcc, 0x66, 0x22));
        QVERIFY(picture.save(source));
        // Replaces the system file dialog, which a test could not operate, with a future already
        // completed with the source path.
        ImageFilePicker::setPickerForTests([source](QWidget *) {
            Completer<std::optional<QString>> c;
            c.complete(source);
            return c.future();
        });
        GroupEditUi f;
        QVERIFY(f.start());
        QVERIFY(f.openAvatarChoices());
        auto *gallery = f.root->findChild<QPushButton *>(
            QStringLiteral("groupAvatarAction%1").arg(int(GroupAvatarActions::Choice::gallery)));
        QVERIFY(gallery);
        gallery->click();
        f.settle();
        AvatarCropDialog *crop = f.loadedCropDialog();
        QVERIFY(crop);
        // The override is static and would outlast this fixture, so it is cleared as soon as the
        // picture has been picked.
        ImageFilePicker::setPickerForTests({});
        QCOMPARE(crop->title(), QStringLiteral("裁剪群组头像"));
        // 2400 by 1800 is halved to 1200 by 900: the longer side sets the scale and the
        // proportions stay.
        QCOMPARE(crop->cropView()->image().size(), QSize(1200, 900));
        crop->saveButton()->click();
        QVERIFY(f.waitUntil([&] { return f.bar() == QStringLiteral("头像已上传，请保存以生效"); }));
    }

    // The server's refusal shows its message and the page stays.
    void refusedSaveStays() {
        GroupEditUi f;
        QVERIFY(f.start());
        GroupEditPage *page = f.openRoute(f.groupId);
        QVERIFY(page);
        // The HTTP status is 200 and the refusal lies in the envelope's code, 409, so the page has
        // to read the code and not only the status.
        f.server().failNext("PUT", QStringLiteral("/chat/") + f.groupId, 200,
                            testserver::envelope(409, QStringLiteral("该用户名已被使用"), nullptr));
        page->saveButton()->click();
        QVERIFY(f.waitUntil([&] { return f.bar() == QStringLiteral("该用户名已被使用"); }));
        QVERIFY(!page->isSaving());
        // The same page object is still on top, so the form was neither popped nor rebuilt.
        QCOMPARE(f.nav->topPage(), page);
    }

    // Embedded in the desktop panel: "保存更改" saves and closes the panel.
    void desktopSaveClosesThePanel() {
        GroupEditUi f;
        QVERIFY(f.start());
        // The panel state is set by hand before the page is pushed, because the test ends by
        // waiting for that state to return to none. The page's third argument makes it the
        // embedded form.
        desktop::openPanel(*f.rig.c, DesktopProfileInfo{DesktopPanelType::groupEdit, f.groupId});
        auto *page = new GroupEditPage(*f.rig.c, f.groupId, true);
        f.nav->push(page, ui::PageKind::fade);
        f.settle();
        QVERIFY(f.waitUntil([&] { return page->view() == GroupEditPage::View::form; }));
        QCOMPARE(page->saveButton()->text(), QStringLiteral("保存更改"));
        page->saveButton()->click();
        // Checked right after the click, before any reply is awaited: the button is disabled while
        // the save runs, which keeps a second click from sending another PUT.
        QVERIFY(!page->saveButton()->isEnabled());
        QVERIFY(f.waitUntil([&] {
            return f.rig.c->read(desktopProfileProvider)->value().type == DesktopPanelType::none;
        }));
        QCOMPARE(f.puts(f.groupId), 1);
    }

    // The form's labels, sections, switch rows and hints say the language
    // the page was opened in, and the new one after a change while it is
    // open; what was typed stays.
    void formSpeaksTheLanguage_data() {
        QTest::addColumn<bool>("channel");
        test::addLanguageColumns();
        // Cells are filled in the order of the columns, so the channel flag, declared first, has
        // to be the first value streamed into a row.
        for (const bool channel : {false, true})
            test::addLanguageRows(channel ? "channel" : "group", [channel](QTestData &row) { row << channel; });
    }
    void formSpeaksTheLanguage() {
        QFETCH(bool, channel);
        QFETCH(int, language);
        QFETCH(bool, live);
        GroupEditUi f;
        QVERIFY(f.start());
        // Built before the page is opened, so that the page starts in the walk's language; a live
        // change comes only after the name has been typed.
        test::LanguageWalk walk(*f.rig.c, language, live, [&] { f.settle(); });
        GroupEditPage *page = f.openRoute(channel ? f.channelId : f.groupId);
        QVERIFY(page);
        page->nameField()->setText(QStringLiteral("Typed"));
        walk.switchLive();
        // The expected language is asked for after the possible switch, so the same checks serve
        // both the fixed and the live rows.
        const i18n::AppLanguage shownIn = walk.shownIn();
        const i18n::AppLocalizations texts(shownIn);
        QStringList captions, rows;
        for (QWidget *w : page->findChildren<QWidget *>()) { // the form's parts have no meta-object of their own
            if (auto *section = dynamic_cast<EditSection *>(w)) captions << section->caption();
            if (auto *row = dynamic_cast<SwitchRow *>(w)) rows << row->title();
            if (auto *option = dynamic_cast<GroupTypeOption *>(w)) rows << option->title();
        }
        QVERIFY(captions.contains(texts.get(u"chat_description")));
        QVERIFY(captions.contains(texts.get(channel ? u"chat_channel_type" : u"chat_group_type")));
        QVERIFY(rows.contains(texts.get(channel ? u"chat_subscribe_approval" : u"chat_join_approval")));
        QVERIFY(rows.contains(texts.get(channel ? u"public_channel" : u"public_group")));
        QCOMPARE(page->nameField()->placeholderText(), texts.get(channel ? u"channel_name" : u"group_name"));
        QCOMPARE(page->nameField()->text(), QStringLiteral("Typed"));
        QCOMPARE(page->title(), texts.get(channel ? u"chat_edit_channel" : u"chat_edit_group"));
        // The captions and row titles read through their getters join the texts found on the page,
        // so one pass covers them all. On failure the message lists the texts that belong to
        // another language.
        const QStringList shown = test::shownTexts(page) << captions << rows;
        const QStringList foreign = test::textsForeignTo(shown, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    void unknownChatShowsNotFound() {
        GroupEditUi f;
        QVERIFY(f.start());
        (void)f.router->push(QStringLiteral("/group/edit/nope"));
        // openRoute would wait for the form and return null here, so the route is pushed directly
        // and the not-found view is awaited instead.
        f.settle();
        auto *page = dynamic_cast<GroupEditPage *>(f.nav->topPage());
        QVERIFY(page);
        QVERIFY(f.waitUntil([&] { return page->view() == GroupEditPage::View::notFound; }));
        // With no chat loaded the page cannot tell a group from a channel, so the title names
        // neither.
        QCOMPARE(page->title(), QStringLiteral("编辑"));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a source file, and
// it has to come after the class it describes.
LIRUNE_TEST_MAIN(GroupEditPageTest)
#include "group_edit_page_test.moc"
