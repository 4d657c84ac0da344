// The "KVORN:" link protocol of navigator pages: how an address (a link, a
// form's action with its POST body, an image source) becomes the navigator
// parameter list, and how every navigation of the browser is routed.
// Addresses and values are 8-bit texts (what %-decoding gives).
#pragma once

#include "viewer/NavigatorSettings.h"

#include <string>
#include <string_view>
#include <vector>

// Names and values of one address, in order of appearance; a name may repeat.
class TNavigatorParams {
public:
    void Clear() { items_.clear(); }
    void Add(std::string name, std::string value);
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string &Name(int i) const { return items_[static_cast<std::size_t>(i)].first; }
    const std::string &Value(int i) const { return items_[static_cast<std::size_t>(i)].second; }

    // The value of the first parameter of that name (case ignored); empty when none.
    std::string GetNavigatorParam(std::string_view name) const;
    // The n-th (from 1) parameter whose name contains part (case counts): its
    // value and the part of its name before part. False, both empty, when
    // there are fewer than n such parameters.
    bool GetNavigatorParamGroup(std::string_view part, int n, std::string &value,
                                std::string &prefix) const;

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// Fills params from a "KVORN:" address and the body of the form that was
// posted to it (empty when none). currentDb stands in for an empty database
// field of command 3.
void ParseNavigatorLink(std::string_view address, std::string_view postBody,
                        const std::string &currentDb, const TNavigatorSettings &settings,
                        TNavigatorParams &params);

// What the navigator does with a navigation of its browser.
enum class TNavigationRoute {
    LocalFile,   // "KVORNFILE:": cancelled, the local file is opened instead
    Pass,        // exactly "about:blank"
    PostProcess, // exactly "about:blank#": the shown document is post-processed
    Command,     // "KVORN:": cancelled and run as a navigator command
    Ordinary,    // any other address, loaded as usual
};
// localPath gets the file of a LocalFile route.
TNavigationRoute RouteNavigation(std::string_view address, std::string *localPath = nullptr);

// True when the text begins with "KVORN:" (case ignored).
bool IsKvornAddress(std::string_view address);
