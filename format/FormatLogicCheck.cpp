/*
 * Runs a database's check format over a record on the client and turns the format's output lines
 * into a verdict. The format text comes from "<formatName>.pft", read through the installed
 * TFlcContext or, without one, straight from the server's files. Each output line starts with a
 * digit: '0' or an empty line passes, '1' refuses, any other digit warns. Reading and running
 * failures become warning lines of the same shape. Remarks then go to the caller's list or to
 * message boxes.
 */
#include "format/FormatLogicCheck.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"
#include "server/ServerFiles.h"

namespace {

// Null until SetFlcContext installs one. While null, the database name stays empty and the file is
// read directly with GetServerTextFile.
TFlcContext *installedContext = nullptr;

// Why a check that exists did not run, as a warning remark (UTF-8).
std::string failureRemark(const std::string &fileName, int code) {
    std::string reason;
    // The hand-over code is tested first so that it is not reported as a server answer. Codes
    // 1..kFmtStackEmpty are local format errors, and anything else is taken as the server's return
    // code.
    if (code == kFmtNeedsServer)
        reason = "нужен сервер, а он недоступен";
    else if (code > 0 && code <= kFmtStackEmpty)
        reason = "ошибка формата " + std::to_string(code);
    else
        reason = "ответ сервера " + std::to_string(code);
    // The leading '2' is the verdict digit that CheckRecordByFlc reads, so a check that did not
    // run warns and never refuses.
    return "2Проверка ФЛК " + fileName + " не выполнена: " + reason;
}

} // namespace

int TFlcContext::ReadCheckFormat(const std::string &database, const std::string &fileName,
                                 TStringList &lines) {
    return GetServerTextFile("10", database, fileName, lines);
}

void SetFlcContext(TFlcContext *context) {
    installedContext = context;
}

bool CheckRecordByFlc(const TStringList &record, const std::string &formatName,
                      TStringList *remarks) {
    const std::string database =
        installedContext != nullptr ? installedContext->CurrentDatabase() : std::string();
    const std::string fileName = formatName + ".pft";
    TStringList source;
    int read = 1;
    if (installedContext != nullptr)
        read = installedContext->ReadCheckFormat(database, fileName, source);
    else
        read = GetServerTextFile("10", database, fileName, source);

    TStringList output;
    if (read != 1) {
        output.Append("2Проверка ФЛК " + fileName + " не выполнена: файл не прочитан");
    } else {
        // A missing file reads as no lines, so the record is accepted without running anything.
        if (source.IsEmpty())
            return true;
        // The lines are joined with nothing between them into one format text. On a non-zero code,
        // the failure remark follows whatever output the run produced.
        const int code = FormatRecordLocal(record, database, source.Join(""), output);
        if (code != 0)
            output.Append(failureRemark(fileName, code));
    }

    int first = 0;
    while (first < output.Count() && output[first].empty())
        ++first;
    char verdict = '0';
    std::string text;
    for (int i = first; i < output.Count(); ++i) {
        const std::string &line = output[i];
        if (line.empty() || line[0] == '0')
            continue;
        // Once a '1' line is seen the verdict stays '1'. Otherwise the last remark's digit wins.
        if (verdict != '1')
            verdict = line[0];
        // The text keeps every remark so far without its digit, each after a space.
        text += " " + line.substr(1);
        if (remarks != nullptr)
            remarks->Append(Utf8ToAnsiText(text));
    }
    if (verdict == '0')
        return true;
    // With a list, nothing is shown and only a '1' refuses.
    if (remarks != nullptr)
        return verdict != '1';
    msgbox::warning(MessageCaption(296, false), AnsiToWide(Utf8ToAnsiText(text)));
    if (verdict != '1')
        return true;
    msgbox::warning(MessageCaption(138), MessageTable().Message(640));
    return false;
}
