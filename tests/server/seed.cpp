#include "server/seed.h"

#include "server/backend.h"
#include "server/domain.h"
#include "server/test_server.h"

namespace lirune::testserver {
namespace {

struct Line {
    int from; // index into the users
    const char *text;
};

void backdate(Store &st, const QString &chatId, qint64 spanMinutes) {
    Chat *c = st.chat(chatId);
    if (!c || c->messages.empty()) return;
    const qint64 now = st.nowUs();
    const qint64 step = spanMinutes * 60 * 1000000 / qint64(c->messages.size());
    for (size_t i = 0; i < c->messages.size(); ++i)
        c->messages[i].createdAtUs = now - qint64(c->messages.size() - i) * step;
}

} // namespace

QList<TestUser> seedDemoWorld(TestServer &server, const QString &password) {
    Store &st = server.store();
    auto pw = [&] { return password.isEmpty() ? Store::randomHex(5) : password; };
    QList<TestUser> users = {
        server.createUser(QStringLiteral("alice"), pw(), QStringLiteral("爱丽丝")),
        server.createUser(QStringLiteral("brian"), pw(), QStringLiteral("布莱恩")),
        server.createUser(QStringLiteral("carol"), pw(), QStringLiteral("卡罗尔")),
        server.createUser(QStringLiteral("david"), pw(), QStringLiteral("大卫")),
    };
    const TestUser team = server.createUser(QStringLiteral("lirune_team"), Store::randomHex(16), QStringLiteral("Lirune 团队"));
    const qint64 a = users[0].id, b = users[1].id, c = users[2].id, d = users[3].id;
    st.user(a)->bio = QStringLiteral("喜欢徒步和摄影");
    st.user(a)->nicknameColor = QStringLiteral("bg:3,name:2");
    st.user(b)->bio = QStringLiteral("周末常去爬山");

    for (auto [x, y] : {std::pair{a, b}, {a, c}, {b, c}, {a, d}}) {
        st.addContact(x, y);
        st.addContact(y, x);
    }

    // Private chat with more than one page of history.
    const QString ab = server.createPrivateChat(a, b);
    for (int i = 1; i <= 45; ++i) {
        const bool fromAlice = i % 2 == 1;
        server.addMessage(ab, fromAlice ? a : b,
                          fromAlice ? QStringLiteral("第 %1 条：周末一起去爬山吗？").arg(i)
                                    : QStringLiteral("第 %1 条：好呀，几点出发？").arg(i));
    }
    backdate(st, ab, 3 * 24 * 60);
    st.chat(ab)->member(b)->lastReadSeq = 40; // brian has a few unread

    // A group with a pinned message and a reaction.
    const QString group = server.createGroup(a, {b, c}, QStringLiteral("周末徒步群"));
    const Line groupLines[] = {
        {0, "大家好，这周六去香山"}, {1, "几点集合？"}, {0, "早上八点，地铁站 A 口"}, {2, "我带相机"},
        {1, "天气预报说晴天"}, {0, "记得带水和防晒"}, {2, "收到"}, {1, "我可能晚到十分钟"},
        {0, "没关系，我们等你"}, {2, "路线图发群里了：https://example.org/route"},
    };
    for (const Line &l : groupLines) server.addMessage(group, users[l.from].id, QString::fromUtf8(l.text));
    backdate(st, group, 26 * 60);
    Chat *g = st.chat(group);
    g->pins.append(g->messages[2].msgId);
    g->messages[5].reactions.push_back(Reaction{QStringLiteral("👍"), b, st.nowUs()});
    g->member(c)->lastReadSeq = 6;

    // A few unread messages for alice from carol.
    const QString ac = server.createPrivateChat(a, c);
    server.addMessage(ac, c, QStringLiteral("照片整理好了"));
    server.addMessage(ac, c, QStringLiteral("晚上发给你"));
    backdate(st, ac, 30);
    st.chat(ac)->member(a)->lastReadSeq = 0;

    // The official channel everybody follows.
    const QString channel = server.createChannel(team.id, QStringLiteral("Lirune 公告"), {a, b, c, d});
    server.addMessage(channel, team.id, QStringLiteral("欢迎使用 Lirune！这里会发布版本更新和使用技巧。"));
    server.addMessage(channel, team.id, QStringLiteral("小技巧：在聊天列表右键可以置顶会话。"));
    backdate(st, channel, 5 * 24 * 60);
    Chat *ch = st.chat(channel);
    ch->description = QStringLiteral("Lirune 官方公告");
    ch->username = QStringLiteral("lirune_news");

    // Moments: a few posts with topics, comments and likes, spread over a week.
    struct Post {
        int from;
        const char *text;
        const char *topic;
        int visibility;
        qint64 hoursAgo;
    };
    const Post posts[] = {
        {0, "香山的红叶开始变色了，下周末应该最好看", "徒步", 1, 2},
        {1, "新买的登山杖到了，轻得不像话", "装备", 1, 5},
        {2, "整理了这个月拍的照片，挑了几张做成相册", "摄影", 2, 20},
        {3, "周五晚上有人一起吃火锅吗？", "美食", 1, 30},
        {0, "早起看日出，值了", "", 1, 50},
        {1, "第一次自己做饭，居然没翻车", "美食", 1, 80},
        {2, "雨天适合在家看书", "", 1, 120},
        {3, "城市骑行 25 公里打卡", "运动", 1, 160},
    };
    QStringList momentIds;
    for (const Post &p : posts) {
        MomentSpec spec;
        spec.content = QString::fromUtf8(p.text);
        if (*p.topic) spec.topics = {QString::fromUtf8(p.topic)};
        spec.visibility = p.visibility;
        spec.createdAtUs = st.nowUs() - p.hoursAgo * 3600 * 1000000;
        momentIds << server.createMoment(users[p.from].id, spec);
    }
    server.backend().moments.hotTopics = Json::array({Json{{"id", 1}, {"name", "徒步"}, {"post_count", 128}, {"is_hot", true}},
                                                      Json{{"id", 2}, {"name", "美食"}, {"post_count", 96}, {"is_hot", true}},
                                                      Json{{"id", 3}, {"name", "摄影"}, {"post_count", 54}, {"is_hot", false}}});
    server.commentOnMoment(momentIds[0], b, QStringLiteral("一起去！"));
    server.commentOnMoment(momentIds[0], c, QStringLiteral("我带相机"));
    server.commentOnMoment(momentIds[3], a, QStringLiteral("算我一个"));
    for (qint64 liker : {b, c, d}) server.likeMoment(momentIds[0], liker);
    server.likeMoment(momentIds[2], a);
    server.likeMoment(momentIds[3], a);
    // Some money to send red packets and transfers with; each sets a pay password first.
    for (const TestUser &u : users) server.backend().wallet.account(u.id, st.nowUs()).balanceCents = 100000;

    server.setSetting("official_users", Json::array({utf8(team.idText())}));
    server.setSetting("official_channels", Json::array({utf8(channel)}));
    return users;
}

} // namespace lirune::testserver
