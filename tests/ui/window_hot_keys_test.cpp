// The Linux hot keys: an application-wide key filter that runs a registered
// combination before the focused view sees it.
#include "test_main.h"
#include "window_hot_keys.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace lirune;

namespace {

// Each test builds its own window and key table, so no registration or count carries over. The
// callbacks write through pointers to the two counters, so the counters must stay in place while a
// hot key can still run.
struct Window {
    QWidget top;
    QLineEdit *field = new QLineEdit(&top);
    linux_platform::WindowHotKeys keys;
    int ctrlK = 0;
    int ctrlDown = 0;

    Window() {
        auto *col = new QVBoxLayout(&top);
        col->addWidget(field);
        top.resize(300, 100);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        field->setText(QStringLiteral("abc"));
        field->setFocus();
        // setText leaves the cursor at the end. Moving it to 0 makes a typed letter land in front,
        // so a plain K gives "kabc".
        field->setCursorPosition(0);
        add(Qt::Key_K, &ctrlK);
        add(Qt::Key_Down, &ctrlDown);
    }
    void add(Qt::Key key, int *counter) {
        platform::HotKey h;
        h.key = key;
        h.modifiers = Qt::ControlModifier;
        // Registration is asynchronous. Waiting here makes sure the combination is in force before
        // a test sends its first key.
        const auto r = QCoro::waitFor(keys.registerHotKey(h, [counter] { ++*counter; }));
        QVERIFY(r.ok);
    }
};

} // namespace

class WindowHotKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("ctrlK");
        QTest::addColumn<QString>("text"); // the field afterwards
        QTest::newRow("Ctrl+K in a text field runs the hot key, the field keeps its text")
            << int(Qt::Key_K) << int(Qt::ControlModifier) << 1 << "abc";
        QTest::newRow("plain K is typing") << int(Qt::Key_K) << int(Qt::NoModifier) << 0 << "kabc";
        // Modifiers must match as a whole: Ctrl+Shift+K contains Ctrl+K but leaves the count at 0.
        QTest::newRow("Ctrl+Shift+K is another combination")
            << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << "abc";
    }
    void presses() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, ctrlK);
        QFETCH(QString, text);
        Window w;
        QTest::keyClick(w.field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.ctrlK, ctrlK);
        QCOMPARE(w.field->text(), text);
    }

    // One press runs the hot key once, a held key (auto-repeat) not again;
    // the keypad's arrow counts as the arrow.
    void oncePerPress() {
        Window w;
        // The hot key was registered with Ctrl alone, so a count of 1 shows that the keypad flag
        // is left out of the match.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier | Qt::KeypadModifier);
        QApplication::sendEvent(w.field, &press);
        QCOMPARE(w.ctrlDown, 1);
        // The last argument marks the event as auto-repeat, and no release comes in between, as
        // with a key held down.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(w.field, &repeat);
        QCOMPARE(w.ctrlDown, 1);
        // Sent to the window, not the field, because the filter must not depend on which widget
        // gets the key. It is a new press, so the count goes from 1 to 2.
        QTest::keyClick(&w.top, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(w.ctrlDown, 2);
    }

    void takenAndSystemWideCombinationsAreRefused() {
        Window w;
        platform::HotKey again;
        again.key = Qt::Key_K;
        again.modifiers = Qt::ControlModifier;
        // The constructor already registered Ctrl+K, so the second claim fails.
        QVERIFY(!QCoro::waitFor(w.keys.registerHotKey(again, [] {})).ok);
        platform::HotKey global;
        global.key = Qt::Key_J;
        global.modifiers = Qt::ControlModifier;
        // Ctrl+J is still free here, so the system scope is what gets it refused.
        global.scope = platform::HotKeyScope::system;
        QVERIFY(!QCoro::waitFor(w.keys.registerHotKey(global, [] {})).ok);
    }

    void unregisteredKeysGoBackToTheField() {
        Window w;
        // Drops both combinations the constructor added. The Ctrl+K that follows must then leave
        // its counter at 0.
        QCoro::waitFor(w.keys.unregisterAll());
        QTest::keyClick(w.field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(w.ctrlK, 0);
    }
};

LIRUNE_TEST_MAIN(WindowHotKeysTest)
#include "window_hot_keys_test.moc"
