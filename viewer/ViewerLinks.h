// Links of the record viewer's and the second viewer's pages and rich-text
// displays: which navigations load, which open a cached server file, the web
// navigator or another list of records, and which go to the desktop's own
// handler. The desktop opens only web addresses and document files.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <QUrl>
#include <string>

// What a viewer does with a navigation of its browser.
struct TViewerNavigation {
    enum Kind {
        Load,          // the browser loads the address itself
        Cancel,        // nothing happens
        ShowFile,      // the browser shows the local file path
        OpenDesktop,   // the address goes to the desktop's handler
        OpenNavigator, // the web navigator opens with the address (UTF-8)
        RichLink,      // the text runs as a rich-text link
    };
    Kind kind = Cancel;
    std::string address; // OpenDesktop, OpenNavigator, RichLink (UTF-8)
    QString path;        // ShowFile
};

// The record viewer: "KVORNFILE:" shows the local file (with
// linkInNewWindow, it goes to the desktop instead), "about:blank#" is
// cancelled, another address that is not "KVORN:" goes to the desktop, a
// "KVORN:" address with "?" or a command above 3 opens the navigator, command
// 3 shows a cached server file (database empty unless named), and commands 0
// to 2 (or no number) run as a rich-text link.
TViewerNavigation RouteViewerNavigation(const std::string &address, bool linkInNewWindow);
// The second viewer: an address that is not "KVORN:" loads in the browser, or
// goes to the desktop with linkInNewWindow; a "KVORN:" command 3 of path
// codes 0, 1, 2, 3 and 10 shows a cached server file, other path codes load
// in the browser; any other "KVORN:" address is cancelled.
TViewerNavigation RouteSecondViewerNavigation(const std::string &address, bool linkInNewWindow);

// A rich-text link of a record display: the text between its first character
// and the next occurrence of it (the quotes), then the type before the first
// comma (0 when not a number), a message reference "@N," skipped and a
// leading comma dropped.
struct TRichLink {
    int type = 0;
    std::string rest;     // what follows the type (UTF-8)
    std::string database; // types 1 and 2: the field before the next comma
    bool hasFormat = false;
    std::string format;   // types 1 and 2: the format name, upper case
    std::string argument; // type 1 the dictionary key, type 2 the search expression
};
// False when the link is empty or has no comma.
bool ParseRichLink(const std::string &link, TRichLink &parsed);

// What following a type 1 or 2 link gives.
struct TRichLinkRecords {
    enum Kind {
        None,            // nothing to show (a failed search)
        UnknownDatabase, // the database is not the workstation's
        NoRecords,       // the key has no postings (message 153)
        Records,         // mfns holds the count and the MFNs
    };
    Kind kind = None;
    std::string database;
    TStringList mfns;
};
// Type 1: the key's postings; type 2: the search (searchPortion hits, the
// viewer's [Main] MaxSchPortion). The database defaults to currentDb and must
// be in databases (upper-case names).
TRichLinkRecords FollowRichLink(const TRichLink &link, const std::string &currentDb,
                                const TStringList &databases, int searchPortion);

// The local file of a "KVORN:" command 3 address (the text after "KVORN:",
// %-decoded, 8-bit): the work folder's cache file of the server file it names,
// read once; empty when the server gave nothing or the path code shows no file.
QString ViewerCachedFile(const std::string &command);

// Whether the desktop may open the address: http and https, and local files
// of document and picture types that are no program or script.
bool MayOpenWithDesktop(const QUrl &url);
// The address of a link text for the desktop: a URL with a scheme as it is,
// any other text a local path (Windows paths mapped as the settings' are).
QUrl DesktopAddress(const QString &text);
