#include "core/services/app_network_manager.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <utility>

namespace lirune {
namespace {

QList<QPointer<QNetworkAccessManager>> &appNetworkManagers() {
    static QList<QPointer<QNetworkAccessManager>> managers;
    return managers;
}

} // namespace

QNetworkAccessManager *newAppNetworkManager() {
    QCoreApplication *app = QCoreApplication::instance();
    static QPointer<QCoreApplication> watched;
    if (app && watched != app) {
        watched = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &endAppNetworkManagers);
    }
    auto *nam = new QNetworkAccessManager(app);
    auto &managers = appNetworkManagers();
    managers.removeAll(nullptr);
    managers.append(nam);
    return nam;
}

void endAppNetworkManagers() {
    // Taken out first: an aborted request resumes code that may start another
    // download (on a new manager) or end an owner, and so delete a reply or
    // a manager of this list.
    const QList<QPointer<QNetworkAccessManager>> managers = std::exchange(appNetworkManagers(), {});
    QList<QPointer<QNetworkReply>> replies;
    for (const QPointer<QNetworkAccessManager> &nam : managers) {
        if (!nam) continue;
        for (QNetworkReply *reply : nam->findChildren<QNetworkReply *>()) replies.append(reply);
    }
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && !reply->isFinished()) reply->abort();
    }
    for (const QPointer<QNetworkAccessManager> &nam : managers) delete nam.data();
}

} // namespace lirune
