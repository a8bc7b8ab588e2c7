// The standard controls under the application's theme: text fields and push
// buttons that pages make smaller than the theme's padding keep their text
// whole, free-standing ones keep the padding; scroll bars lie thin over the
// content they scroll and follow the theme.
#include "core/theme/app_theme.h"
#include "core/theme/padding_fit.h"
#include "core/theme/theme_style.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "features/home/widgets/empty_state_view.h"
#include "features/home/widgets/home_palette.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

using namespace lirune;
using namespace lirune::theme;

namespace {

// The rectangle a field draws its text (and its placeholder) in.
QRect fieldTextRect(QLineEdit *field) {
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.rect = field->rect();
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
}

QRect buttonLabelRect(QPushButton *button) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.rect = button->rect();
    opt.text = button->text();
    if (button->isFlat()) opt.features |= QStyleOptionButton::Flat;
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
}

struct ThemeScope {
    explicit ThemeScope(bool dark) { AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light()); }
    ~ThemeScope() { AppTheme::apply(AppTheme::light()); }
};

double luminance(const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); }

} // namespace

class ThemeControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(AppTheme::light()); }

    // Search boxes of 36-40 px, with and without a sheet of their own (the
    // pages make them transparent, some set a smaller font): the text's
    // rectangle holds a whole line of the field's font, in both languages'
    // scripts.
    void smallFieldsKeepTheirText_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("text");
        for (const int height : {36, 40, 44}) {
            const QByteArray h = QByteArray::number(height);
            QTest::newRow(h + " theme") << height << QString() << QStringLiteral("搜索");
            QTest::newRow(h + " transparent") << height << QStringLiteral("QLineEdit { background: transparent; border: none; }")
                                              << QStringLiteral("zzzqqq");
            QTest::newRow(h + " 15px") << height << QStringLiteral("QLineEdit{background:transparent;font-size:15px;}")
                                       << QStringLiteral("爬山");
        }
    }
    void smallFieldsKeepTheirText() {
        QFETCH(int, height);
        QFETCH(QString, sheet);
        QFETCH(QString, text);
        QWidget box;
        auto *field = new QLineEdit(&box);
        field->setStyleSheet(sheet);
        field->setFixedSize(240, height);
        field->setPlaceholderText(text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QRect textRect = fieldTextRect(field);
        QVERIFY2(textRect.height() >= field->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1 px for a %2 px line").arg(textRect.height()).arg(field->fontMetrics().height())));
        QVERIFY(field->rect().contains(textRect));
        // The text stays centred in the field.
        QVERIFY(qAbs(textRect.center().y() - field->rect().center().y()) <= 1);
    }

    // A field that takes its height from the theme keeps the theme's padding:
    // 12 px above and below the text, 16 at the sides.
    void freeStandingFieldKeepsThePadding() {
        QWidget box;
        auto *column = new QVBoxLayout(&box);
        auto *field = new QLineEdit(&box);
        column->addWidget(field);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(!PaddingFit::isCompact(field));
        const QRect textRect = fieldTextRect(field);
        QCOMPARE(textRect.top(), 12);
        QCOMPARE(field->height() - 1 - textRect.bottom(), 12);
        QCOMPARE(textRect.left(), 16);
    }

    // A page's small push buttons (the moment publish button is 64 x 32 with
    // a 14 px label) show their whole label; a free-standing one keeps the
    // theme's 24 x 14 padding.
    void smallButtonsShowTheirLabel_data() {
        QTest::addColumn<QSize>("size"); // empty: its own size
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("flat");
        QTest::newRow("publish") << QSize(64, 32) << QStringLiteral("QPushButton{border-radius:16px;font-size:14px;font-weight:600;}")
                                 << false;
        QTest::newRow("filled 36") << QSize(120, 36) << QString() << false;
        QTest::newRow("flat 28") << QSize(80, 28) << QString() << true;
        QTest::newRow("free-standing") << QSize() << QString() << false;
    }
    void smallButtonsShowTheirLabel() {
        QFETCH(QSize, size);
        QFETCH(QString, sheet);
        QFETCH(bool, flat);
        QWidget box;
        auto *column = new QVBoxLayout(&box);
        auto *button = new QPushButton(QStringLiteral("发布"), &box);
        button->setFlat(flat);
        button->setStyleSheet(sheet);
        if (size.isValid()) button->setFixedSize(size);
        column->addWidget(button, 0, Qt::AlignLeft);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QRect label = buttonLabelRect(button);
        const QFontMetrics fm = button->fontMetrics();
        QVERIFY2(label.height() >= fm.height(), qPrintable(QStringLiteral("%1 px high").arg(label.height())));
        QVERIFY2(label.width() >= fm.horizontalAdvance(button->text()),
                 qPrintable(QStringLiteral("%1 px wide").arg(label.width())));
        if (!size.isValid()) QCOMPARE(label.top(), AppTheme::active().filledButton.verticalPadding);
    }

    // A view that colours its texts when the palette changes (the content
    // pane's empty state) shows them in the theme the user switched to while
    // it is on screen, also after switching back and forth.
    void textsFollowALiveSwitch_data() {
        QTest::addColumn<QString>("themes"); // the first one the view is built in
        QTest::newRow("light to dark") << "light dark";
        QTest::newRow("dark to light") << "dark light";
        QTest::newRow("light, dark, light") << "light dark light";
        QTest::newRow("dark, light, dark") << "dark light dark";
    }
    void textsFollowALiveSwitch() {
        QFETCH(QString, themes);
        const QStringList steps = themes.split(QLatin1Char(' '));
        const auto applyStep = [](const QString &step) {
            AppTheme::apply(step == QLatin1String("dark") ? AppTheme::dark() : AppTheme::light());
        };
        applyStep(steps.first());
        ThemeScope restore(false);
        // Inside a pane that keeps a palette of its own, as the home's panes do.
        QWidget pane;
        pane.setPalette(AppTheme::palette(AppTheme::active()));
        auto *view = new EmptyStateView(&pane);
        view->resize(600, 400);
        pane.resize(600, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        for (const QString &step : steps.mid(1)) {
            applyStep(step);
            QCoreApplication::processEvents();
        }
        const bool dark = steps.last() == QLatin1String("dark");
        const HomePalette palette = HomePalette::of(dark);
        for (const char *name : {"emptyStateLine", "emptyStateHint"}) {
            auto *label = view->findChild<QLabel *>(QString::fromLatin1(name));
            QVERIFY(label);
            const QColor shown = label->palette().color(label->foregroundRole());
            const QColor wanted = QLatin1String(name) == QLatin1String("emptyStateLine") ? palette.text : palette.hint;
            QCOMPARE(shown, wanted);
        }
    }

    // A message bar ("文件已保存") in a wide window stands centred at the
    // bottom, clear of the 68 px navigation rail; in a narrow one it keeps
    // 15 px from the sides.
    void messageBarStaysOffTheRail_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("barWidth");
        QTest::newRow("wide") << 1200 << int(ui::MessageBar::kMaxWidth);
        QTest::newRow("narrow") << 400 << 370;
    }
    void messageBarStaysOffTheRail() {
        QFETCH(int, windowWidth);
        QFETCH(int, barWidth);
        QWidget window;
        window.resize(windowWidth, 800);
        ui::OverlayHost host(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ui::MessageBar::show(&window, QStringLiteral("文件已保存"));
        auto *view = window.findChild<QWidget *>(QStringLiteral("messageBar"));
        QVERIFY(view);
        const QList<QWidget *> parts = view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(!parts.isEmpty());
        const QRect bar(parts.first()->mapTo(&window, QPoint(0, 0)), parts.first()->size());
        QCOMPARE(bar.width(), barWidth);
        QCOMPARE(bar.left(), (windowWidth - barWidth) / 2);
        if (windowWidth >= 1200) QVERIFY(bar.left() > 68);
        ui::MessageBar::clear(&window);
    }

    // A long list: the bar lies over the rows (the rows keep the whole
    // width), it is thin and has no arrow buttons, and its handle stands out
    // from the rows' background in the light and the dark theme.
    void scrollBarsLieOverTheContent_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void scrollBarsLieOverTheContent() {
        QFETCH(bool, dark);
        ThemeScope scope(dark);
        QListWidget list;
        list.setFrameShape(QFrame::NoFrame);
        for (int i = 0; i < 200; ++i) list.addItem(QStringLiteral("row %1").arg(i));
        list.resize(240, 320);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar *bar = list.verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(list.viewport()->width(), list.width());
        QVERIFY(bar->width() <= ThemeStyle::kScrollBarExtent);
        QVERIFY(bar->mapTo(&list, QPoint(0, 0)).x() + bar->width() == list.width());
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.pageStep = bar->pageStep();
        opt.sliderPosition = bar->sliderPosition();
        opt.rect = bar->rect();
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar).isEmpty());
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
        QVERIFY(handle.height() >= ThemeStyle::kMinHandleLength);

        const QImage shot = list.grab().toImage();
        shot.save(test::artifactPath(dark ? QStringLiteral("theme_scroll_bar_dark") : QStringLiteral("theme_scroll_bar_light")));
        const QPoint onHandle = bar->mapTo(&list, QPoint(bar->width() - 1 - ThemeStyle::kHandleWidth / 2 - 1,
                                                         handle.center().y()));
        const QPoint beside = onHandle - QPoint(ThemeStyle::kScrollBarExtent + 4, 0);
        const double handleLum = luminance(shot.pixelColor(onHandle)), rowsLum = luminance(shot.pixelColor(beside));
        if (dark) QVERIFY2(handleLum > rowsLum + 0.1, qPrintable(QStringLiteral("%1 on %2").arg(handleLum).arg(rowsLum)));
        else QVERIFY2(handleLum < rowsLum - 0.1, qPrintable(QStringLiteral("%1 on %2").arg(handleLum).arg(rowsLum)));
    }
};

LIRUNE_TEST_MAIN(ThemeControlsTest)
#include "theme_controls_test.moc"
