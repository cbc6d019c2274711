#include "cli/WindowAtoms.h"

#include <dlfcn.h>

#include <initializer_list>

namespace vorel::cli
{
bool createWindowManagerAtoms()
{
    // Xlib's own declarations clash with JUCE's names (None, Bool, Status): the three functions
    // are taken from the library by name, with a display as an opaque pointer.
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);

    static void* const display = [] () -> void* {
        void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (library == nullptr)
            return nullptr;
        auto open = reinterpret_cast<OpenDisplay>(::dlsym(library, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(::dlsym(library, "XInternAtom"));
        auto sync = reinterpret_cast<Sync>(::dlsym(library, "XSync"));
        if (open == nullptr || intern == nullptr || sync == nullptr)
            return nullptr;
        void* connection = open(nullptr);
        if (connection == nullptr)
            return nullptr;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_FRAME_EXTENTS" })
            intern(connection, name, 0);
        sync(connection, 0);
        return connection;
    }();
    return display != nullptr;
}
} // namespace vorel::cli
