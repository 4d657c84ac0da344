/*
 * Renders the first page of a PDF with Poppler into a picture file, or saves the loaded document
 * again as PDF, returning one of the result codes of its header. Checks run in a fixed order:
 * output extension, file existence, loading, lock, page count; load failures come back as negated
 * error codes.
 */
#include "viewer/PdfPage.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <poppler-qt6.h>

#include <memory>

namespace {

// The image writer's format for an output extension; empty when it has none.
QByteArray pictureFormat(const QString &suffix) {
    // Comparisons are exact, so the caller passes an upper-cased suffix; "TIF" and any other
    // extension give no format.
    if (suffix == u"BMP")
        return "BMP";
    if (suffix == u"JPG" || suffix == u"JPEG")
        return "JPG";
    if (suffix == u"PNG")
        return "PNG";
    if (suffix == u"GIF")
        return "GIF";
    if (suffix == u"TIFF")
        return "TIFF";
    return {};
}

} // namespace

int RenderPdfPageWithMarks(const QString &pdfFile, const QString &password,
                           const QString &outputFile, const QStringList &words, int resolution) {
    Q_UNUSED(words);
    const QString suffix = QFileInfo(outputFile).suffix().toUpper();
    const bool savePdf = suffix == u"PDF";
    const QByteArray format = pictureFormat(suffix);
    // The extension is checked first, so a bad output name is reported even when the PDF is
    // missing.
    if (!savePdf && format.isEmpty())
        return kPdfBadExtension;

    if (!QFile::exists(pdfFile))
        return -kPdfErrorNotFound;
    // The same bytes serve as owner and user password.
    const QByteArray secret = password.toUtf8();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdfFile, secret, secret);
    if (!document)
        return -kPdfErrorNotPdf;
    if (document->isLocked())
        return -kPdfErrorLocked;
    if (document->numPages() < 1)
        return -kPdfErrorNoPage;
    // Only the first page is ever used, whatever the document's length.
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return -kPdfErrorNoPage;

    if (savePdf) {
        // The converter writes the whole loaded document, not only its first page.
        std::unique_ptr<Poppler::PDFConverter> converter = document->pdfConverter();
        converter->setOutputFileName(outputFile);
        return converter->convert() ? kPdfDone : kPdfRenderFailed;
    }
    // Example: at 120 dpi an A4 page of 595 by 842 points gives about 992 by 1403 pixels.
    const double dpi = resolution > 0 ? resolution : 72;
    // The hints are set on the document before renderToImage, which is when they take effect.
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        return kPdfRenderFailed;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any earlier file as it was.
    QSaveFile out(outputFile);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, format.constData()) || !out.commit())
        return kPdfRenderFailed;
    return kPdfDone;
}
