#include "ReportOutput.h"

#include "common/Codecs.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextDocument>
#include <cstdio>

TReportOutputFile::TReportOutputFile(QString chosenFile) : chosen_(std::move(chosenFile)) {}

TReportOutputFile::~TReportOutputFile() = default;

bool TReportOutputFile::Writable() const {
    const QFileInfo file(chosen_);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return false;
    return !file.exists() || (file.isFile() && file.isWritable());
}

QString TReportOutputFile::TemporaryFile() {
    const QFileInfo file(chosen_);
    temporary_ =
        std::make_unique<QTemporaryFile>(file.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                                         file.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary_->open()) {
        temporary_.reset();
        return {};
    }
    // A temporary file is private to its owner; the report gets the chosen
    // file's permissions, or those of a new file.
    temporary_->setPermissions(file.exists() ? QFile::permissions(chosen_)
                                             : QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther);
    temporary_->close();
    return temporary_->fileName();
}

bool TReportOutputFile::Commit() {
    if (!temporary_)
        return false;
    const QString from = temporary_->fileName();
    if (QFileInfo(from).size() <= 0)
        return false;
    // rename() replaces the chosen file in one step; the temporary file is
    // then gone and must not be removed again.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(chosen_).constData()) !=
        0)
        return false;
    temporary_->setAutoRemove(false);
    temporary_.reset();
    return true;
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
    const QString name = output.TemporaryFile();
    if (name.isEmpty())
        return false;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written =
        file.write(rtf.data(), static_cast<qint64>(rtf.size())) == static_cast<qint64>(rtf.size());
    file.close();
    return written && output.Commit();
}
