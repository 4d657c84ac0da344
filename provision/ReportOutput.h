// The file a report is written to. Every report goes through the safe writer
// (common/SafeFile.h), so the chosen file is replaced only by a whole report
// and a failed or empty build never costs the user the file they had.
#pragma once

#include <QString>
#include <string>

class TReportOutputFile {
public:
    explicit TReportOutputFile(QString chosenFile);
    TReportOutputFile(const TReportOutputFile &) = delete;
    TReportOutputFile &operator=(const TReportOutputFile &) = delete;

    const QString &ChosenFile() const { return chosen_; }
    // Whether the chosen file can be written (or made): its folder is writable
    // and an existing file is a writable file.
    bool Writable() const;

private:
    QString chosen_;
};

// Whether a table answer is RTF (it begins with "{").
bool IsRtfAnswer(const std::string &text);

// The server's RTF passed through the project's RTF reader and writer: the
// result is RTF that word processors open and the reader reads back with the
// same table. rtfUtf8 is the answer as the server sent it.
std::string NormalizedReportRtf(const std::string &rtfUtf8);

// Writes the RTF into the output file whole; false (the file as it was) for
// an empty text or when the file could not be written.
bool SaveRtfReport(const std::string &rtf, TReportOutputFile &output);
