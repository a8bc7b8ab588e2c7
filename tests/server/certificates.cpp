/*
 * Creates a short-lived certificate set by running the openssl command line tool three times: a
 * self-signed CA, a server key with a signing request, and a server certificate signed by the CA.
 * The last run reads files written by both earlier ones, so the order is fixed and a failure skips
 * the runs after it. Errors travel as text, with an empty string meaning success, and end up in
 * the returned struct.
 */
#include "server/certificates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace lirune::testserver {
namespace {

// Blocks the calling thread, for up to 5 seconds until the start and 20 more until the end.
// Merging the channels puts openssl's diagnostics, which go to stderr, into the returned text.
QString runOpenssl(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(5000)) return QStringLiteral("openssl could not be started (is it installed?)");
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()).trimmed());
    return {};
}

} // namespace

CertificateFiles generateCertificates(const QString &dirPath) {
    CertificateFiles f;
    QDir dir(dirPath);
    if (!dir.mkpath(QStringLiteral("."))) {
        f.error = QStringLiteral("cannot create %1").arg(dirPath);
        return f;
    }
    f.caFile = dir.filePath(QStringLiteral("ca.pem"));
    f.certFile = dir.filePath(QStringLiteral("server.pem"));
    f.keyFile = dir.filePath(QStringLiteral("server.key"));
    const QString caKey = dir.filePath(QStringLiteral("ca.key"));
    const QString csr = dir.filePath(QStringLiteral("server.csr"));
    const QString ext = dir.filePath(QStringLiteral("server.ext"));

    {
        // The inner scope closes and flushes the file before openssl reads it.
        QFile e(ext);
        if (!e.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.error = QStringLiteral("cannot write %1").arg(ext);
            return f;
        }
        e.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    }
    // Both key-making runs share these options. With -nodes the keys stay unencrypted, so openssl
    // asks for no passphrase.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    QString err = runOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                             + QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), f.caFile,
                                           QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                           QStringLiteral("/CN=Lirune Test CA"), QStringLiteral("-addext"),
                                           QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                           QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    if (err.isEmpty())
        err = runOpenssl(QStringList{QStringLiteral("req")} + ec
                         + QStringList{QStringLiteral("-keyout"), f.keyFile, QStringLiteral("-out"), csr,
                                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
    // The extensions come from the file because x509 -req does not take them from the request by
    // default. The serial is the current time in milliseconds, written in hex, so repeated runs
    // get different serials.
    if (err.isEmpty())
        err = runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                          f.caFile, QStringLiteral("-CAkey"), caKey, QStringLiteral("-set_serial"),
                          QStringLiteral("0x") + QString::number(QDateTime::currentMSecsSinceEpoch(), 16),
                          QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), ext,
                          QStringLiteral("-out"), f.certFile});
    // The clean-up also runs after a failure; removing a file that was never written merely
    // returns false.
    QFile::remove(caKey);
    QFile::remove(csr);
    QFile::remove(ext);
    QFile::setPermissions(f.keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.error = err;
    return f;
}

} // namespace lirune::testserver
