/*
 * Reads the JSON configuration into a ConfigFile and writes it back. Loading starts from the
 * struct's defaults and overwrites a field only when its key is present with the right type and,
 * for some keys, an acceptable value, so one bad entry never discards the rest. Saving builds a
 * new document from the fields alone, so keys that load() does not know are lost on a load and
 * save round trip.
 */
#include "core/config/config_file.h"

#include "core/json/json.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace lirune {

QString ConfigFile::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/config.json");
}

ConfigFile ConfigFile::load(const QString &path) {
    ConfigFile cfg;
    QFile f(path);
    // A file that cannot be opened, such as on a first start, gives the defaults without a log
    // line.
    if (!f.open(QIODevice::ReadOnly)) return cfg;
    const auto doc = parseJson(f.readAll());
    if (!doc || !doc->is_object()) {
        LOG_LINE("Config", QStringLiteral("Unreadable config file %1, using defaults").arg(path));
        return cfg;
    }
    if (auto it = doc->find("api_host"); it != doc->end() && it->is_string()) {
        // Trimmed before the checks: " localhost:8443 " is stored as "localhost:8443", while
        // "localhost/v1" is logged and the default host stays.
        const QString host = fromStd(it->get<std::string>()).trimmed();
        // host[:port] only: a scheme, path or query would change what is addressed.
        if (!host.isEmpty() && !host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char('?'))
            && !host.contains(QLatin1Char('@')) && !host.contains(QLatin1Char('#'))) {
            cfg.apiHost = host;
        } else {
            LOG_LINE("Config", QStringLiteral("Ignoring api_host %1 (expected host[:port])").arg(host));
        }
    }
    if (auto it = doc->find("api_ca_file"); it != doc->end() && it->is_string()) {
        cfg.apiCaFile = fromStd(it->get<std::string>());
    }
    if (auto it = doc->find("online_support_link"); it != doc->end() && it->is_string())
        cfg.onlineSupportLink = fromStd(it->get<std::string>());
    if (auto it = doc->find("qq_support_number"); it != doc->end() && it->is_string())
        cfg.qqSupportNumber = fromStd(it->get<std::string>());
    if (auto it = doc->find("share_link_host"); it != doc->end() && it->is_string()) {
        const QString host = fromStd(it->get<std::string>()).trimmed();
        // Unlike api_host, an empty value is accepted, since empty is a meaningful setting here.
        // Inner spaces are refused too.
        if (!host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char('?')) && !host.contains(QLatin1Char('@'))
            && !host.contains(QLatin1Char('#')) && !host.contains(QLatin1Char(' '))) {
            cfg.shareLinkHost = host;
        } else {
            LOG_LINE("Config", QStringLiteral("Ignoring share_link_host %1 (expected a host name)").arg(host));
        }
    }
    if (auto it = doc->find("call_test_media"); it != doc->end() && it->is_object()) {
        // Zero or a negative number leaves the tone at 0, which save() then treats as no test
        // media at all.
        if (auto hz = it->find("tone_hz"); hz != it->end() && hz->is_number() && hz->get<double>() > 0)
            cfg.callTestToneHz = hz->get<double>();
        if (auto colour = it->find("pattern_colour"); colour != it->end() && colour->is_string())
            cfg.callTestPatternColour = fromStd(colour->get<std::string>());
    }
    return cfg;
}

bool ConfigFile::save(const QString &path) const {
    Json doc = Json::object();
    doc["api_host"] = toStd(apiHost);
    // Optional keys are left out while they hold their default, which load() supplies again.
    if (!apiCaFile.isEmpty()) doc["api_ca_file"] = toStd(apiCaFile);
    if (onlineSupportLink != QLatin1String("#")) doc["online_support_link"] = toStd(onlineSupportLink);
    if (!qqSupportNumber.isEmpty()) doc["qq_support_number"] = toStd(qqSupportNumber);
    if (!shareLinkHost.isEmpty()) doc["share_link_host"] = toStd(shareLinkHost);
    if (callTestToneHz > 0) {
        doc["call_test_media"] = Json{{"tone_hz", callTestToneHz}, {"pattern_colour", toStd(callTestPatternColour)}};
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write keeps the previous configuration and returns false.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(toJsonBytes(doc));
    return out.commit();
}

} // namespace lirune
