/*
 * Decides what each navigation of the two viewers does, by address prefix and "KVORN:" command
 * number, and turns command-3 addresses into locally cached server files. A "KVORN:" address of
 * commands 0 to 2 becomes a quoted rich-text link. ParseRichLink takes the quote as the frame and
 * splits out the type, database, format and argument. FollowRichLink turns types 1 and 2 into a
 * count followed by MFNs. MayOpenWithDesktop and DesktopAddress decide which link texts reach the
 * desktop.
 */
#include "viewer/ViewerLinks.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "server/Commands.h"
#include "viewer/NavigatorCache.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <string_view>

namespace {

constexpr std::string_view kKvorn = "KVORN:";
constexpr std::string_view kKvornFile = "KVORNFILE:";
// The character that frames a rich-text link's text (its first character).
constexpr char kRichLinkFrame = '"';

// Returns the text before the first comma and moves rest past that comma; with no comma it returns
// all of rest and leaves rest empty. Example: "3,10,IBIS,a.pdf" gives "3", with rest
// "10,IBIS,a.pdf".
std::string linkTakeField(std::string_view &rest) {
    const std::size_t comma = rest.find(',');
    const std::string field(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return field;
}

// The number before the first comma of a "KVORN:" address; -1 when not a number.
int commandOf(std::string_view afterScheme) {
    int command = 0;
    // Example: "3,10,IBIS" gives 3; a non-numeric first field gives -1, which
    // RouteViewerNavigation runs as a rich-text link.
    return tryStrToInt(afterScheme.substr(0, afterScheme.find(',')), command) ? command : -1;
}

QString localPathOf(const std::string &fileAddress) {
    // The address after the scheme is %-encoded; it is decoded as UTF-8 into the path.
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(fileAddress));
}

TViewerNavigation make(TViewerNavigation::Kind kind, std::string address = {}, QString path = {}) {
    TViewerNavigation navigation;
    navigation.kind = kind;
    navigation.address = std::move(address);
    navigation.path = std::move(path);
    return navigation;
}

} // namespace

QString ViewerCachedFile(const std::string &command) {
    std::string_view rest = command;
    linkTakeField(rest); // the command
    int path = -1;
    if (!tryStrToInt(linkTakeField(rest), path))
        return {};
    std::string database;
    std::string file;
    // Path codes 0 and 1 skip one field and name no database. Codes 2, 3 and 10 keep everything
    // after the database as the file name, commas included, and 11 takes only the next field.
    // Example: "3,10,IBIS,a,b.pdf" gives database "IBIS" and file "a,b.pdf".
    switch (path) {
    case 0:
    case 1:
        linkTakeField(rest);
        file = std::string(rest);
        break;
    case 2:
    case 3:
    case 10:
        database = linkTakeField(rest);
        file = std::string(rest);
        break;
    case 11:
        database = linkTakeField(rest);
        file = linkTakeField(rest);
        break;
    // Code 12 reads the database, the MFN (0 when not a number) and the occurrence, which falls
    // back to 1, and returns the extracted file's path instead of a cached one.
    case 12: {
        database = linkTakeField(rest);
        const int mfn = StrToIntOrZero(linkTakeField(rest));
        int occurrence = 1;
        if (!tryStrToInt(linkTakeField(rest), occurrence))
            occurrence = 1;
        return ExtractFieldObjectToFile(database, mfn, occurrence).path;
    }
    default:
        return {};
    }
    // An empty file name never reaches the server.
    if (file.empty())
        return {};
    return CacheServerFile(std::to_string(path), database, file);
}

TViewerNavigation RouteViewerNavigation(const std::string &address, bool linkInNewWindow) {
    // The file scheme is checked first; when a new window is asked for, its path goes to the
    // desktop as a file URL.
    if (startsWithNoCase(address, kKvornFile)) {
        const QString path = localPathOf(address.substr(kKvornFile.size()));
        if (!linkInNewWindow)
            return make(TViewerNavigation::ShowFile, {}, path);
        return make(TViewerNavigation::OpenDesktop,
                    QUrl::fromLocalFile(path).toString().toStdString());
    }
    if (asciiUpperCase(address) == "ABOUT:BLANK#")
        return make(TViewerNavigation::Cancel);
    if (!startsWithNoCase(address, kKvorn))
        return make(TViewerNavigation::OpenDesktop, address);
    const std::string afterScheme = address.substr(kKvorn.size());
    const int command = commandOf(afterScheme);
    // A "?" anywhere sends even commands 0 to 3 to the navigator, which gets the address
    // undecoded.
    if (address.find('?') != std::string::npos || command > 3)
        return make(TViewerNavigation::OpenNavigator, address);
    const std::string decoded = UrlDecodeTextMy(afterScheme);
    if (command == 3) {
        // The command text is converted to 8-bit before the server file is named; a navigation
        // with no cached file is cancelled.
        const QString path = ViewerCachedFile(Utf8ToAnsiText(decoded));
        return path.isEmpty() ? make(TViewerNavigation::Cancel)
                              : make(TViewerNavigation::ShowFile, {}, path);
    }
    // The quotes let ParseRichLink take the first character as the frame. Example:
    // "KVORN:1,IBIS,..." becomes the text "1,IBIS,..." in quotes.
    return make(TViewerNavigation::RichLink, kRichLinkFrame + decoded + kRichLinkFrame);
}

TViewerNavigation RouteSecondViewerNavigation(const std::string &address, bool linkInNewWindow) {
    if (!startsWithNoCase(address, kKvorn))
        return linkInNewWindow ? make(TViewerNavigation::OpenDesktop, address)
                               : make(TViewerNavigation::Load);
    // Unlike the record viewer, the second viewer decodes and converts the address before it reads
    // the command.
    const std::string decoded = Utf8ToAnsiText(UrlDecodeTextMy(address.substr(kKvorn.size())));
    if (commandOf(decoded) != 3)
        return make(TViewerNavigation::Cancel);
    std::string_view rest = decoded;
    linkTakeField(rest);
    int path = -1;
    tryStrToInt(linkTakeField(rest), path);
    // Codes 11 and 12, which ViewerCachedFile also knows, load in the browser here.
    if (path != 0 && path != 1 && path != 2 && path != 3 && path != 10)
        return make(TViewerNavigation::Load);
    const QString file = ViewerCachedFile(decoded);
    return file.isEmpty() ? make(TViewerNavigation::Cancel)
                          : make(TViewerNavigation::ShowFile, {}, file);
}

bool ParseRichLink(const std::string &link, TRichLink &parsed) {
    parsed = TRichLink();
    if (link.empty())
        return false;
    // The text runs from after the frame character to its next occurrence, or to the end when it
    // does not recur. Example: a quoted "2,@7,IBIS,BRIEF,K=A$" gives type 2, with "@7," skipped,
    // database "IBIS", format "BRIEF" and argument "K=A$".
    std::string text = link.substr(1);
    text = text.substr(0, text.find(link[0]));
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    if (!tryStrToInt(std::string_view(text).substr(0, comma), parsed.type))
        parsed.type = 0;
    std::string rest = text.substr(comma + 1);
    if (!rest.empty() && rest[0] == '@') {
        const std::size_t next = rest.find(',');
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
    }
    if (!rest.empty() && rest[0] == ',')
        rest.erase(0, 1);
    parsed.rest = rest;
    if (parsed.type == 1 || parsed.type == 2) {
        std::string_view fields = rest;
        parsed.database = linkTakeField(fields);
        // Without a second comma there is no format, and everything after the database is the
        // argument, as in "IBIS,K=A".
        const std::size_t formatEnd = fields.find(',');
        if (formatEnd != std::string_view::npos) {
            parsed.hasFormat = true;
            parsed.format = UpperCaseUtf8(fields.substr(0, formatEnd));
            fields.remove_prefix(formatEnd + 1);
        }
        parsed.argument = std::string(fields);
    }
    return true;
}

TRichLinkRecords FollowRichLink(const TRichLink &link, const std::string &currentDb,
                                const TStringList &databases, int searchPortion) {
    TRichLinkRecords records;
    records.database = link.database.empty() ? currentDb : Utf8ToAnsiText(link.database);
    const std::string upper = cp1251UpperCase(records.database);
    // An empty database list accepts only the current database.
    const bool known =
        databases.IsEmpty() ? upper == cp1251UpperCase(currentDb) : databases.IndexOf(upper) >= 0;
    if (!known) {
        records.kind = TRichLinkRecords::UnknownDatabase;
        return records;
    }
    TStringList answer;
    if (link.type == 1) {
        // All postings from the first; each line begins with the MFN and "#".
        // The link's key and expression come in the page the server formatted;
        // the records they name are only shown.
        if (RequestPostings(records.database, TDictionaryTerm::FromServer(link.argument), 0, 1,
                            answer) != 1)
            return records;
        // The loop starts at the second line, so a one-line answer holds no postings.
        if (answer.Count() < 2) {
            records.kind = TRichLinkRecords::NoRecords;
            return records;
        }
        // mfns starts with the count. An answer of four lines gives "3", then the text before "#"
        // of each later line, such as "12" from "12#1".
        records.mfns.Append(std::to_string(answer.Count() - 1));
        for (int i = 1; i < answer.Count(); ++i)
            records.mfns.Append(answer[i].substr(0, answer[i].find('#')));
    } else {
        if (RequestSearch(records.database, TSearchQuery::FromServer(link.argument), searchPortion,
                          1, "mfn", answer) != 1 ||
            answer.Count() <= 2 || answer[0] != "0")
            return records;
        // The search answer needs "0" on its first line and holds MFNs from its third line on,
        // taken from the lines' objects; five lines give the count "3".
        records.mfns.Append(std::to_string(answer.Count() - 2));
        for (int i = 2; i < answer.Count(); ++i)
            records.mfns.Append(std::to_string(answer.Objects(i)));
    }
    records.kind = TRichLinkRecords::Records;
    return records;
}

bool MayOpenWithDesktop(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // A web address also needs a host; other schemes that are not local files are refused.
    if (scheme == u"http" || scheme == u"https")
        return url.isValid() && !url.host().isEmpty();
    if (!url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    static const QSet<QString> documents = {
        QStringLiteral("pdf"),  QStringLiteral("djvu"), QStringLiteral("djv"),
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("odt"),
        QStringLiteral("rtf"),  QStringLiteral("txt"),  QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("ods"),  QStringLiteral("csv"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("odp"),
        QStringLiteral("htm"),  QStringLiteral("html"), QStringLiteral("epub"),
        QStringLiteral("fb2"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("tif"),  QStringLiteral("tiff")};
    // Directories, missing files and other suffixes are refused before the content is read.
    if (!file.isFile() || !documents.contains(file.suffix().toLower()))
        return false;
    // A program or script stays closed whatever its name says.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent);
    // inherits also matches types derived from those listed.
    for (const char *program :
         {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
          "application/x-desktop", "application/x-msdownload", "application/x-ms-dos-executable",
          "text/x-script", "application/x-perl", "text/x-python", "application/javascript"})
        if (type.inherits(QString::fromLatin1(program)))
            return false;
    return true;
}

QUrl DesktopAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    // One letter before ":" is a drive, not a scheme.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(LocalPathFromSetting(text));
}
