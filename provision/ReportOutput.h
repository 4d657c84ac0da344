// The file a report is written to. A report is built into a temporary file
// beside the one the user chose, and that file is replaced only when the
// build succeeded, so a failed or empty build never costs the user the file
// they had.
#pragma once

#include <QString>
#include <memory>
#include <string>

class QTemporaryFile;

class TReportOutputFile {
public:
    explicit TReportOutputFile(QString chosenFile);
    ~TReportOutputFile();
    TReportOutputFile(const TReportOutputFile &) = delete;
    TReportOutputFile &operator=(const TReportOutputFile &) = delete;

    const QString &ChosenFile() const { return chosen_; }
    // Whether the chosen file can be written (or made): its folder is writable
    // and an existing file is a writable file.
    bool Writable() const;
    // Makes the temporary file beside the chosen one (closed, empty); empty
    // when it cannot be made.
    QString TemporaryFile();
    // Puts the temporary file in place of the chosen one when it holds
    // something; false (the chosen file untouched) otherwise.
    bool Commit();

private:
    QString chosen_;
    std::unique_ptr<QTemporaryFile> temporary_;
};

// Whether a table answer is RTF (it begins with "{").
bool IsRtfAnswer(const std::string &text);

// The server's RTF passed through the project's RTF reader and writer: the
// result is RTF that word processors open and the reader reads back with the
// same table. rtfUtf8 is the answer as the server sent it.
std::string NormalizedReportRtf(const std::string &rtfUtf8);

// Writes the RTF into the output file (through its temporary file); false
// when the file could not be written.
bool SaveRtfReport(const std::string &rtf, TReportOutputFile &output);
