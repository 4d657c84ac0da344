// The post-processing of a page before it is shown: "KVORN:" image sources
// and "KVORN" elements replaced in a page a format printed, and the blank
// base the navigator gives its documents. No server is connected, so only
// barcodes become files, in a temporary work folder.
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "viewer/PageRenderer.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static QTemporaryDir work;
    WorkstationIni().WriteString("Main", "Workdir", WideToAnsi(work.path()) + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString html =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TRenderContext context;
    context.pageDb = "KVCAT";
    context.currentDb = "KVCAT";
    context.defaultDb = "KVCAT";
    context.firstNumber = 21;
    context.fileUrl = [](const QString &path) { return QStringLiteral("kvornfile:") + path; };
    PostProcessNavigatorHtml(html, context);
    HtmlTitle(html);
    int counter = 0;
    KvornElementMarkup(html.left(8), html.mid(8), context, counter);
    // The base goes in once, and nothing of the page is lost.
    const QString based = WithBlankBase(html);
    if (based.size() != html.size() + 25 || !based.contains(QStringLiteral("about:blank")))
        std::abort();
    return 0;
}
