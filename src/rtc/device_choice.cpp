#include "device_choice.h"

#include "core/log/log.h"

#include <QString>

namespace lirune::rtc {
namespace {

bool isMonitor(GstDevice *device) {
    GstStructure *props = gst_device_get_properties(device);
    if (!props) return false;
    const gchar *cls = gst_structure_get_string(props, "device.class");
    const bool monitor = cls && g_str_equal(cls, "monitor");
    gst_structure_free(props);
    return monitor;
}

bool isDefault(GstDevice *device) {
    GstStructure *props = gst_device_get_properties(device);
    if (!props) return false;
    gboolean isDefault = FALSE;
    gst_structure_get_boolean(props, "is-default", &isDefault);
    gst_structure_free(props);
    return isDefault;
}

// The default device of the class, else the first one; skips the sound
// server's monitors of its outputs.
GstElement *pick(const char *deviceClass) {
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, deviceClass, nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    GstDevice *chosen = nullptr;
    for (GList *l = devices; l; l = l->next) {
        auto *d = GST_DEVICE(l->data);
        if (isMonitor(d)) continue;
        if (!chosen || isDefault(d)) chosen = d;
        if (isDefault(d)) break;
    }
    GstElement *element = nullptr;
    if (chosen) {
        element = gst_device_create_element(chosen, nullptr);
        gchar *name = gst_device_get_display_name(chosen);
        LOG_LINE("RtcEngine", QStringLiteral("%1: %2").arg(QLatin1String(deviceClass), QString::fromUtf8(name)));
        g_free(name);
    } else {
        LOG_LINE("RtcEngine", QStringLiteral("%1: none").arg(QLatin1String(deviceClass)));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return element;
}

} // namespace

GstElement *DeviceChoice::microphone() { return pick("Audio/Source"); }
GstElement *DeviceChoice::speaker() { return pick("Audio/Sink"); }
GstElement *DeviceChoice::camera() { return pick("Video/Source"); }

} // namespace lirune::rtc
