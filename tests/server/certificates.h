#pragma once

#include <QString>

namespace lirune::testserver {

// A CA and a server certificate for 127.0.0.1 / localhost, made with openssl
// at run time (EC P-256). The CA's private key is deleted after signing, so
// nothing else can be issued under the CA that clients are told to trust.
struct CertificateFiles {
    QString caFile;     // ca.pem: what clients trust
    QString certFile;   // server.pem
    QString keyFile;    // server.key (mode 0600)
    QString error;      // empty on success

    bool ok() const { return error.isEmpty(); }
};

CertificateFiles generateCertificates(const QString &dir);

} // namespace lirune::testserver
