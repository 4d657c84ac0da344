/*
 * Opens the picker, file dialog or plug-in function that a worksheet line's input mode names, and
 * hands the chosen value back through the TValueToolCall or TUserModeTarget the editor passes in.
 * OpenValueTool and OpenMultiValueTool both switch on the mode. A mode-17 line first runs its
 * format through evalInputModeAnswer, which yields the real mode and parameter for a second pass
 * of the same switch. Modes 12 and 16 go through ChooseFilesInput and ChooseServerFileInput, which
 * build 8-bit values from file names, text or binary contents. RunUserModeFunction loads a plug-in
 * library, feeds it formatted input and writes its output back into the editor's record or lines.
 */
#include "worksheet/ui/ValueTools.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "controls/FileDialog.h"
#include "entry/ValueChoice.h"
#include "format/FormatRunner.h"
#include "format/PluginLibrary.h"
#include "server/ServerFiles.h"
#include "worksheet/ValueToolLogic.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <dlfcn.h>

#include <utility>

namespace {

// Builds a caption as the message text, a colon, one or two blanks and the field name in quotes.
// For example, field "200" gives message + ": \"200\"", or message + ":  \"200\"" when twoBlanks
// is set.
QString toolCaption(int message, const QString &fieldName, bool twoBlanks) {
    return MessageTable().Message(message) +
           (twoBlanks ? QStringLiteral(":  ") : QStringLiteral(": ")) + QLatin1Char('"') +
           fieldName + QLatin1Char('"');
}

// Item 0 of a picker's result list, or an empty text.
std::string firstItem(const TPickerCall &pick) {
    // Pickers that return lists still yield one value in the single-value tool, so only the first
    // item is taken.
    return pick.SelectedValues.empty() ? std::string() : pick.SelectedValues.front();
}

// A Delphi filter "text|mask|text|mask" as Qt writes it.
QString qtFilter(const QString &filter) {
    // Parts are paired as text and mask. "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt
    // *.log);;All (*.*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // A trailing part without a mask is dropped: "A|*.a|B" gives only "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
    // A filter with no "|" at all has no pair and is passed on unchanged.
    if (entries.isEmpty())
        return filter;
    return entries.join(QStringLiteral(";;"));
}

// A plug-in's result-1 output read as a record: its head lines and at least
// one field, every field with a tag.
bool readsAsRecord(const TStringList &record) {
    // An empty output has no fields and is refused here, so the caller never truncates the working
    // record for it.
    if (GetFieldCount(record) < 1)
        return false;
    // Fields are numbered from 1; any field whose tag is zero or negative makes the whole output
    // not a record.
    for (int n = 1; n <= GetFieldCount(record); ++n)
        if (GetFieldTag(record, n) <= 0)
            return false;
    return true;
}

// Returns the raw bytes of a local file, or an empty text when it cannot be opened.
std::string readLocalFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The size is taken explicitly so that binary files with zero bytes are kept whole.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Joins with CR LF between lines and none after the last: {"a","b"} gives "a\r\nb", and an empty
// list gives "".
std::string joinLines(const std::vector<std::string> &lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// The MAXBINRESOURCE setting of section MAIN, 50 when there is no ini or no entry; BinaryLimit
// turns it into the byte limit.
int maxBinaryKilobytes() {
    const TIniFile *ini = WsState().Ini;
    return ini ? ini->ReadInteger("MAIN", "MAXBINRESOURCE", 50) : 50;
}

// Shown once for each server file that is over the limit; the caller skips that file and goes on.
void refuseBinary() {
    msgbox::error(MessageCaption(138, false),
                  QStringLiteral("Превышен максимальный размер двоичного ресурса!"));
}

} // namespace

// Answers the question without opening anything; it follows the same mode switch as OpenValueTool,
// so the two must be kept in step.
bool HasValueTool(int inputMode, const std::string &resultFormat) {
    // The same refusal OpenValueTool makes first, so the button is not offered for a mode and
    // result format that would be refused.
    if (SeveralValuesHaveNoTool(inputMode, resultFormat, TToolEditor::Library))
        return false;
    // A non-empty result format means several values, which picks the multi-value picker for modes
    // 1, 15, 2 and 6.
    const bool several = !resultFormat.empty();
    switch (inputMode) {
    case 1:
    case 15:
        return HasPicker(several ? TPickerKind::MultiMenu : TPickerKind::ValueChoice);
    case 2:
        return HasPicker(several ? TPickerKind::MultiTerm : TPickerKind::ValueChoice);
    case 6:
        return HasPicker(several ? TPickerKind::MultiTree : TPickerKind::ValueChoice);
    case 3:
    case 4:
        return HasPicker(TPickerKind::ValueChoice);
    case 8:
        return HasPicker(TPickerKind::ExternalInput);
    case 10:
        return HasPicker(TPickerKind::Authority);
    case 11:
        return HasPicker(TPickerKind::Thesaurus);
    // Mode 12 uses the local file dialog and mode 17 only runs a format, so neither depends on a
    // registered picker.
    case 12:
    case 17:
        return true;
    case 13:
        return HasPicker(TPickerKind::Navigator);
    case 16:
        return HasPicker(TPickerKind::FileList);
    default:
        return false;
    }
}

namespace {

// The first output line of the format file an "@" parameter names (UTF-8).
std::string formatParamLine(const std::string &parameter, const TStringList &record,
                            const std::string &database) {
    // The text after the "@" is the format file's name; output lines of the format land in lines.
    TStringList lines;
    FormatRecordByFile(record, database, parameter.substr(1), lines);
    // When the format produces nothing, the parameter resolves to an empty text rather than to the
    // "@" name.
    return lines.Count() > 0 ? lines[0] : std::string();
}

} // namespace

// A plain parameter comes back unchanged. An "@" one gives the format's first line, converted from
// UTF-8 to the 8-bit text the callers use.
std::string ResolveFormatParam(const std::string &parameter, const TStringList &record,
                               const std::string &database) {
    if (parameter.empty() || parameter[0] != '@')
        return parameter;
    return Utf8ToAnsiText(formatParamLine(parameter, record, database));
}

// Works the other way round from ResolveFormatParam: a plain 8-bit parameter is converted to
// UTF-8, while a format line is already UTF-8 and is kept as it is.
std::string NavigatorStartUrl(const std::string &parameter, const TStringList &record,
                              const std::string &database) {
    if (parameter.empty() || parameter[0] != '@')
        return AnsiToUtf8Text(parameter);
    return formatParamLine(parameter, record, database);
}

namespace {

// Runs a mode-17 format over the record (with field 1001 when the caller
// gives a value) and reads the mode it names; false, after the warning, when
// the mode is not one the caller may open.
bool evalInputModeAnswer(const TValueToolCall &call, const std::string &parameter,
                         TModeAnswer &mode) {
    // The format runs on a copy so that field 1001 never reaches the editor's record; a missing
    // record becomes an empty one.
    TStringList copy = call.Record ? *call.Record : TStringList();
    // Pads to the four head lines a record needs before its fields, so AddField has a place for
    // field 1001 even on an empty record.
    while (copy.Count() < 4)
        copy.Add("");
    if (!call.Mode17Value.empty())
        AddField(copy, 1001, -1, call.Mode17Value);
    TStringList lines;
    if (!parameter.empty() && parameter[0] == '@')
        FormatRecordByFile(std::as_const(copy), call.Database, parameter.substr(1), lines);
    else
        FormatRecordLocal(std::as_const(copy), call.Database, parameter, lines);
    // Only the first output line is read as the answer, in 8-bit; no output gives an empty answer
    // for ReadModeAnswer to judge.
    const std::string answer = lines.Count() > 0 ? Utf8ToAnsiText(lines[0]) : std::string();
    // ReadModeAnswer applies the record editor's or the subfield editor's rules and fills
    // mode.Message when it refuses.
    if (!ReadModeAnswer(answer, call.Mode17ByRecordEditor, mode)) {
        msgbox::warning(MessageCaption(140, false), AnsiToWide(mode.Message));
        return false;
    }
    return true;
}

} // namespace

// On failure mode and param are left untouched; on success they are overwritten together.
bool FollowInputModeFormat(const TValueToolCall &call, int &mode, std::string &param) {
    TModeAnswer answer;
    if (!evalInputModeAnswer(call, param, answer))
        return false;
    mode = answer.Mode;
    param = answer.Info;
    return true;
}

bool ResolveInputModeFormat(TValueToolCall &call) {
    // Only mode 17 is rewritten; any other call passes through as allowed.
    if (call.InputMode != 17)
        return true;
    int mode = 17;
    std::string param = call.InputParam;
    if (!FollowInputModeFormat(call, mode, param))
        return false;
    call.InputMode = mode;
    call.InputParam = param;
    return true;
}

std::string EvalInputModeFormat(const TValueToolCall &call, const std::string &parameter) {
    TModeAnswer mode;
    if (!evalInputModeAnswer(call, parameter, mode))
        return {};
    // Gives the answer as text, for example mode 2 with info "x" gives "2,x".
    return std::to_string(mode.Mode) + "," + mode.Info;
}

std::string ChooseFilesInput(const std::string &parameter, bool multi, QWidget *owner) {
    // The part before the first comma is the kind and the rest is the filter; without a comma the
    // whole parameter is the kind.
    const std::size_t comma = parameter.find(',');
    const std::string kindText = parameter.substr(0, comma);
    QString filter =
        comma == std::string::npos ? QString() : AnsiToWide(parameter.substr(comma + 1));
    // An empty filter falls back to message 362 with the all-files mask.
    if (filter.isEmpty())
        filter = MessageTable().Message(362) + QStringLiteral("|*.*");
    const QString title = QStringLiteral("Open File");
    QStringList files;
    if (multi)
        files = FileDialog::getOpenFileNames(owner, title, {}, qtFilter(filter));
    else if (const QString one = FileDialog::getOpenFileName(owner, title, {}, qtFilter(filter));
             !one.isEmpty())
        files << one;
    int kind = 0;
    // The kind is parsed only after the dialog, so an unreadable kind also gives an empty result
    // after files were chosen.
    if (files.isEmpty() || !tryStrToInt(kindText, kind))
        return {};
    std::vector<std::string> values;
    std::string result;
    switch (kind) {
    case 0:
        for (const QString &file : files)
            values.push_back(WideToAnsi(QFileInfo(file).fileName()));
        result = joinLines(values);
        break;
    case 1:
        for (const QString &file : files)
            values.push_back(WideToAnsi(QFileInfo(file).absoluteFilePath()));
        result = joinLines(values);
        break;
    case 2:
        // Only the first chosen file's text is read, even when several were picked.
        result = TextFileValue(readLocalFile(files.front()), multi);
        break;
    case 3:
        // Each binary value carries the file's suffix alongside its bytes, one value per line.
        for (const QString &file : files)
            values.push_back(
                BinaryValue(WideToAnsi(QFileInfo(file).suffix()), readLocalFile(file)));
        result = joinLines(values);
        break;
    default:
        break;
    }
    // Every kind passes through the escaping; an unknown kind leaves result empty and so returns
    // empty.
    return EscapeRtfText(result);
}

std::string ChooseServerFileInput(const std::string &parameter, bool multi,
                                  const std::string &currentDatabase, QWidget *owner) {
    // Without a file-list picker there is nothing to open, and the caller treats the empty answer
    // as a cancel.
    if (!HasPicker(TPickerKind::FileList))
        return {};
    std::string rest = parameter;
    // Takes the text up to the next comma and keeps the remainder; once no comma is left, the
    // remainder becomes empty.
    const auto part = [&rest] {
        const std::size_t comma = rest.find(',');
        std::string text = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        return text;
    };
    // Parameter "3,5,,*.jpg,*.png" gives kind 3, path code 5, the current database and the masks
    // "*.jpg" and "*.png"; a non-numeric kind or code reads as 0.
    const int kind = StrToIntOrZero(part());
    const int pathCode = StrToIntOrZero(part());
    std::string database = part();
    if (database.empty())
        database = currentDatabase;
    TPickerCall pick;
    // No masks given means a single "*.*" mask.
    if (rest.empty())
        rest = "*.*";
    std::size_t start = 0;
    for (;;) {
        // For the last mask comma is npos, so the substring runs to the end of the text.
        const std::size_t comma = rest.find(',', start);
        pick.Masks.push_back(rest.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    pick.AllowMultiple = multi;
    pick.PathCode = pathCode;
    pick.Database = database;
    // Both a cancel and an OK with nothing selected return empty.
    if (OpenPicker(TPickerKind::FileList, pick, owner) != 1 || pick.SelectedValues.empty())
        return {};
    std::string folder = pick.ChosenSubFolder;
    // The chosen subfolder gets a trailing backslash so that it prefixes each file name.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::vector<std::string> names;
    for (const std::string &name : pick.SelectedValues)
        names.push_back(folder + name);
    const std::string code = std::to_string(pathCode);
    std::vector<std::string> values;
    switch (kind) {
    case 0:
        // Kind 0 returns the names unescaped, unlike kinds 2 and 3.
        return joinLines(names);
    case 2: {
        TStringList lines;
        // Only the first selected file is read, through the path code as text.
        GetServerTextFile(code, database, names.front(), lines);
        return EscapeRtfText(TextFileValue(lines.Text(), multi));
    }
    case 3:
        for (const std::string &name : names) {
            std::string bytes;
            TStringList answer;
            GetServerBinaryFile(code, database, name, bytes, answer);
            // A file over the limit is reported and skipped; the others are still returned.
            if (static_cast<long long>(bytes.size()) > BinaryLimit(maxBinaryKilobytes())) {
                refuseBinary();
                continue;
            }
            // The extension is whatever follows the last dot of the joined folder and name; with
            // no dot it is empty.
            const std::size_t dot = name.rfind('.');
            values.push_back(BinaryValue(
                dot == std::string::npos ? std::string() : name.substr(dot + 1), bytes));
        }
        return EscapeRtfText(joinLines(values));
    // Kind 1 and any other kind give an empty answer.
    default:
        return {};
    }
}

bool OpenValueTool(TValueToolCall &call, QWidget *owner) {
    int mode = call.InputMode;
    std::string param = call.InputParam;
    const std::string &rf = call.ResultFormat;
    const bool several = !rf.empty();
    // Both captions are built once; the multi pickers use the one with two blanks.
    const QString caption = toolCaption(call.CaptionMessage, call.FieldName, false);
    const QString multiCaption = toolCaption(call.CaptionMessage, call.FieldName, true);
    call.FromFileInput = false;
    // A mode-17 answer never names mode 17 again, so the loop runs at most twice.
    for (int pass = 0; pass < 2; ++pass) {
        // Set at the start of each pass, so after a mode-17 pass they hold the mode and parameter
        // that were really opened.
        call.FinalMode = mode;
        call.FinalParam = param;
        // A fresh picker description for each pass, so nothing from the mode-17 pass carries over.
        TPickerCall pick;
        pick.Caption = caption;
        pick.InputMode = mode;
        pick.InputParam = param;
        // Single-value choice: the editor's text goes in as the current value and the edited value
        // comes back on OK.
        const auto valueChoice = [&] {
            pick.CurrentValue = call.CurrentText.toStdString();
            if (OpenPicker(TPickerKind::ValueChoice, pick, owner) != 1)
                return false;
            call.Value = QString::fromStdString(pick.CurrentValue);
            return true;
        };
        // Multi pickers return the joined result as their first item. MultiTerm gives UTF-8;
        // MultiMenu and MultiTree give 8-bit text that is converted.
        const auto multi = [&](TPickerKind kind, bool utf8) {
            pick.Caption = multiCaption;
            pick.ResultFormat = rf;
            if (OpenPicker(kind, pick, owner) != 1)
                return false;
            call.Value =
                utf8 ? QString::fromStdString(firstItem(pick)) : AnsiToWide(firstItem(pick));
            return true;
        };
        // Checked on each pass, so a mode reached through mode 17 is refused on the same terms.
        if (SeveralValuesHaveNoTool(mode, rf, TToolEditor::Library))
            return false;
        switch (mode) {
        case 1:
        case 15:
            return several ? multi(TPickerKind::MultiMenu, false) : valueChoice();
        case 2:
            return several ? multi(TPickerKind::MultiTerm, true) : valueChoice();
        case 6:
            return several ? multi(TPickerKind::MultiTree, false) : valueChoice();
        case 3:
            return valueChoice();
        case 4:
            // The memo starts from the editor's text, and the whole memo text is the value.
            pick.AdvMemo = call.CurrentText.toStdString();
            pick.ResultFormat = rf;
            pick.AllowMultiple = several;
            if (OpenPicker(TPickerKind::ValueChoice, pick, owner) != 1)
                return false;
            call.Value = QString::fromStdString(pick.AdvMemo);
            return true;
        case 8:
            pick.ResultFormat = rf;
            pick.AllowMultiple = several;
            pick.CurrentValue = call.CurrentText.toStdString();
            if (OpenPicker(TPickerKind::ExternalInput, pick, owner) != 1)
                return false;
            call.Value = QString::fromStdString(pick.CurrentValue);
            return true;
        case 10:
        case 11:
            pick.ResultFormat = rf;
            pick.AllowMultiple = several;
            if (OpenPicker(mode == 10 ? TPickerKind::Authority : TPickerKind::Thesaurus, pick,
                           owner) != 1)
                return false;
            call.Value = QString::fromStdString(firstItem(pick));
            return true;
        case 13: {
            static const TStringList noRecord;
            pick.Caption = call.FieldName;
            pick.NavigatorMode = 0;
            // The row's record when there is one, otherwise an empty static record, for an "@"
            // parameter's format.
            pick.StartUrl =
                NavigatorStartUrl(param, call.Record ? *call.Record : noRecord, call.Database);
            // The record editor starts the navigator afresh; the subfield editor keeps where it
            // was.
            if (!call.KeepNavigatorLastUrl)
                pick.LastUrl.clear();
            pick.ResultFormat = rf;
            pick.AllowMultiple = several;
            if (OpenPicker(TPickerKind::Navigator, pick, owner) != 1)
                return false;
            call.Value = QString::fromStdString(firstItem(pick));
            return true;
        }
        case 12:
        case 16: {
            const std::string value =
                mode == 12 ? ChooseFilesInput(param, false, owner)
                           : ChooseServerFileInput(param, false, call.Database, owner);
            // An empty value means the dialog was cancelled, nothing was chosen or the kind was
            // unknown.
            if (value.empty())
                return false;
            call.Value = AnsiToWide(value);
            call.FromFileInput = true;
            return true;
        }
        case 17:
            // Replaces mode and param with the format's answer and runs the switch again on the
            // second pass.
            if (!FollowInputModeFormat(call, mode, param))
                return false;
            continue;
        default:
            return false;
        }
    }
    return false;
}

bool OpenMultiValueTool(TValueToolCall &call, QWidget *owner, std::vector<std::string> &values,
                        bool &replaceAll) {
    // Outputs are reset first, so a false return always leaves no values and replaceAll cleared.
    values.clear();
    replaceAll = false;
    int mode = call.InputMode;
    std::string param = call.InputParam;
    const QString multiCaption = toolCaption(call.CaptionMessage, call.FieldName, true);
    // Splits a text into lines as TStringList reads it and appends each one to values.
    const auto lines = [&values](const std::string &text) {
        TStringList list;
        list.SetText(text);
        for (int i = 0; i < list.Count(); ++i)
            values.push_back(list[i]);
    };
    for (int pass = 0; pass < 2; ++pass) {
        call.FinalMode = mode;
        call.FinalParam = param;
        TPickerCall pick;
        pick.Caption = multiCaption;
        pick.InputMode = mode;
        pick.InputParam = param;
        pick.AllowMultiple = true;
        // Converts 8-bit items to UTF-8 so that every value returned is UTF-8; an OK with no
        // selection counts as nothing chosen.
        const auto items = [&](TPickerKind kind, bool utf8) {
            if (OpenPicker(kind, pick, owner) != 1)
                return false;
            for (const std::string &item : pick.SelectedValues)
                values.push_back(utf8 ? item : AnsiToUtf8Text(item));
            return !values.empty();
        };
        switch (mode) {
        case 1:
        case 15:
            return items(TPickerKind::MultiMenu, false);
        case 2:
            return items(TPickerKind::MultiTerm, true);
        case 6:
            return items(TPickerKind::MultiTree, false);
        case 3: {
            // The rubricator's database and prefix are read from the line's parameter.
            RubricatorSettings(param, pick.RubricatorDatabase, pick.RubricatorPrefix);
            if (OpenPicker(TPickerKind::Rubricator, pick, owner) != 1)
                return false;
            for (const std::string &item : pick.SelectedValues)
                values.push_back(item.substr(0, item.find(' ')));
            return !values.empty();
        }
        case 4:
            pick.InputMode = 4;
            pick.AdvMemo.clear();
            if (OpenPicker(TPickerKind::ValueChoice, pick, owner) != 1)
                return false;
            // Each line of the memo, empty lines among them; an empty memo
            // has none, and a final line break ends the last line.
            lines(pick.AdvMemo);
            return !values.empty();
        case 8: {
            pick.CurrentValue = call.CurrentText.toStdString();
            if (OpenPicker(TPickerKind::ExternalInput, pick, owner) != 1)
                return false;
            std::string answer = pick.CurrentValue;
            // A leading "!" is a flag, not part of the first value.
            if (!answer.empty() && answer[0] == '!') {
                replaceAll = true;
                answer.erase(0, 1);
            }
            TStringList list;
            list.SetText(answer);
            // Empty lines are dropped here, unlike mode 4.
            for (int i = 0; i < list.Count(); ++i)
                if (!list[i].empty())
                    values.push_back(list[i]);
            // True even with no values, so that an answer of a lone "!" can still clear the field.
            return true;
        }
        case 10:
            return items(TPickerKind::Authority, true);
        case 11:
            return items(TPickerKind::Thesaurus, true);
        case 13: {
            static const TStringList noRecord;
            pick.Caption = call.FieldName;
            pick.StartUrl =
                NavigatorStartUrl(param, call.Record ? *call.Record : noRecord, call.Database);
            // F3 always starts the navigator without its last address, whatever
            // KeepNavigatorLastUrl says.
            pick.LastUrl.clear();
            return items(TPickerKind::Navigator, true);
        }
        case 12:
        case 16: {
            const std::string value =
                mode == 12 ? ChooseFilesInput(param, true, owner)
                           : ChooseServerFileInput(param, true, call.Database, owner);
            if (value.empty())
                return false;
            call.FromFileInput = true;
            // File input values are 8-bit; converted to UTF-8, then each line becomes one value.
            lines(AnsiToUtf8Text(value));
            return !values.empty();
        }
        case 17:
            if (!FollowInputModeFormat(call, mode, param))
                return false;
            continue;
        default:
            return false;
        }
    }
    return false;
}

int RunUserModeFunction(TUserModeTarget &target, const std::string &parameter,
                        const std::string &requestCode) {
    // Splits the parameter into library, function and input format.
    const TPluginParameter p = ParsePluginParameter(parameter);
    // Both calling conventions call the one C signature on this platform.
    // A library that did not load is not tried again, but every call says so.
    void *handle = LoadPluginLibrary(p.Library);
    if (!handle) {
        msgbox::error(MessageCaption(138, false),
                      AnsiToWide(p.Library) + QStringLiteral(" - DLL not found"));
        return -1;
    }
    const auto function =
        p.Function.empty() ? nullptr
                           : reinterpret_cast<TPluginFunction>(dlsym(handle, p.Function.c_str()));
    if (!function) {
        msgbox::error(MessageCaption(138, false),
                      AnsiToWide(p.Function) + QStringLiteral(" - Function not found"));
        return -1;
    }
    TStringList input;
    int code = 0;
    // "*" sends the editor's current value; "@name" runs a format file; any other non-empty text
    // is a format itself; an empty format sends no input at all with code 0.
    if (p.InputFormat == "*") {
        input.Add(target.CurrentValueUtf8());
    } else if (!p.InputFormat.empty() && p.InputFormat[0] == '@') {
        code = FormatRecordByFile(target.WorkingRecord(), target.Database(),
                                  p.InputFormat.substr(1), input);
    } else if (!p.InputFormat.empty()) {
        code = FormatRecordLocal(target.WorkingRecord(), target.Database(), p.InputFormat, input);
    }
    // A non-zero format code stops before the function is called.
    if (code != 0) {
        msgbox::error(MessageCaption(138, false), AnsiToWide(p.InputFormat) +
                                                      QStringLiteral(" - Format error (") +
                                                      QString::number(code) + ')');
        return -1;
    }
    const TIniFile *ini = WsState().Ini;
    // Section USERMODE, entry BUFSIZE, 32000 by default; a negative setting is clamped to 0.
    const int size = std::max(ini ? ini->ReadInteger("USERMODE", "BUFSIZE", 32000) : 32000, 0);
    // Zero-filled, the request code in front, and terminated at its last byte
    // after the call: a function that writes no terminator cannot make the
    // text run past the buffer.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
    // The request code is cut to the buffer size; the byte after it stays zero.
    requestCode.copy(buffer.data(),
                     std::min<std::size_t>(requestCode.size(), static_cast<std::size_t>(size)));
    // The input lines reach the function as one text joined with CR LF.
    const std::string text = joinLines([&] {
        std::vector<std::string> lines;
        for (int i = 0; i < input.Count(); ++i)
            lines.push_back(input[i]);
        return lines;
    }());
    if (WSForm)
        WSForm->ShowUserModeNotice(true);
    // The notice and the busy state bracket the call and are both undone afterwards, whatever the
    // result.
    target.SetBusy(true);
    const int result = function(text.c_str(), buffer.data(), size);
    target.SetBusy(false);
    if (WSForm)
        WSForm->ShowUserModeNotice(false);
    buffer[static_cast<std::size_t>(size)] = '\0';
    // The output is read up to its first zero byte.
    const std::string output(buffer.data());
    if (result == 1) {
        TStringList record;
        TextToRecord(record, output);
        // An output that is no record (an empty buffer, a message) would
        // empty the record being edited: it is reported and changes nothing.
        if (!readsAsRecord(record)) {
            msgbox::error(MessageCaption(138, false),
                          AnsiToWide(p.Function) + QStringLiteral(" - Result is not a record"));
            return -1;
        }
        // The working record keeps its four head lines, and its fields are replaced by the
        // output's, in order.
        TStringList &working = target.WorkingRecord();
        while (working.Count() > 4)
            working.Delete(working.Count() - 1);
        for (int n = 1; n <= GetFieldCount(record); ++n)
            AddField(working, GetFieldTag(record, n), -1, record[n + 3]);
        target.RecordReplaced();
    } else if (result == 2 || result == 3) {
        TStringList lines;
        lines.SetText(output);
        // An empty output gives the result back without touching the editor.
        if (lines.Count() == 0)
            return result;
        std::vector<std::string> values;
        for (int i = 0; i < lines.Count(); ++i)
            values.push_back(lines[i]);
        const std::string rf = target.LineResultFormat();
        // With a result format set, the lines are joined into one value by it.
        if (!rf.empty())
            values = {JoinByResultFormat(values, rf)};
        target.ApplyLines(result, values);
    }
    // Results other than 1, 2 and 3 are returned without any change to the editor.
    return result;
}
