#pragma once

#include <QStringList>
#include <QWidget>

namespace lirune::router {

// SCAFFOLDING: the plain page a route shows until the issue that builds its
// real page replaces the builder in route_pages.cpp. It names the route and
// lists the values the route read from its location.
class RouteStandInPage final : public QWidget {
public:
    RouteStandInPage(const QString &routeName, const QStringList &details, QWidget *parent = nullptr);
    QString routeName() const { return _routeName; }
    QStringList details() const { return _details; }

private:
    QString _routeName;
    QStringList _details;
};

// The page of a location that no route matches: "页面不存在: " and the location.
class RouteErrorPage final : public QWidget {
public:
    explicit RouteErrorPage(const QString &location, QWidget *parent = nullptr);
    QString text() const;

private:
    QString _text;
};

} // namespace lirune::router
