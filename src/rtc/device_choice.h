#pragma once

#include <gst/gst.h>

namespace lirune::rtc {

// The desktop's devices for a call, as new (floating) elements, or nullptr
// when there is none: the sound server's default microphone and speaker, and
// the system's camera.
struct DeviceChoice {
    static GstElement *microphone();
    static GstElement *speaker();
    static GstElement *camera();
};

} // namespace lirune::rtc
