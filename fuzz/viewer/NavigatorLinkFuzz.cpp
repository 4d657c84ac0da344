// The "KVORN:" address parser, the routing of a navigation and the viewers'
// rich-text links on addresses a page writes. The input is the address, then
// a zero byte and the POST body of the form posted to it.
#include "viewer/NavigatorLink.h"
#include "viewer/ViewerLinks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view address = input.substr(0, zero);
    const std::string_view body =
        zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

    TNavigatorParams params;
    ParseNavigatorLink(address, body, "KVCAT", NavigatorSettings(), params);
    std::string value;
    std::string prefix;
    int groups = 0;
    for (int n = 1; params.GetNavigatorParamGroup("S21STR", n, value, prefix); ++n)
        ++groups;
    // Every parameter is one of those parsed: a group never counts more.
    if (groups > params.Count())
        std::abort();
    for (int i = 0; i < params.Count(); ++i)
        params.GetNavigatorParam(params.Name(i));

    std::string localPath;
    RouteNavigation(address, &localPath);
    IsKvornAddress(address);
    TRichLink link;
    ParseRichLink(std::string(address), link);
    return 0;
}
