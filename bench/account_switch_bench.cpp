// The account switch in one window (the root view, desktop layout,
// 1200 × 800, offscreen) against the test backend: anna and bert each have
// three chats of their own; the one signed in signs out, the other signs in,
// five times in turn.
//
// Figure: from the accepted sign-in (the sign-in state turns to the new
// user) to the first painted frame of the chat list showing the new user's
// chat rows; median and worst of the switches. Every frame painted from the
// moment the sign-in page alone is shown (the sign-out's transition over) to
// the end is checked for the previous user's data (a chat list row of
// theirs, in the list's state or on a page): the count of frames that showed
// any is printed as well and must be 0.
#include "bench_support.h"
#include "chat_list_bench_rig.h"
#include "core/router/app_router.h"
#include "core/ui/navigator.h"
#include "features/chat/pages/chat_page.h"
#include "features/chat/widgets/chat_list/chat_list_rows.h"
#include "lirune_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

using namespace lirune;
using namespace lirune::bench::chatlist;

namespace {

constexpr int kSwitches = 5;
constexpr int kChatsEach = 3;

struct Account {
    testserver::TestUser user;
    QSet<QString> chats;
};

// Watches every paint of the window: when the chat list shows the awaited
// user's rows, and whether a frame shows anything of the other user's.
class FrameWatch final : public QObject {
public:
    FrameWatch(QWidget *window, AppContainer &container) : _window(window), _container(container) {}

    const Account *previous = nullptr; // whose data no frame may show
    const Account *next = nullptr;     // whose rows end the measurement
    bool checking = false;
    qint64 shownAt = -1;                // ns on `clock` of the first frame with next's rows
    int leaks = 0;
    QString firstLeak;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !checking || !watched->isWidgetType()) return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != _window) return false;
        if (const QString seen = previousData(); !seen.isEmpty()) {
            if (++leaks == 1) firstLeak = seen + QStringLiteral(" (painting %1)").arg(widget->metaObject()->className());
        }
        if (shownAt < 0 && next && clock.isValid() && widget->parentWidget() &&
            widget->parentWidget()->objectName() == QLatin1String("chatListRows") && showsNextRows())
            shownAt = clock.nsecsElapsed();
        return false;
    }

private:
    QList<ChatPage *> pages() const {
        QList<ChatPage *> out;
        for (QWidget *w : _window->findChildren<QWidget *>(QStringLiteral("chatPage"))) out.append(static_cast<ChatPage *>(w));
        return out;
    }
    QString previousData() const {
        if (!previous) return {};
        if (const auto list = _container.peek(chatListProvider))
            for (const ChatItem &row : list->state().allChats())
                if (previous->chats.contains(row.id)) return QStringLiteral("a row of the chat list: ") + row.name;
        for (ChatPage *page : pages())
            for (const ChatItem &row : page->rows()->rows())
                if (previous->chats.contains(row.id))
                    return QStringLiteral("a row of %1 page: ").arg(page->isVisible() ? "a shown" : "a hidden") + row.name;
        return {};
    }
    bool showsNextRows() const {
        for (ChatPage *page : pages()) {
            if (!page->isVisible() || page->rowCount() == 0) continue;
            const ChatRows &rows = page->rows()->rows();
            if (std::all_of(rows.cbegin(), rows.cend(), [&](const ChatItem &r) { return next->chats.contains(r.id); }))
                return true;
        }
        return false;
    }
    QWidget *_window;
    AppContainer &_container;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true); // preferences and keys of the bench's own
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    platform::registry().registerPlugin(std::make_shared<bench::BenchSounds>());
    platform::registry().registerPlugin(std::make_shared<BenchNotifier>());
    QCoro::waitFor(DesktopNotificationService::instance().initialize());
    QTemporaryDir dir;
    auto opened = localDatabase().open(dir.path());
    testserver::TestServer::waitUntil([&] { return opened.isReady(); }, 10000);
    testserver::TestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "account_switch_bench: backend: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    ApiConfig::configure(server.host(), server.caFile());

    Account anna{server.createUser(QStringLiteral("anna"), QStringLiteral("Anna-Pass-1"), QStringLiteral("Anna")), {}};
    Account bert{server.createUser(QStringLiteral("bert"), QStringLiteral("Bert-Pass-1"), QStringLiteral("Bert")), {}};
    const testserver::TestUser carl = server.createUser(QStringLiteral("carl"), QStringLiteral("Carl-Pass-1"), QStringLiteral("Carl"));
    for (Account *a : {&anna, &bert}) {
        const QString direct = server.createPrivateChat(a->user.id, carl.id);
        server.addMessage(direct, carl.id, QStringLiteral("see you at eight"));
        a->chats.insert(direct);
        for (int i = 1; i < kChatsEach; ++i) {
            const QString group = server.createGroup(carl.id, {a->user.id}, a->user.username + QStringLiteral("'s group %1").arg(i));
            server.addMessage(group, carl.id, QStringLiteral("news for ") + a->user.username);
            a->chats.insert(group);
        }
    }

    {
        AppContainer container;
        AppContainer::setCurrent(&container);
        LiruneApp root(container);
        root.resize(1200, 800);
        root.show();
        auto auth = container.read(authServiceProvider);
        testserver::TestServer::waitUntil([&] { return root.afterFirstFrameDone(); }, 10000);
        QCoro::waitFor(auth->waitForRestore());
        const auto top = [&] {
            const ui::RouteSettings *s = root.navigator()->topSettings();
            return s ? s->location : QString();
        };

        FrameWatch watch(&root, container);
        app.installEventFilter(&watch);
        QObject::connect(auth.get(), &AuthService::stateChanged, &watch, [&](const AuthState &next, const AuthState &) {
            if (watch.next && next.status == AuthStatus::authenticated && next.user &&
                next.user->uuid == watch.next->user.uuid && !watch.clock.isValid())
                watch.clock.start();
        });
        const auto signIn = [&](const Account &a, const QString &password) {
            const auto r = QCoro::waitFor(auth->login(a.user.username, password, QStringLiteral("bench-device"),
                                                      QStringLiteral("Bench")));
            return r.code == 0;
        };
        const auto waitForRows = [&](const Account &a) {
            watch.next = &a;
            watch.shownAt = -1;
            return testserver::TestServer::waitUntil([&] { return watch.shownAt >= 0; }, 20000);
        };

        // Anna's list is on screen first.
        watch.clock.start();
        watch.checking = true;
        if (!signIn(anna, QStringLiteral("Anna-Pass-1")) || !waitForRows(anna)) {
            std::fprintf(stderr, "account_switch_bench: anna's list did not show (at %s)\n", qPrintable(top()));
            return 1;
        }
        std::vector<double> switchMs;
        const Account *from = &anna;
        for (int i = 0; i < kSwitches; ++i) {
            const Account *to = from == &anna ? &bert : &anna;
            const QString password = to == &anna ? QStringLiteral("Anna-Pass-1") : QStringLiteral("Bert-Pass-1");
            for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(); // the list settles
            watch.previous = nullptr; // the list stays up while the logout takes the session apart
            watch.next = to;
            watch.shownAt = -1;
            watch.clock.invalidate();
            QCoro::waitFor(auth->logout());
            if (!testserver::TestServer::waitUntil([&] { return top() == QLatin1String("/login"); }, 10000)) {
                std::fprintf(stderr, "account_switch_bench: no sign-in page after the logout (at %s)\n", qPrintable(top()));
                return 1;
            }
            // The sign-in page has taken the window: the home went with its transition.
            const auto homeShown = [&] {
                const QList<QWidget *> pages = root.findChildren<QWidget *>(QStringLiteral("chatPage"));
                return std::any_of(pages.cbegin(), pages.cend(), [](QWidget *p) { return p->isVisible(); });
            };
            if (!testserver::TestServer::waitUntil([&] { return !homeShown(); }, 10000)) {
                std::fprintf(stderr, "account_switch_bench: the home stays under the sign-in page\n");
                return 1;
            }
            watch.previous = from;
            if (!signIn(*to, password) || !waitForRows(*to)) {
                std::fprintf(stderr, "account_switch_bench: the next list did not show (at %s)\n", qPrintable(top()));
                return 1;
            }
            switchMs.push_back(double(watch.shownAt) / 1e6);
            from = to;
        }
        // The frames after the switch stay clean too.
        testserver::TestServer::waitUntil([] { return false; }, 500);
        watch.checking = false;
        app.removeEventFilter(&watch);

        using lirune::bench::printFigure;
        printFigure("account_switch_to_first_rows_median", median(switchMs), "ms");
        printFigure("account_switch_to_first_rows_worst", *std::max_element(switchMs.begin(), switchMs.end()), "ms");
        printFigure("account_switch_frames_with_previous_user", double(watch.leaks), "count");
        if (watch.leaks > 0) std::fprintf(stderr, "account_switch_bench: a frame showed %s\n", qPrintable(watch.firstLeak));
        QCoro::waitFor(auth->logout());
        AppContainer::setCurrent(nullptr);
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    localDatabase().close();
    return 0;
}
