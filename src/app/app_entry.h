#pragma once

// The two functions the executable resolves in libApp.so by name.
#include "core/platform/platform_registry.h"

class QMainWindow;

#if defined(LIRUNE_APP_LIBRARY)
#define LIRUNE_APP_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define LIRUNE_APP_EXPORT extern "C"
#endif

// The registry the executable fills with its plug-ins before the start.
LIRUNE_APP_EXPORT lirune::platform::PlatformRegistry *liruneAppPluginRegistry();
// Runs App's start-up inside the main window. Returns 0 when the start began;
// a failure later on ends the process with a non-zero exit code.
LIRUNE_APP_EXPORT int liruneAppStart(QMainWindow *window);
// Ends App's run once the main window is gone and before the process's static
// objects are destroyed: the local database writes what is still queued (the
// window's views may have left writes behind) and closes.
LIRUNE_APP_EXPORT void liruneAppFinish();

// Names the executable looks up.
#define LIRUNE_APP_REGISTRY_SYMBOL "liruneAppPluginRegistry"
#define LIRUNE_APP_START_SYMBOL "liruneAppStart"
#define LIRUNE_APP_FINISH_SYMBOL "liruneAppFinish"
