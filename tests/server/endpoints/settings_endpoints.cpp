#include "server/endpoints/common.h"
#include "server/endpoints/endpoints.h"

namespace lirune::testserver {
namespace {

HttpResponse ping(RequestContext &ctx) {
    Json data = Json::object();
    data["time"] = utf8(Store::iso(ctx.store.nowUs()));
    return okResponse(data, QStringLiteral("pong"));
}

HttpResponse settings(RequestContext &ctx) { return okResponse(ctx.be.settings); }
HttpResponse agreement(RequestContext &ctx) { return okResponse(ctx.be.userAgreement); }
HttpResponse privacy(RequestContext &ctx) { return okResponse(ctx.be.privacyPolicy); }

// Adds the official users of the settings as contacts of the caller.
HttpResponse syncOfficialContacts(RequestContext &ctx) {
    int added = 0;
    const auto it = ctx.be.settings.find("official_users");
    if (it != ctx.be.settings.end() && it->is_array()) {
        for (const auto &id : *it) {
            if (!id.is_string()) continue;
            User *official = ctx.store.userByAnyId(qstr(id.get<std::string>()));
            if (!official || official->id == ctx.user->id || ctx.store.isContact(ctx.user->id, official->id)) continue;
            ctx.store.addContact(ctx.user->id, official->id);
            ++added;
        }
    }
    Json data = Json::object();
    data["added"] = added;
    return okResponse(data);
}

} // namespace

void registerSettingsEndpoints(Router &r) {
    r.get(QStringLiteral("/ping"), ping, Auth::None);
    r.get(QStringLiteral("/app/settings"), settings, Auth::None);
    r.get(QStringLiteral("/app/user-agreement"), agreement, Auth::None);
    r.get(QStringLiteral("/app/privacy-policy"), privacy, Auth::None);
    r.post(QStringLiteral("/user-settings/sync-official-contacts"), syncOfficialContacts);
}

} // namespace lirune::testserver
