// Post-processing of a navigator page before it is shown: image sources written
// as "KVORN:" addresses become cache files of the work folder (server files,
// pictures of PDF pages, barcodes, field 953 objects), and the custom element
// "KVORN" becomes a running number (TYPE "0") or a stored object of a record
// (TYPE "1"). The navigator and the record viewer render their pages with it.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

struct TRenderContext {
    std::string pageDb;    // the page parameter I21DBN
    std::string currentDb; // the navigator's current database
    std::string defaultDb; // the database of TYPE "1" elements that name none
    int firstNumber = 1;   // the page parameter S21STN: the first running number
    // TYPE "0" elements become running numbers; otherwise they disappear.
    bool runningNumbers = true;
    int barcodeHeight = 40;
    int barcodeType = 0;
    // How a local file is addressed in the page; the path itself by default.
    std::function<QString(const QString &path)> fileUrl;
};

// The local file an image whose source is a "KVORN:" address shows (made on
// first use); a null text when the image is to be left as the page wrote it.
QString ResolveNavigatorImage(const QString &source, const TRenderContext &context);
// The markup that replaces a "KVORN" element with these TYPE and VALUE
// attributes; counter numbers the TYPE "0" elements of the page from 0.
QString KvornElementMarkup(const QString &type, const QString &value, const TRenderContext &context,
                           int &counter);
// The page with every "KVORN:" image source and every "KVORN" element replaced.
// An element's markup runs to its end tag when one follows before the next
// such element, otherwise it is the start tag alone.
QString PostProcessNavigatorHtml(const QString &html, const TRenderContext &context);
// The text of the page's first TITLE element, entities of the four escapes undone.
QString HtmlTitle(const QString &html);
