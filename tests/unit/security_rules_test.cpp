// The checks of the security dialogs and the local verifiers of their
// secrets.
#include "features/settings/utils/security_rules.h"
#include "test_main.h"

using namespace lirune;
namespace sr = lirune::security_rules;

// Most checks are tables: Qt Test runs each slot once for every row that the slot of the same name
// ending in _data adds, and QFETCH finds a column by the name given there. The verifier checks
// have no table, because a random salt makes the result different on each run; they test its shape
// and whether it matches.
class SecurityRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each badly formed passcode is repeated as its own confirmation, so only the format rule can
    // refuse it. The mismatch row does the reverse, with two well-formed passcodes that differ.
    void passcode_data() {
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("six digits twice") << "012345" << "012345" << "";
        QTest::newRow("six letters") << "abcdef" << "abcdef" << "请输入6位数字密码";
        QTest::newRow("five digits") << "12345" << "12345" << "请输入6位数字密码";
        QTest::newRow("seven digits") << "1234567" << "1234567" << "请输入6位数字密码";
        // QChar::isDigit() is true for these characters as well, so a check built on it would let
        // them through. Only 0 to 9 may pass.
        QTest::newRow("full-width digits") << "１２３４５６" << "１２３４５６" << "请输入6位数字密码";
        // Six characters long, so a check of the length alone would accept it.
        QTest::newRow("digits and a blank") << "12345 " << "12345 " << "请输入6位数字密码";
        QTest::newRow("empty") << "" << "" << "请输入6位数字密码";
        QTest::newRow("mismatch") << "123456" << "123465" << "两次密码不一致";
    }
    void passcode() {
        QFETCH(QString, passcode);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        QCOMPARE(sr::passcodeError(passcode, confirmation, i18n::AppLocalizations(i18n::AppLanguage::zhCN)).value_or(QString()), error);
    }

    void twoStepPassword_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        // The lower bound itself passes, and letters and punctuation are allowed here, unlike in
        // the passcode.
        QTest::newRow("exactly six") << "abc12!" << "abc12!" << "";
        QTest::newRow("five") << "abc12" << "abc12" << "密码至少6位";
        QTest::newRow("empty") << "" << "" << "密码至少6位";
        QTest::newRow("mismatch") << "secret-1" << "secret-2" << "两次密码不一致";
    }
    void twoStepPassword() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        QCOMPARE(sr::twoStepPasswordError(password, confirmation, i18n::AppLocalizations(i18n::AppLanguage::zhCN)).value_or(QString()), error);
    }

    void sha256Hex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("abc") << "abc" << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // Outside ASCII the digest depends on how the text is turned into bytes, so this row fixes
        // the encoding, which the "abc" row cannot do.
        QTest::newRow("utf-8") << "密码" << "a621ab606db2a11f63edc576a729843b8269250dc324206871d90635ac5e531c";
    }
    void sha256Hex() {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(sr::sha256Hex(text), digest);
    }

    // The verifier holds neither the secret nor a plain digest of it, takes
    // a fresh salt each time, and recognises only its own secret.
    void verifier() {
        const QString secret = QStringLiteral("123456");
        const QString a = sr::makeVerifier(secret);
        // The same secret again, so any difference between the two results comes from the salt.
        const QString b = sr::makeVerifier(secret);
        QVERIFY(!a.contains(secret));
        QVERIFY(!a.contains(sr::sha256Hex(secret)));
        QVERIFY(a.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(sr::kVerifierIterations)));
        // Four parts: scheme, iterations, salt and derived key. Base64 never contains '$', so the
        // split is unambiguous. QCOMPARE leaves the function on failure, so the size check also
        // guards the indexing of pa below.
        const QStringList pa = a.split(QLatin1Char('$'));
        const QStringList pb = b.split(QLatin1Char('$'));
        QCOMPARE(pa.size(), 4);
        QCOMPARE(QByteArray::fromBase64(pa[2].toLatin1()).size(), 16);
        QVERIFY(pa[2] != pb[2]);
        QVERIFY(pa[3] != pb[3]);
        QVERIFY(sr::verifierMatches(a, secret));
        QVERIFY(sr::verifierMatches(b, secret));
        QVERIFY(!sr::verifierMatches(a, QStringLiteral("123457")));
        // The scheme and the number of parts are right, but the iterations are not a number and
        // the salt and key are empty: this must be a plain refusal.
        QVERIFY(!sr::verifierMatches(QStringLiteral("pbkdf2-sha256$x$$"), secret));
        // A stored text that is not a verifier never matches, even when it equals the secret.
        QVERIFY(!sr::verifierMatches(secret, secret));
    }

    // The background derivation hands control back at once and later gives a
    // verifier of the same kind: salted, with the full work factor, matching
    // only its own secret.
    void verifierInBackground() {
        const QString secret = QStringLiteral("opensesame");
        QCoro::Task<QString> deriving = sr::makeVerifierInBackground(secret);
        // A QCoro task starts running as soon as it is called, so a derivation done on the calling
        // thread would already be finished here.
        QVERIFY(!deriving.isReady());
        // waitFor runs a nested event loop until the task ends. The task can only be moved, not
        // copied.
        const QString verifier = QCoro::waitFor(std::move(deriving));
        QVERIFY(verifier.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(sr::kVerifierIterations)));
        QVERIFY(!verifier.contains(secret));
        QVERIFY(sr::verifierMatches(verifier, secret));
        QVERIFY(!sr::verifierMatches(verifier, QStringLiteral("opensesamE")));
    }
};

LIRUNE_TEST_MAIN(SecurityRulesTest)
#include "security_rules_test.moc"
