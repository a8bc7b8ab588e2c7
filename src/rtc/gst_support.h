#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <gst/gst.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace lirune::rtc {

// Starts GStreamer once (and switches UPnP off for every ICE agent made
// after); false with the reason when it cannot start.
bool initGStreamer(QString *error);
// The first element factory of the list that is not installed, or empty.
QString missingElement(std::initializer_list<const char *> factories);
// An element of the factory, or nullptr (logged).
GstElement *makeElement(const char *factory, const char *name = nullptr);

// A GObject reference that unrefs itself.
struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

// Runs fn on the event loop of `context` unless it is gone by then. For
// callbacks that GStreamer makes on its own threads.
template <typename F>
void onEventLoop(QObject *context, F &&fn) {
    QMetaObject::invokeMethod(context, std::forward<F>(fn), Qt::QueuedConnection);
}

// True when the candidate line's address lies in 127.0.0.0/8.
bool isLoopbackCandidate(const QString &candidate);
// The SDP without candidate lines outside 127.0.0.0/8; each candidate line is
// passed to `seen` first.
QString keepLoopbackCandidates(const QString &sdp, const std::function<void(const QString &)> &seen);

} // namespace lirune::rtc
