#pragma once

// The one entry point of the web view module (libLiruneWeb.so), looked up by
// name: a web view inside `parent` reporting through *events (copied), or
// null with a reason in *error.
#include "core/platform/web_view.h"

using LiruneWebCreateViewFn = lirune::platform::WebView *(*)(QWidget *parent,
                                                             const lirune::platform::WebViewEvents *events,
                                                             QString *error);
#define LIRUNE_WEB_CREATE_VIEW_SYMBOL "liruneWebCreateView"
