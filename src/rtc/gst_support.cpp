/*
 * Starts GStreamer for the process, probes and makes its elements, and filters ICE candidates down
 * to loopback ones. The start runs once and its outcome is kept, so later callers get the same
 * result and reason. The candidate filter is plain text work on SDP lines and needs no GStreamer
 * started.
 */
#include "gst_support.h"

#include "core/log/log.h"

#include <QStringList>
#include <agent.h>
#include <functional>
#include <mutex>

namespace lirune::rtc {

bool initGStreamer(QString *error) {
    static bool started = false;
    static QString why;
    static std::once_flag once;
    // A failed start is not tried again: the flag is spent either way, and the stored reason
    // answers later calls.
    std::call_once(once, [] {
        GError *err = nullptr;
        started = gst_init_check(nullptr, nullptr, &err);
        if (!started) {
            why = err ? QString::fromUtf8(err->message) : QStringLiteral("gst_init failed");
            g_clear_error(&err);
            return;
        }
        // webrtcbin keeps its ICE agent to itself, and libnice's agents map
        // ports through UPnP (SSDP multicast) unless told otherwise: every
        // agent of this process starts with UPnP off.
        auto *agentClass = static_cast<GObjectClass *>(g_type_class_ref(nice_agent_get_type()));
        // A changed default reaches new agents only when the property is set at construction,
        // hence the flag check. The class reference is never released, so the change lasts.
        if (GParamSpec *upnp = g_object_class_find_property(agentClass, "upnp");
            upnp && G_IS_PARAM_SPEC_BOOLEAN(upnp) && (upnp->flags & G_PARAM_CONSTRUCT)) {
            G_PARAM_SPEC_BOOLEAN(upnp)->default_value = FALSE;
        }
    });
    if (!started && error) *error = why;
    return started;
}

QString missingElement(std::initializer_list<const char *> factories) {
    for (const char *name : factories) {
        GstElementFactory *f = gst_element_factory_find(name);
        if (!f) return QString::fromLatin1(name);
        gst_object_unref(f);
    }
    return {};
}

GstElement *makeElement(const char *factory, const char *name) {
    GstElement *e = gst_element_factory_make(factory, name);
    if (!e) LOG_LINE("RtcEngine", QStringLiteral("Missing element: ") + QString::fromLatin1(factory));
    return e;
}

bool isLoopbackCandidate(const QString &candidate) {
    // candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ...
    QString line = candidate.trimmed();
    if (line.startsWith(QLatin1String("a="))) line = line.mid(2);
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() > 5 && parts[4].startsWith(QLatin1String("127."));
}

QString keepLoopbackCandidates(const QString &sdp, const std::function<void(const QString &)> &seen) {
    QStringList kept;
    // Empty parts are kept, so the join restores the final line break.
    for (const QString &line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("a=candidate:"))) {
            if (seen) seen(line.mid(2));
            if (!isLoopbackCandidate(line)) continue;
        }
        kept << line;
    }
    return kept.join(QStringLiteral("\r\n"));
}

} // namespace lirune::rtc
