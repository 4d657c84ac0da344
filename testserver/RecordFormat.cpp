#include "RecordFormat.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/Formatter.h"

#include <QFile>
#include <QFileInfo>

namespace kvts {

TStringList RecordFormatter::readFormatFile(const std::string &database,
                                            const std::string &fileName) {
    TStringList lines;
    QString folder, path;
    QFile file;
    if (files_.folderOf("10", database, folder) == 0 &&
        files_.resolve(folder, fileName, path) == 0 && QFileInfo(path).isFile()) {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly)) {
            lines.SetText(ServerFiles::toWire(file.readAll()));
            return lines;
        }
    }
    if (missing_.empty())
        missing_ = fileName;
    return lines;
}

int RecordFormatter::format(const std::string &client, const std::string &database,
                            const std::string &format, const TStringList &record,
                            TStringList &lines, std::string &note,
                            const TFormatValueLists *second) {
    lines.Clear();
    // The workstation's record reads answer "mfn" hits with the bare MFN.
    if (asciiUpperCase(format) == "MFN") {
        lines.Append(std::to_string(GetRecordMfn(record)));
        return 0;
    }
    // This thread's formatter reads files from here and never hands a format on.
    TFormatterState &state = Formatter();
    state.files = this;
    state.server = nullptr;
    state.globalVariables = variables_[client];
    RebuildGlobalVariables();
    missing_.clear();

    int rc;
    if (!format.empty() && format[0] == '@')
        rc = FormatRecordByFile(record, database, format.substr(1), lines, second);
    else
        rc = FormatRecordLocal(record, database, format, lines, second);

    variables_[client] = state.globalVariables;
    if (!missing_.empty())
        note = "format file " + missing_ + " not found";
    if (rc == 0)
        return 0;
    lines.Clear();
    if (rc == kFmtNeedsServer) {
        note = "unsupported: the format needs a function the test server does not run";
        return kRcUnsupported;
    }
    note = "format error " + std::to_string(rc);
    return kRcFormatError;
}

} // namespace kvts
