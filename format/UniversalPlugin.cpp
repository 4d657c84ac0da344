// Universal functions that reach outside the workstation: "+2" starts a
// program, "+8" calls a function of a plug-in library.
#include "common/Codecs.h"
#include "common/StringList.h"
#include "format/ExecProgram.h"
#include "format/FormatRunner.h"
#include "format/PluginLibrary.h"
#include "format/UniversalFunctions.h"

#include <dlfcn.h>

#include <climits>
#include <mutex>
#include <vector>

namespace {

// Output beyond this capacity is not asked for again: a function that always
// answers -1 would otherwise grow the buffer without end.
constexpr int kMaxPluginCapacity = 16 << 20;

// "+2": the command line's program, started without waiting.
void handleStartProgram(TUniversalCall &call) {
    ExecProgram(utf8ToWide(call.rest()), 1, 0);
}

// "+8": library,function,input.
void handlePlugin(TUniversalCall &call) {
    const std::string_view rest = call.rest();
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos)
        return;
    std::string library(rest.substr(0, comma));
    const std::string_view tail = rest.substr(comma + 1);
    const std::size_t second = tail.find(',');
    const std::string function(tail.substr(0, second));
    const std::string input(second == std::string_view::npos ? std::string_view()
                                                             : tail.substr(second + 1));
    // The register convention of a leading "*" has no meaning here: both
    // conventions call the same C signature.
    if (!library.empty() && library[0] == '*')
        library.erase(0, 1);
    void *handle = LoadPluginLibrary(library);
    if (handle == nullptr)
        return;
    const auto entry = reinterpret_cast<TPluginFunction>(dlsym(handle, function.c_str()));
    if (entry == nullptr)
        return;
    try {
        for (;;) {
            const int capacity = std::max(UniversalCapacity(), 0);
            std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, '\0');
            const int answer = entry(input.c_str(), buffer.data(), capacity);
            if (answer == -1 && capacity <= kMaxPluginCapacity - 32000) {
                SetUniversalCapacity(capacity + 32000);
                continue;
            }
            buffer[static_cast<std::size_t>(capacity)] = '\0';
            if (answer != -1)
                SetUniversalOutput(buffer.data());
            return;
        }
    } catch (...) {
        SetUniversalOutput({});
    }
}

} // namespace

// The cache is program-wide: threads that run formats (the test server runs
// them on its own) take turns.
void *LoadPluginLibrary(const std::string &name) {
    static std::mutex lock;
    // Upper-case names, each with the index of its handle (null when loading failed).
    static TStringList names;
    static std::vector<void *> handles;
    const std::lock_guard guard(lock);
    const std::string key = cp1251UpperCase(name);
    for (int i = 0; i < names.Count(); ++i)
        if (names[i] == key)
            return handles[static_cast<std::size_t>(names.Objects(i))];
    void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    names.AddObject(key, static_cast<int>(handles.size()));
    handles.push_back(handle);
    return handle;
}

void RegisterPluginUniversalCodes() {
    RegisterUniversalCode("+2", handleStartProgram);
    RegisterUniversalCode("+8", handlePlugin);
}
