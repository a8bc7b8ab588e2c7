#include "core/json/json_reader.h"
#include "test_main.h"

using namespace lirune;

namespace {
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

enum class Read { Text, TextOrNull, IdText, Integer, Boolean, Number, Time, Object, Array, TextList };
} // namespace
Q_DECLARE_METATYPE(Read)

class JsonReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One table for every kind: the value under "k", how it is read, and the
    // expected result as text ("!" = the read fails, "<none>" = absent/default).
    void kinds_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("expected");

        QTest::newRow("text") << R"({"k":"abc"})" << Read::Text << "abc";
        QTest::newRow("text absent -> default") << R"({})" << Read::Text << "";
        QTest::newRow("text null -> default") << R"({"k":null})" << Read::Text << "";
        QTest::newRow("text from number fails") << R"({"k":5})" << Read::Text << "!";
        QTest::newRow("text from bool fails") << R"({"k":true})" << Read::Text << "!";
        QTest::newRow("text or null: null") << R"({"k":null})" << Read::TextOrNull << "<none>";
        QTest::newRow("text or null: value") << R"({"k":"x"})" << Read::TextOrNull << "x";
        QTest::newRow("text or null: number fails") << R"({"k":1})" << Read::TextOrNull << "!";

        QTest::newRow("id from string") << R"({"k":"u-1"})" << Read::IdText << "u-1";
        QTest::newRow("id from integer") << R"({"k":1024})" << Read::IdText << "1024";
        QTest::newRow("id from negative") << R"({"k":-7})" << Read::IdText << "-7";
        QTest::newRow("id from big unsigned") << R"({"k":18446744073709551615})" << Read::IdText << "18446744073709551615";
        QTest::newRow("id absent") << R"({})" << Read::IdText << "";

        QTest::newRow("integer") << R"({"k":3})" << Read::Integer << "3";
        QTest::newRow("integer negative") << R"({"k":-3})" << Read::Integer << "-3";
        QTest::newRow("integer max") << R"({"k":9223372036854775807})" << Read::Integer << "9223372036854775807";
        QTest::newRow("integer min") << R"({"k":-9223372036854775808})" << Read::Integer << "-9223372036854775808";
        QTest::newRow("integer beyond 64 bits fails") << R"({"k":9223372036854775808})" << Read::Integer << "!";
        QTest::newRow("integer 3.0 fails") << R"({"k":3.0})" << Read::Integer << "!";
        QTest::newRow("integer exponent fails") << R"({"k":3e0})" << Read::Integer << "!";
        QTest::newRow("integer text fails") << R"({"k":"3"})" << Read::Integer << "!";
        QTest::newRow("integer bool fails") << R"({"k":true})" << Read::Integer << "!";
        QTest::newRow("integer absent -> default") << R"({})" << Read::Integer << "<none>";

        QTest::newRow("bool true") << R"({"k":true})" << Read::Boolean << "true";
        QTest::newRow("bool false") << R"({"k":false})" << Read::Boolean << "false";
        QTest::newRow("bool 1 fails") << R"({"k":1})" << Read::Boolean << "!";
        QTest::newRow("bool 0 fails") << R"({"k":0})" << Read::Boolean << "!";
        QTest::newRow("bool text fails") << R"({"k":"true"})" << Read::Boolean << "!";
        QTest::newRow("bool null -> default") << R"({"k":null})" << Read::Boolean << "<none>";

        QTest::newRow("number int") << R"({"k":2})" << Read::Number << "2";
        QTest::newRow("number fraction") << R"({"k":2.5})" << Read::Number << "2.5";
        QTest::newRow("number text fails") << R"({"k":"2.5"})" << Read::Number << "!";

        QTest::newRow("time") << R"({"k":"2024-01-02T03:04:05Z"})" << Read::Time << "2024-01-02T03:04:05.000Z";
        QTest::newRow("time garbage fails") << R"({"k":"soon"})" << Read::Time << "!";
        QTest::newRow("time number fails") << R"({"k":1700000000})" << Read::Time << "!";
        QTest::newRow("time null -> none") << R"({"k":null})" << Read::Time << "<none>";

        QTest::newRow("object") << R"({"k":{"a":1}})" << Read::Object << "{\"a\":1}";
        QTest::newRow("object from array fails") << R"({"k":[1]})" << Read::Object << "!";
        QTest::newRow("array") << R"({"k":[1,2]})" << Read::Array << "[1,2]";
        QTest::newRow("array from object fails") << R"({"k":{}})" << Read::Array << "!";
        QTest::newRow("text list") << R"({"k":["a","b"]})" << Read::TextList << "a|b";
        QTest::newRow("text list with number fails") << R"({"k":["a",1]})" << Read::TextList << "!";
        QTest::newRow("text list absent") << R"({})" << Read::TextList << "";
    }
    void kinds() {
        QFETCH(QString, json);
        QFETCH(Read, read);
        QFETCH(QString, expected);
        const Json doc = parse(json.toUtf8().constData());
        const JsonReader r(doc);
        QString got;
        try {
            switch (read) {
            case Read::Text: got = r.text("k"); break;
            case Read::TextOrNull: got = r.textOrNull("k").value_or(QStringLiteral("<none>")); break;
            case Read::IdText: got = r.idText("k"); break;
            case Read::Integer: {
                auto v = r.integerOrNull("k");
                got = v ? QString::number(*v) : QStringLiteral("<none>");
                break;
            }
            case Read::Boolean: {
                auto v = r.booleanOrNull("k");
                got = v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("<none>");
                break;
            }
            case Read::Number: got = QString::number(r.number("k")); break;
            case Read::Time: {
                auto v = r.time("k");
                got = v ? v->toIsoUtc() : QStringLiteral("<none>");
                break;
            }
            case Read::Object: got = toJsonText(*r.object("k")); break;
            case Read::Array: got = toJsonText(*r.array("k")); break;
            case Read::TextList: got = r.textList("k").join(QLatin1Char('|')); break;
            }
        } catch (const JsonReadError &) {
            got = QStringLiteral("!");
        }
        QCOMPARE(got, expected);
    }

    void readerNeedsAnObject_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("array") << "[]";
        QTest::newRow("string") << "\"x\"";
        QTest::newRow("null") << "null";
        QTest::newRow("number") << "1";
    }
    void readerNeedsAnObject() {
        QFETCH(QString, json);
        const Json doc = parse(json.toUtf8().constData());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonReader{doc});
    }

    void errorNamesTheKey() {
        const Json doc = parse(R"({"member_count":3.0})");
        try {
            (void)JsonReader(doc).integer("member_count");
            QFAIL("expected a read error");
        } catch (const JsonReadError &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("member_count")));
        }
    }

    void orderedWriterKeepsInsertionOrder() {
        Json body = Json::object();
        body["username"] = "u";
        body["password"] = "p";
        body["device_id"] = "d";
        body["device_type"] = "macos";
        QCOMPARE(toJsonText(body), QStringLiteral(R"({"username":"u","password":"p","device_id":"d","device_type":"macos"})"));
    }

    // Text from outside may nest only so deep: a deeper document is refused
    // as a whole (values built from it are copied and dumped recursively).
    void nestingLimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        const auto objects = [](int depth) {
            QByteArray open, close;
            for (int i = 0; i < depth; ++i) {
                open += "{\"a\":";
                close += "}";
            }
            return open + "1" + close;
        };
        QTest::newRow("arrays at the limit") << arrays(kMaxJsonDepth) << true;
        QTest::newRow("arrays one past the limit") << arrays(kMaxJsonDepth + 1) << false;
        QTest::newRow("objects at the limit") << objects(kMaxJsonDepth) << true;
        QTest::newRow("objects one past the limit") << objects(kMaxJsonDepth + 1) << false;
        QTest::newRow("frame with 50000 nested arrays")
            << QByteArray("{\"type\":\"new_message\",\"data\":{\"x\":") + arrays(50000) + ",\"chat_id\":1}}" << false;
        QTest::newRow("unclosed deep arrays") << QByteArray(100000, '[') << false;
    }
    void nestingLimit() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const std::optional<Json> value = parseJson(text);
        QCOMPARE(value.has_value(), accepted);
        if (value) {
            // The accepted value survives the copies and the dump the client makes of it.
            const Json copy = *value;
            QCOMPARE(parseJson(toJsonBytes(copy)).value_or(Json()), *value);
        }
    }

    // The parsed document keeps every member where the text had it, nested
    // ones included; a name that comes again keeps its first place and takes
    // the later value.
    void parsedTextKeepsItsOrder_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("dumped");
        QTest::newRow("order and kinds")
            << QByteArray(R"({"z":1,"a":[true,null,-2,3.5,"x",{"m":{},"b":[]}],"k":{"y":"1","b":2,"a":{"d":0,"c":1}}})")
            << QByteArray(R"({"z":1,"a":[true,null,-2,3.5,"x",{"m":{},"b":[]}],"k":{"y":"1","b":2,"a":{"d":0,"c":1}}})");
        QTest::newRow("a name twice") << QByteArray(R"({"b":1,"a":{"x":1},"b":[2],"c":3})")
                                      << QByteArray(R"({"b":[2],"a":{"x":1},"c":3})");
        QTest::newRow("objects side by side")
            << QByteArray(R"([{"id":1,"name":"a"},{"name":"b","id":2},{}])")
            << QByteArray(R"([{"id":1,"name":"a"},{"name":"b","id":2},{}])");
        QTest::newRow("plain value") << QByteArray(R"("text")") << QByteArray(R"("text")");
    }
    void parsedTextKeepsItsOrder() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, dumped);
        const std::optional<Json> value = parseJson(text);
        QVERIFY(value.has_value());
        QCOMPARE(toJsonBytes(*value), dumped);
    }

    void unparsableTextIsNoJson() {
        QVERIFY(!parseJson(QByteArray("{\"a\":")).has_value());
        QVERIFY(!parseJson(QByteArray("")).has_value());
        QVERIFY(parseJson(QByteArray("{\"a\":\"\\u4f60\"}")).has_value());
    }
};

LIRUNE_TEST_MAIN(JsonReaderTest)
#include "json_reader_test.moc"
