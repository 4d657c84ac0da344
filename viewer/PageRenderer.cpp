/*
 * Rewrites navigator page HTML before display. PostProcessNavigatorHtml walks the markup with a
 * small start-tag scanner, skipping comments; an IMG whose SRC resolves through
 * ResolveNavigatorImage has only that attribute replaced, and each KVORN element is replaced by
 * KvornElementMarkup's output, numbered through one counter for the whole page. Image resolution
 * splits the "KVORN:" address into a path code, page, database and file name and returns a file
 * produced by the cache, barcode or PDF rendering helpers; paths put into IMG sources pass through
 * the context's fileUrl. HtmlTitle reads a page's title on its own.
 */
#include "viewer/PageRenderer.h"

#include "common/Codecs.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "viewer/Barcode.h"
#include "viewer/NavigatorCache.h"
#include "viewer/PdfPage.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <vector>

namespace {

// Cuts the text up to the first comma and leaves rest after it; with no comma the whole text is
// returned and rest becomes empty, so later calls give empty fields. Example: "A,12" gives "A",
// then "12", then "".
std::string_view takeField(std::string_view &rest) {
    const std::size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return field;
}

int numberOr(std::string_view text, int fallback) {
    int value = 0;
    return tryStrToInt(text, value) ? value : fallback;
}

// Without a fileUrl function the plain path is used.
QString fileUrl(const TRenderContext &context, const QString &path) {
    return context.fileUrl ? context.fileUrl(path) : path;
}

// The cache file name derives from the text, so each barcode is drawn once and later calls return
// the existing file. A null image or a failed write gives a null text, which leaves the image as
// the page wrote it.
QString barcodePicture(const std::string &text, const TRenderContext &context) {
    const QString path = CacheFilePath(BarcodeCacheName(text));
    if (QFile::exists(path))
        return path;
    const QImage image = DrawBarcode(text, context.barcodeType, context.barcodeHeight);
    if (image.isNull())
        return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "BMP") || !file.commit())
        return {};
    return path;
}

// A PDF page's cache file rendered as a picture, every time the page is shown.
QString pdfPicture(const std::string &pathCode, int page, const std::string &database,
                   const std::string &fileName) {
    const QString pdf = CachePdfPage(pathCode, page, database, fileName);
    if (pdf.isEmpty())
        return {};
    // The picture's name derives from the PDF page's cache name, so each page of each file has its
    // own picture; it is drawn again on every call, at 120 dpi.
    const QString picture =
        CacheFilePath(PdfPictureName(PdfPageCacheName(pathCode, page, database, fileName)));
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const int result = RenderPdfPageWithMarks(pdf, {}, picture, {}, 120);
    QGuiApplication::restoreOverrideCursor();
    // An earlier picture still counts when this render fails, since the file's existence is
    // checked too.
    return result == kPdfDone || QFile::exists(picture) ? picture : QString();
}

// An empty database field falls back to the page's I21DBN value, then to the navigator's current
// database.
std::string databaseOr(std::string_view field, const TRenderContext &context) {
    if (!field.empty())
        return std::string(field);
    return context.pageDb.empty() ? context.currentDb : context.pageDb;
}

// --- A small scanner of start tags ---

struct Attribute {
    QString name;
    QString value;
    // Offsets into the page text; PostProcessNavigatorHtml replaces exactly this span when it
    // rewrites SRC. For an attribute without a value, end is the end of its name.
    qsizetype begin = 0; // the whole attribute, name to value's end
    qsizetype end = 0;
};

struct StartTag {
    QString name; // lower case
    std::vector<Attribute> attributes;
    qsizetype begin = 0; // "<"
    qsizetype end = 0;   // after ">"

    // The first attribute of that name, case ignored; later duplicates are never returned.
    const Attribute *find(QStringView attribute) const {
        for (const Attribute &a : attributes)
            if (a.name.compare(attribute, Qt::CaseInsensitive) == 0)
                return &a;
        return nullptr;
    }
};

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Entities are decoded only when an "&" is present, through a UTF-8 round trip for HtmlUnescape.
QString unescape(const QString &value) {
    return value.contains(u'&') ? utf8ToWide(HtmlUnescape(wideToUtf8(value))) : value;
}

// Reads the start tag at position at ("<" followed by a letter); false when there is none.
bool readStartTag(const QString &html, qsizetype at, StartTag &tag) {
    const qsizetype n = html.size();
    // A "<" not followed by a letter (an end tag, "<!", "< ") is not a start tag.
    if (at + 1 >= n || !html[at + 1].isLetter())
        return false;
    qsizetype i = at + 1;
    const qsizetype nameBegin = i;
    while (i < n && !isSpace(html[i]) && html[i] != u'>' && html[i] != u'/')
        ++i;
    tag = StartTag();
    tag.begin = at;
    tag.name = html.mid(nameBegin, i - nameBegin).toLower();
    // Each pass skips spaces and "/" (so "<br/>" and "<img ... />" close normally), then reads one
    // attribute; only ">" ends the tag with success.
    while (i < n) {
        while (i < n && (isSpace(html[i]) || html[i] == u'/'))
            ++i;
        if (i >= n)
            break;
        if (html[i] == u'>') {
            tag.end = i + 1;
            return true;
        }
        Attribute attribute;
        attribute.begin = i;
        while (i < n && !isSpace(html[i]) && html[i] != u'>' && html[i] != u'=' && html[i] != u'/')
            ++i;
        attribute.name = html.mid(attribute.begin, i - attribute.begin);
        // A lone "=" yields an empty name; stepping over it keeps the loop moving, and the
        // attribute is dropped below.
        if (attribute.name.isEmpty()) // a stray "=": skip it
            ++i;
        qsizetype j = i;
        while (j < n && isSpace(html[j]))
            ++j;
        if (j < n && html[j] == u'=') {
            ++j;
            while (j < n && isSpace(html[j]))
                ++j;
            if (j < n && (html[j] == u'"' || html[j] == u'\'')) {
                const QChar quote = html[j];
                const qsizetype close = html.indexOf(quote, j + 1);
                // An unclosed quote fails the whole tag; the caller then moves one character on
                // and keeps scanning.
                if (close < 0)
                    return false;
                attribute.value = html.mid(j + 1, close - j - 1);
                i = close + 1;
            } else {
                const qsizetype valueBegin = j;
                // An unquoted value runs to a space or ">", so a "/" belongs to it: src=a/b.gif
                // keeps its slash.
                while (j < n && !isSpace(html[j]) && html[j] != u'>')
                    ++j;
                attribute.value = html.mid(valueBegin, j - valueBegin);
                i = j;
            }
            attribute.value = unescape(attribute.value);
        }
        attribute.end = i;
        if (!attribute.name.isEmpty())
            tag.attributes.push_back(attribute);
    }
    return false;
}

QString escapeAttribute(const QString &value) {
    return value.toHtmlEscaped();
}

} // namespace

QString ResolveNavigatorImage(const QString &source, const TRenderContext &context) {
    // The whole source is upper-cased before parsing, so database and file names reach the helpers
    // in upper case, and "%20" becomes a space only after that.
    const std::string raw = WideToAnsi(source.toUpper());
    if (raw.compare(0, 6, "KVORN:") != 0)
        return {};
    const std::string upper = ReplaceAllText(raw, "%20", " ");
    const std::string rest = upper.substr(6);

    // Barcode address "KVORN:!!text!!": at least one character must lie between the marks, so
    // "!!123!!" gives "123" and "!!!!" is refused.
    if (rest.size() >= 5 && rest.compare(0, 2, "!!") == 0 &&
        rest.compare(rest.size() - 2, 2, "!!") == 0)
        return barcodePicture(rest.substr(2, rest.size() - 4), context);

    const std::size_t comma = rest.find(',');
    if (comma == std::string::npos)
        return {};
    // The field before the first comma is "path/page"; a missing page means page 1, and an
    // unparsable path means -1, which takes the default branch. Example: "KVORN:2/3,IBIS,DOC.PDF"
    // gives path 2, page 3, database "IBIS" and file "DOC.PDF", rendered as a PDF page picture.
    const std::string_view code = std::string_view(rest).substr(0, comma);
    const std::size_t slash = code.find('/');
    const int path = numberOr(code.substr(0, slash), -1);
    const int page = slash == std::string_view::npos ? 1 : numberOr(code.substr(slash + 1), 1);
    std::string_view tail = std::string_view(rest).substr(comma + 1);
    std::string database;
    std::string fileName;
    switch (path) {
    case 0:
    case 1:
    // Paths 0, 1 and 13 carry no database: the field after the code is skipped and the file name
    // is everything after the next comma, or the whole tail when there is none.
    case 13: {
        const std::size_t next = tail.find(',');
        fileName = std::string(next == std::string_view::npos ? tail : tail.substr(next + 1));
        break;
    }
    case 2:
    case 3:
    case 10:
        // For paths 2, 3 and 10 the file name is the whole remainder, commas included; path 11
        // stops it at the next comma.
        database = databaseOr(takeField(tail), context);
        fileName = std::string(tail);
        break;
    case 11:
        database = databaseOr(takeField(tail), context);
        fileName = std::string(takeField(tail));
        break;
    case 12: {
        // Path 12 names a stored object by database, MFN and occurrence (1 when missing or not a
        // number) and returns its extracted file directly, bypassing the PDF and server-file
        // caches.
        database = databaseOr(takeField(tail), context);
        const int mfn = numberOr(takeField(tail), 0);
        const std::string_view occurrenceText = takeField(tail);
        const int occurrence = numberOr(occurrenceText, 1);
        return ExtractFieldObjectToFile(database, mfn, occurrence).path;
    }
    default:
        return {};
    }
    const std::string pathCode = std::to_string(path);
    // A "PDF" suffix in any case selects page rendering; every other file comes from the
    // server-file cache.
    if (QFileInfo(AnsiToWide(fileName)).suffix().toUpper() == u"PDF")
        return pdfPicture(pathCode, page, database, fileName);
    return CacheServerFile(pathCode, database, fileName);
}

QString KvornElementMarkup(const QString &type, const QString &value, const TRenderContext &context,
                           int &counter) {
    // TYPE is judged by its first character only. Numbers start at firstNumber: the third TYPE "0"
    // element with firstNumber 21 shows 23; the counter advances only while numbers are shown.
    if (type.startsWith(u'0'))
        return context.runningNumbers ? QString::number(context.firstNumber + counter++)
                                      : QString();
    if (!type.startsWith(u'1'))
        return {};
    const std::string text = WideToAnsi(value);
    std::string_view rest = text;
    // VALUE is "database,MFN,occurrence"; an empty database takes the context's default, and an
    // MFN that is 0 or unparsable yields no markup.
    std::string database(takeField(rest));
    if (database.empty())
        database = context.defaultDb;
    const int mfn = numberOr(takeField(rest), 0);
    const int occurrence = numberOr(takeField(rest), 1);
    if (mfn == 0)
        return {};
    const TFieldObject object = ExtractFieldObjectToFile(database, mfn, occurrence);
    const QString suffix = QFileInfo(object.path).suffix().toUpper();
    // Only objects with these picture extensions are shown inline; any other object, or one with
    // no file, becomes a "KVORNFILE:" link titled with the object's title or a fixed text.
    if (!object.path.isEmpty() && (suffix == u"BMP" || suffix == u"JPG" || suffix == u"JPEG" ||
                                   suffix == u"GIF" || suffix == u"GIFF"))
        return QStringLiteral("<IMG SRC=\"%1\">")
            .arg(escapeAttribute(fileUrl(context, object.path)));
    const QString title =
        object.title.empty() ? QStringLiteral("Link...") : AnsiToWide(object.title).toHtmlEscaped();
    // The link carries the plain path, not fileUrl's form; "KVORNFILE:" navigations are routed to
    // open that local file.
    return QStringLiteral("<A HREF=\"KVORNFILE:%1\">%2</A>")
        .arg(escapeAttribute(object.path), title);
}

QString PostProcessNavigatorHtml(const QString &html, const TRenderContext &context) {
    QString out;
    out.reserve(html.size());
    int counter = 0;
    // copied marks how much of the input has already been moved to out; text between copied and a
    // replacement is copied verbatim, and the remaining tail is appended after the loop.
    qsizetype copied = 0;
    qsizetype at = 0;
    while ((at = html.indexOf(u'<', at)) >= 0) {
        if (html.mid(at, 4) == u"<!--") {
            const qsizetype close = html.indexOf(QStringLiteral("-->"), at + 4);
            // An unterminated comment stops the scan, so everything from it on is kept unchanged.
            if (close < 0)
                break;
            at = close + 3;
            continue;
        }
        StartTag tag;
        // A "<" that doesn't open a complete start tag is stepped over one character at a time.
        if (!readStartTag(html, at, tag)) {
            ++at;
            continue;
        }
        if (tag.name == u"img") {
            const Attribute *src = tag.find(u"src");
            const QString path = src ? ResolveNavigatorImage(src->value, context) : QString();
            // Only the SRC attribute's span is rewritten; other attributes and the rest of the tag
            // are kept. An unresolved source leaves the tag untouched.
            if (!path.isEmpty()) {
                out += QStringView(html).mid(copied, src->begin - copied);
                out += QStringLiteral("src=\"%1\"").arg(escapeAttribute(fileUrl(context, path)));
                copied = src->end;
            }
            at = tag.end;
        } else if (tag.name == u"kvorn") {
            const Attribute *type = tag.find(u"type");
            const Attribute *value = tag.find(u"value");
            const QString markup = KvornElementMarkup(
                type ? type->value : QString(), value ? value->value : QString(), context, counter);
            qsizetype end = tag.end;
            // The end tag is consumed only when it comes before the next "<kvorn"; otherwise only
            // the start tag is replaced and the following content stays. Example: "<kvorn
            // type=0>x</kvorn>" is replaced whole, "x" included.
            const qsizetype close =
                html.indexOf(QStringLiteral("</kvorn"), end, Qt::CaseInsensitive);
            const qsizetype next = html.indexOf(QStringLiteral("<kvorn"), end, Qt::CaseInsensitive);
            if (close >= 0 && (next < 0 || close < next)) {
                const qsizetype closeEnd = html.indexOf(u'>', close);
                if (closeEnd >= 0)
                    end = closeEnd + 1;
            }
            out += QStringView(html).mid(copied, tag.begin - copied);
            out += markup;
            copied = end;
            // Scanning resumes after the replaced span, so an end tag already consumed is not read
            // again.
            at = end;
        } else {
            at = tag.end;
        }
    }
    out += QStringView(html).mid(copied);
    return out;
}

QString HtmlTitle(const QString &html) {
    // Only the first TITLE is read; with no end tag the title runs to the end of the text. It is
    // trimmed before entities are decoded.
    const qsizetype open = html.indexOf(QStringLiteral("<title"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return {};
    const qsizetype start = html.indexOf(u'>', open);
    if (start < 0)
        return {};
    const qsizetype close = html.indexOf(QStringLiteral("</title"), start, Qt::CaseInsensitive);
    const QString title = html.mid(start + 1, close < 0 ? -1 : close - start - 1).trimmed();
    return utf8ToWide(HtmlUnescape(wideToUtf8(title)));
}
