// The call engine module's entry point.
#include "rtc_module.h"

#include "gst_rtc_engine.h"

extern "C" __attribute__((visibility("default"))) lirune::platform::RtcEngine *lirune_rtc_create_engine() {
    return new lirune::rtc::GstRtcEngine();
}
