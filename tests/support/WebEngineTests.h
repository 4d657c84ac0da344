// What a test binary needs whose windows hold a browser. Written once in one
// file of the binary, KV_WEB_ENGINE_TEST_BINARY() defines the hooks:
// - the navigator's schemes are registered before the application exists,
//   and as root (CI) the browsers' sandbox is off, which only the tests do;
// - Qt WebEngine 6.4 as Debian builds it deletes some of its own objects
//   through a base type of another size, and it and fontconfig keep objects
//   for the life of the process that they never free: AddressSanitizer and
//   LeakSanitizer leave only those reports of the libraries out.
#pragma once

#include "viewer/ui/NavigatorSchemes.h"

#include <QtGlobal>

#define KV_WEB_ENGINE_TEST_BINARY()                                                                \
    void kvTestBeforeApplication() {                                                               \
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                               \
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");                                    \
        RegisterNavigatorSchemes();                                                                \
    }                                                                                              \
    extern "C" const char *__asan_default_options() {                                              \
        return "new_delete_type_mismatch=0";                                                       \
    }                                                                                              \
    extern "C" const char *__lsan_default_suppressions() {                                         \
        return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";                             \
    }
