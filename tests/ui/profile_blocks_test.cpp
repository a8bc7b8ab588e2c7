// The profile building blocks (sections, cells, action buttons, action
// sheets) and the presence line, without a backend.
#include "core/json/timestamp.h"
#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "core/ui/overlay_host.h"
#include "features/profile/utils/presence_text.h"
#include "features/profile/widgets/profile_action_button.h"
#include "features/profile/widgets/profile_action_sheet.h"
#include "features/profile/widgets/profile_cell.h"
#include "features/profile/widgets/profile_section.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QtTest>

using namespace lirune;

// Drives small profile widgets and the presence text function with fixed inputs and compares the
// text, geometry, colours and state they report. The checks are mostly table-driven: a slot ending
// in _data declares columns and rows, and Qt Test runs the slot of the same name once per row,
// where QFETCH reads the columns back by name and type. The widgets are built directly, so no
// navigator or server takes part. The last test differs: it opens sheets through an overlay host
// and follows their closing through the futures of their modal routes.
class ProfileBlocksTest : public QObject {
    Q_OBJECT

    static QWidget *row(const QString &name) {
        // The cell is of the user form even inside a group section, so the row and divider counts
        // depend on the variant given to the section. It has no parent here; the caller has to
        // place it.
        auto *w = new ProfileCell(ProfileVariant::user, {{}, std::nullopt, name, std::nullopt, std::nullopt, nullptr, {}});
        return w;
    }

private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    void presenceText_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("online");
        QTest::addColumn<qint64>("agoSeconds"); // -1: no last-seen time
        QTest::addColumn<QString>("text");
        // These are qint64 so that sums such as 59 * min + 59 keep the type of the agoSeconds
        // column; Qt Test rejects data of another type.
        const qint64 min = 60, hour = 3600, day = 86400;
        // Online and a last-seen time are set as well, so this row fails if either is looked at
        // before loading.
        QTest::newRow("loading wins") << true << true << qint64(5) << "加载中...";
        QTest::newRow("online") << false << true << qint64(5) << "在线";
        QTest::newRow("never seen") << false << false << qint64(-1) << "离线";
        QTest::newRow("59 s") << false << false << qint64(59) << "刚刚在线";
        QTest::newRow("60 s") << false << false << min << "1分钟前在线";
        // 59 * 60 + 59 is 3599 seconds, one short of an hour: minutes are cut down, not rounded up
        // to 60.
        QTest::newRow("59 min 59 s") << false << false << 59 * min + 59 << "59分钟前在线";
        QTest::newRow("60 min") << false << false << hour << "1小时前在线";
        QTest::newRow("23 h 59 min") << false << false << 23 * hour + 59 * min << "23小时前在线";
        QTest::newRow("24 h") << false << false << day << "1天前在线";
        // 6 days and 23 hours still count as 6 days; the next row, at exactly 7 days, leaves the
        // day count for the fixed text.
        QTest::newRow("6 d 23 h") << false << false << 6 * day + 23 * hour << "6天前在线";
        QTest::newRow("7 d") << false << false << 7 * day << "很久没上线";
        // Gives -181, a last-seen time 181 seconds after now. It must not be -1, which this table
        // uses for no time at all.
        QTest::newRow("future") << false << false << -3 * min - 1 << "刚刚在线";
    }
    void presenceText() {
        QFETCH(bool, loading);
        QFETCH(bool, online);
        QFETCH(qint64, agoSeconds);
        QFETCH(QString, text);
        // The current time is passed in, so the limits are hit exactly and no row depends on the
        // clock of the machine.
        const Timestamp now = Timestamp::fromMillis(1'700'000'000'000);
        std::optional<Timestamp> seen;
        // Seconds become microseconds, negated to go back in time: 60 gives now minus 60,000,000,
        // while -181 gives now plus 181,000,000.
        if (agoSeconds != -1) seen = now + (-agoSeconds * 1'000'000);
        QCOMPARE(userPresenceText(loading, online, seen, now), text);
    }

    // Hidden rows are empty boxes: the group form leaves them out with their
    // dividers, the user form keeps them.
    void sectionDividers_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("children"); // "box" = an empty box
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dividers");
        QTest::newRow("group: row and box") << int(ProfileVariant::groupOrChannel) << QStringList{"描述", "box"} << 1 << 0;
        // The hidden box must take its divider with it: a and b remain with one divider between
        // them, not two.
        QTest::newRow("group: box between rows")
            << int(ProfileVariant::groupOrChannel) << QStringList{"a", "box", "b"} << 2 << 1;
        // The same children as in the first row, but here the box counts: two rows, so one
        // divider.
        QTest::newRow("user: row and box") << int(ProfileVariant::user) << QStringList{"描述", "box"} << 2 << 1;
        QTest::newRow("user: three rows") << int(ProfileVariant::user) << QStringList{"a", "b", "c"} << 3 << 2;
    }
    void sectionDividers() {
        QFETCH(int, variant);
        QFETCH(QStringList, children);
        QFETCH(int, rows);
        QFETCH(int, dividers);
        QList<QWidget *> widgets;
        for (const QString &c : children) widgets << (c == "box" ? ProfileSection::emptyBox() : row(c));
        ProfileSection section(ProfileVariant(variant), Qt::white, Qt::gray, widgets);
        section.resize(360, section.sizeHint().height());
        section.show();
        // Lets the events posted by show() and the resize be handled before the rows and dividers
        // are read.
        QCoreApplication::processEvents();
        QCOMPARE(section.rows().size(), rows);
        QCOMPARE(section.dividerPositions().size(), dividers);
    }

    void cellTitleLine_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("line");
        QTest::newRow("user with prefix") << int(ProfileVariant::user) << "2 个" << "2 个 共同群组";
        // A null QString stands for no prefix. The test checks isNull(), so an empty but non-null
        // string would be passed on as a prefix.
        QTest::newRow("user without prefix") << int(ProfileVariant::user) << QString() << "共同群组";
        QTest::newRow("group ignores prefix") << int(ProfileVariant::groupOrChannel) << "2 个" << "共同群组";
    }
    void cellTitleLine() {
        QFETCH(int, variant);
        QFETCH(QString, prefix);
        QFETCH(QString, line);
        ProfileCell cell(ProfileVariant(variant), {{}, std::nullopt, QStringLiteral("共同群组"),
                                                   prefix.isNull() ? std::nullopt : std::optional<QString>(prefix),
                                                   std::nullopt, nullptr, {}});
        cell.resize(300, ProfileCell::kHeight);
        QCOMPARE(cell.titleLine(), line);
        QCOMPARE(cell.titleRect().left(), 16); // no icon, no trailing: the title starts at the row's start
    }

    void actionButton_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QColor>("foreground");
        const QColor white(Qt::white), red(0xFF, 0x3B, 0x30), accent = QColor::fromRgba(0xFF1E9AFE);
        QTest::newRow("glass loading") << int(ProfileVariant::user) << true << false << true << false << white;
        // Destructive is set here too, yet the expected colour stays white: the user form does not
        // turn red.
        QTest::newRow("glass idle") << int(ProfileVariant::user) << false << true << false << true << white;
        // Loading is set but must have no effect in this form: no spinner, and the tap still runs.
        QTest::newRow("tinted destructive") << int(ProfileVariant::groupOrChannel) << true << true << false << true << red;
        QTest::newRow("tinted plain") << int(ProfileVariant::groupOrChannel) << false << false << false << true << accent;
    }
    void actionButton() {
        QFETCH(int, variant);
        QFETCH(bool, loading);
        QFETCH(bool, destructive);
        QFETCH(bool, spinner);
        QFETCH(bool, runs);
        QFETCH(QColor, foreground);
        int taps = 0;
        ProfileActionButton b(ProfileVariant(variant), {}, QStringLiteral("消息"), [&] { ++taps; }, loading, destructive);
        b.show();
        // The click is delivered before mouseClick returns, so taps can be read at once, without
        // waiting.
        QTest::mouseClick(&b, Qt::LeftButton, {}, b.rect().center());
        QCOMPARE(b.showsSpinner(), spinner);
        QCOMPARE(taps, runs ? 1 : 0);
        QCOMPARE(b.foreground(), foreground);
    }

    void actionSheetLayout_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("dividers");
        QTest::newRow("no header, two items") << QString() << 2 << 1;
        QTest::newRow("no header, one item") << QString() << 1 << 0;
        QTest::newRow("header, one item") << "屏蔽 Bob？" << 1 << 1;
        // With a header there is one divider under it and one between neighbouring items: 1 + 3 =
        // 4. Without a header the first of these drops out.
        QTest::newRow("header, four items") << "t" << 4 << 4;
    }
    void actionSheetLayout() {
        QFETCH(QString, title);
        QFETCH(int, items);
        QFETCH(int, dividers);
        QList<ProfileActionSheetItem> list;
        for (int i = 0; i < items; ++i) list.append({QString::number(i), false, {}});
        ProfileActionSheet sheet(title.isNull() ? std::nullopt : std::optional<QString>(title), std::nullopt, list);
        sheet.resize(400, sheet.sizeHint().height());
        QCOMPARE(sheet.dividerPositions().size(), dividers);
        // The first item starts the card when there is no header.
        if (title.isNull()) QCOMPARE(sheet.itemRect(0).top(), ProfileActionSheet::kMargin);
        // The cancel card stands apart, below the last item.
        QVERIFY(sheet.cancelRect().top() > sheet.itemRect(items - 1).bottom() + 1);
        // Dividers belong to the upper card; none may fall into the gap or the cancel card.
        for (int y : sheet.dividerPositions()) QVERIFY(y < sheet.cancelRect().top());
    }

    // A title or message too long for one line wraps: the sheet grows by
    // the extra lines at that width, and every line fits in the card.
    void actionSheetHeaderWraps_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 320;
        QTest::newRow("wide") << 600;
    }
    void actionSheetHeaderWraps() {
        QFETCH(int, width);
        const QString longTitle = QStringLiteral("确定要将“周末徒步与露营爱好者交流群（北京站）”的全部聊天记录清除吗？"
                                                 "清除后群内的图片、视频和文件也不再保存在这台电脑上，此操作无法撤销");
        const QList<ProfileActionSheetItem> items{{QStringLiteral("清除"), true, {}}};
        // Both sheets have the same items and no message, so their height difference at one width
        // comes from the title alone.
        ProfileActionSheet shortSheet(std::optional<i18n::LiveText>(QStringLiteral("清除？")), std::nullopt, items);
        ProfileActionSheet longSheet(std::optional<i18n::LiveText>(longTitle), std::nullopt, items);
        QVERIFY(longSheet.hasHeightForWidth());
        const int extra = longSheet.heightForWidth(width) - shortSheet.heightForWidth(width);
        QVERIFY2(extra > 0, qPrintable(QString::number(extra)));
        // The narrower sheet must break the title into more lines, which shows that the height
        // follows the width asked for.
        QVERIFY(longSheet.heightForWidth(320) > longSheet.heightForWidth(600));
        longSheet.resize(width, longSheet.heightForWidth(width));
        QCOMPARE(longSheet.itemRect(0).top() - ProfileActionSheet::kMargin, longSheet.headerHeight());
        const QFontMetrics metrics(theme::appFont(13, QFont::DemiBold));
        // The width left for the text inside the card. It has to match the width the sheet wraps
        // at: a larger value here could need fewer lines and let a clipped title pass.
        const int textWidth = width - 2 * ProfileActionSheet::kMargin - 32;
        // The 10000 only leaves room downwards, so the measured height is that of the wrapped
        // lines and not of the box.
        const QRect needed = metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, longTitle);
        QVERIFY(longSheet.headerHeight() >= needed.height() + 28);
        // grab() renders the sheet without showing it. The width in the name keeps the pictures of
        // the two rows apart, and a failed save fails the test.
        QVERIFY(longSheet.grab().save(test::artifactPath(QStringLiteral("action_sheet_long_title_%1").arg(width))));
    }

    // A tap on an item closes the sheet it is on, not another one still on
    // its way out, and runs the item; "取消" closes it without running any.
    void actionSheetItemClosesItsOwnSheet() {
        QWidget root;
        root.resize(420, 700);
        ui::OverlayHost overlay(&root);
        root.show();
        int runs = 0;
        auto *older = ProfileActionSheet::show(&root, std::nullopt, std::nullopt, {{QStringLiteral("a"), false, {}}});
        // The future is taken before closing, so the outcome can be read later without going
        // through the sheet or its route again.
        const SharedFuture<QVariant> olderClosed = ui::ModalRoute::of(older)->result();
        ui::ModalRoute::closeFrom(older);
        QVERIFY(olderClosed.isReady());
        // No events are processed since the older sheet was closed, so it may still be leaving
        // when this one opens.
        auto *newer = ProfileActionSheet::show(&root, std::nullopt, std::nullopt, {{QStringLiteral("b"), false, [&] { ++runs; }}});
        const SharedFuture<QVariant> newerClosed = ui::ModalRoute::of(newer)->result();
        // Rules out a future that is ready from the start; otherwise the check after the tap would
        // prove nothing.
        QVERIFY(!newerClosed.isReady());
        // No event loop runs before the checks below, so tapItem itself has to run the callback
        // and complete the route.
        newer->tapItem(0);
        QCOMPARE(runs, 1);
        QVERIFY(newerClosed.isReady());
        auto *third = ProfileActionSheet::show(&root, std::nullopt, std::nullopt, {{QStringLiteral("c"), false, [&] { ++runs; }}});
        const SharedFuture<QVariant> thirdClosed = ui::ModalRoute::of(third)->result();
        // Index -1 stands for the cancel button. The count stays at 1 from the sheet before, so
        // this callback did not run.
        third->tapItem(-1);
        QVERIFY(thirdClosed.isReady());
        QCOMPARE(runs, 1);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included below, after
// the class definition.
LIRUNE_TEST_MAIN(ProfileBlocksTest)
#include "profile_blocks_test.moc"
