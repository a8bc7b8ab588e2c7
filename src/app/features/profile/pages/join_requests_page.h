#pragma once

#include "core/services/api/models/join_request.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QScrollArea;

namespace lirune {

class AppContainer;
class PageTopBar;
namespace ui {
class PullGestureFilter;
class PullIndicator;
class PullToRefresh;
}

// The pending requests to join a group (title "加入请求") or to subscribe to
// a channel (title "订阅请求"): one card each with the applicant, its handle
// and the request's age, and reject / approve buttons. A successful review
// reloads the whole list from the server; a refused one leaves it as it is.
class JoinRequestsPage final : public QWidget {
public:
    enum class Form { group, channel };

    JoinRequestsPage(QString chatId, Form form, QWidget *parent = nullptr);
    ~JoinRequestsPage() override;

    const QList<JoinRequest> &requests() const { return _requests; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString> &errorText() const { return _errorText; }
    QString title() const;

    QCoro::Task<void> loadRequests();
    QCoro::Task<void> reviewRequest(JoinRequest request, bool approve);

private:
    void _rebuild();
    QWidget *_buildRequestCard(const JoinRequest &request, int index);

    AppContainer *_container = nullptr;
    QString _chatId;
    Form _form;
    QList<JoinRequest> _requests;
    bool _isLoading = true;
    std::optional<QString> _errorText;
    PageTopBar *_bar = nullptr;
    QWidget *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    ui::PullIndicator *_indicator = nullptr;
    std::unique_ptr<ui::PullToRefresh> _pull;
    std::unique_ptr<ui::PullGestureFilter> _pullGestures;
};

} // namespace lirune
