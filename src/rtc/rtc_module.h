#pragma once

// The entry point of the call engine module (libLiruneRtc.so), which the
// Linux plug-ins load next to libApp.so when the first engine is made: its
// media libraries cost nothing until a call.

#include "core/platform/rtc_engine.h"

#define LIRUNE_RTC_CREATE_SYMBOL "lirune_rtc_create_engine"

extern "C" {
// A new engine that captures from the system's devices; the caller owns it.
typedef lirune::platform::RtcEngine *(*LiruneRtcCreateFn)();
}
