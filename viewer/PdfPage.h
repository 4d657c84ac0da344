// Page 1 of a PDF file as a picture (or the document saved again as PDF),
// through Poppler.
#pragma once

#include <QString>
#include <QStringList>

// Results of RenderPdfPageWithMarks.
inline constexpr int kPdfDone = 0;
inline constexpr int kPdfLibraryMissing = -1; // kept for callers; Poppler is linked in
inline constexpr int kPdfBadExtension = -2;
inline constexpr int kPdfRenderFailed = -3;
// Minus these codes when the file cannot be loaded or has no first page.
inline constexpr int kPdfErrorNotFound = 10;
inline constexpr int kPdfErrorNotPdf = 11;
inline constexpr int kPdfErrorLocked = 12;
inline constexpr int kPdfErrorNoPage = 13;

// Renders page 1 of the PDF file into the output file, whose extension
// (".BMP", ".JPG", ".JPEG", ".PNG", ".GIF", ".TIFF" in any case) chooses the
// picture format, at the resolution in dots per inch (72 when not positive);
// ".PDF" saves the loaded document instead. The password opens a protected
// file. Words to mark are accepted and not drawn. Nothing is written on failure.
int RenderPdfPageWithMarks(const QString &pdfFile, const QString &password,
                           const QString &outputFile, const QStringList &words, int resolution);
