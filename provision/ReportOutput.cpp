/*
 * Checks that a chosen report file can be written, tells RTF answers apart, rewrites the server's
 * RTF through a QTextDocument, and saves the RTF with the safe file writer.
 */
#include "ReportOutput.h"

#include "common/Codecs.h"
#include "common/SafeFile.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QFileInfo>
#include <QTextDocument>

TReportOutputFile::TReportOutputFile(QString chosenFile) : chosen_(std::move(chosenFile)) {}

bool TReportOutputFile::Writable() const {
    const QFileInfo file(chosen_);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return false;
    // A path that does not exist yet passes once its folder is writable; an existing folder or
    // other non-file at the path is refused.
    return !file.exists() || (file.isFile() && file.isWritable());
}

bool IsRtfAnswer(const std::string &text) {
    return isRtfText(text);
}

std::string NormalizedReportRtf(const std::string &rtfUtf8) {
    QTextDocument document;
    readRtf(utf8ToWide(rtfUtf8), &document);
    return writeRtf(&document);
}

bool SaveRtfReport(const std::string &rtf, TReportOutputFile &output) {
    return !rtf.empty() && SaveFileSafely(output.ChosenFile(), rtf);
}
