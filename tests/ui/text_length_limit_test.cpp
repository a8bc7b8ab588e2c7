// The length limit of plain-text fields: what an edit would add beyond the
// limit is refused, the text around it and the caret stay, and a surrogate
// pair is never split.
#include "shared/widgets/text_length_limit.h"
#include "test_main.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace lirune;

namespace {
const QString kFace = QString::fromUtf8("\xF0\x9F\x98\x80"); // one emoji, two UTF-16 units
}

class TextLengthLimitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    void limited_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::newRow("within the limit") << "abc" << "abcd" << 5 << "abcd";
        QTest::newRow("typed at the end when full") << "abcde" << "abcdeX" << 5 << "abcde";
        QTest::newRow("typed in the middle when full") << "abcde" << "abXcde" << 5 << "abcde";
        QTest::newRow("paste keeps what fits") << "ab" << "aXYZWb" << 5 << "aXYZb";
        QTest::newRow("replacing a selection") << "abcde" << "aXYZWe" << 5 << "aXYZe";
        QTest::newRow("emoji with one unit left") << "abcd" << "abcd" + kFace << 5 << "abcd";
        QTest::newRow("emoji with two units left") << "abc" << "abc" + kFace << 5 << "abc" + kFace;
        QTest::newRow("pasted emojis cut between pairs") << "a" << "a" + kFace + kFace + kFace << 6 << "a" + kFace + kFace;
        QTest::newRow("emoji typed before an emoji") << "abc" + kFace << kFace + "abc" + kFace << 5 << "abc" + kFace;
        QTest::newRow("set from code, too long") << "" << "abcdefg" << 5 << "abcde";
        QTest::newRow("set from code, pair at the cut") << "" << "abcd" + kFace << 5 << "abcd";
    }
    void limited() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, limit);
        QTEST(TextLengthLimit::limited(before, after, limit), "kept");
    }

    // Typing into a full field in the middle changes nothing and leaves the
    // caret where it was; the listeners connected after the limit see only
    // the kept text.
    void fieldRefusesInputBeyondTheLimit() {
        QPlainTextEdit field;
        TextLengthLimit::attach(&field, 5);
        QStringList seen;
        connect(&field, &QPlainTextEdit::textChanged, this, [&] { seen << field.toPlainText(); });
        field.show();
        QTest::keyClicks(&field, QStringLiteral("abcde"));
        QTextCursor caret = field.textCursor();
        caret.setPosition(2);
        field.setTextCursor(caret);
        QTest::keyClicks(&field, QStringLiteral("X"));
        QCOMPARE(field.toPlainText(), QStringLiteral("abcde"));
        QCOMPARE(field.textCursor().position(), 2);
        field.insertPlainText(kFace);
        QCOMPARE(field.toPlainText(), QStringLiteral("abcde"));
        for (const QString &text : seen) QVERIFY2(text.size() <= 5, qPrintable(text));
        // A paste with room for one unit: no half emoji.
        field.setPlainText(QStringLiteral("abcd"));
        field.moveCursor(QTextCursor::End);
        field.insertPlainText(kFace + kFace);
        QCOMPARE(field.toPlainText(), QStringLiteral("abcd"));
        field.setPlainText(QStringLiteral("abc"));
        field.moveCursor(QTextCursor::End);
        field.insertPlainText(kFace + kFace);
        QCOMPARE(field.toPlainText(), QStringLiteral("abc") + kFace);
        QCOMPARE(field.textCursor().position(), 5);
    }
};

LIRUNE_TEST_MAIN(TextLengthLimitTest)
#include "text_length_limit_test.moc"
