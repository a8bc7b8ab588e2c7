// A module for the module loader's test. Like libsoup, it opens GModule from
// its constructor, which the dynamic loader runs under its own lock. With
// LIRUNE_TEST_LOADING_FD set, the constructor first writes a byte to that
// descriptor and waits a moment, so that another thread can open a module
// while this one is being loaded.
#include <gmodule.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void opensGModuleWhileLoaded(void) {
    const char *fd = getenv("LIRUNE_TEST_LOADING_FD");
    if (fd && *fd) {
        const char byte = 1;
        if (write(atoi(fd), &byte, 1) == 1) usleep(300 * 1000);
    }
    GModule *self = g_module_open(NULL, 0);
    if (self) g_module_close(self);
}

__attribute__((visibility("default"))) int lirune_loading_module_answer(void) { return 42; }
