#include "worksheet/ui/SubfieldTools.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/FileChoiceDialog.h"
#include "worksheet/SubfieldEditing.h"
#include "worksheet/ValueToolLogic.h"
#include "worksheet/ui/PickerCalls.h"

namespace {

bool multipleChoice(const std::string &resultFormat) {
    return !resultFormat.empty();
}

// The modes the record editor's format may name for a table cell.
bool tableModeAllowed(int mode) {
    return (mode >= 1 && mode <= 6) || mode == 8 || (mode >= 10 && mode <= 16);
}

void refuseMode(int mode) {
    msgbox::warning(MessageCaption(140, false),
                    QStringLiteral("Недопустимый метод ввод - ") + QString::number(mode));
}

// Mode 17: the tool the row's format names. False when nothing opens.
bool resolveModeFormat(const TSubfieldToolRequest &request, bool table, int &mode,
                       std::string &parameter) {
    const std::string answer = RunModeFormat(request.Record, request.Database, request.Parameter,
                                             table ? std::string() : request.FieldValue);
    TModeAnswer parsed;
    const bool allowed = ReadModeAnswer(answer, false, parsed);
    if (!answer.empty() && answer[0] == '@') {
        msgbox::warning(MessageCaption(140, false), AnsiToWide(parsed.Message));
        return false;
    }
    if (table) {
        if (!tableModeAllowed(parsed.Mode)) {
            refuseMode(parsed.Mode);
            return false;
        }
        if (answer.find(',') == std::string::npos)
            return false;
    } else if (!allowed) {
        refuseMode(parsed.Mode);
        return false;
    }
    mode = parsed.Mode;
    parameter = parsed.Info;
    return true;
}

TPickerCall baseCall(const TSubfieldToolRequest &request, int mode, const std::string &parameter) {
    TPickerCall call;
    call.Caption = request.Caption;
    call.InputMode = mode;
    call.InputParam = parameter;
    return call;
}

} // namespace

bool SubfieldRowHasTool(int mode, const std::string &resultFormat, bool table) {
    const bool multiple = multipleChoice(resultFormat);
    switch (mode) {
    case 1:
    case 15:
        return HasPicker(multiple ? TPickerKind::MultiMenu : TPickerKind::ValueChoice);
    case 2:
        return HasPicker(multiple ? TPickerKind::MultiTerm : TPickerKind::ValueChoice);
    case 6:
        return HasPicker(multiple ? TPickerKind::MultiTree : TPickerKind::ValueChoice);
    case 3:
        return !multiple && HasPicker(TPickerKind::ValueChoice);
    case 4:
        return HasPicker(TPickerKind::ValueChoice);
    case 8:
        return HasPicker(TPickerKind::ExternalInput);
    case 10:
        return HasPicker(TPickerKind::Authority);
    case 11:
        return HasPicker(TPickerKind::Thesaurus);
    case 12:
    case 17:
        return true;
    case 13:
        return HasPicker(TPickerKind::Navigator);
    default:
        (void)table;
        return false;
    }
}

bool RunSubfieldTool(const TSubfieldToolRequest &request, QWidget *owner, bool table,
                     std::string &value) {
    int mode = request.Mode;
    std::string parameter = request.Parameter;
    if (mode == 17 && !resolveModeFormat(request, table, mode, parameter))
        return false;
    const std::string &resultFormat = request.ResultFormat;
    const bool multiple = multipleChoice(resultFormat);
    TPickerCall call = baseCall(request, mode, parameter);
    const auto itemZero = [&call](bool eightBit, std::string &out) {
        if (call.SelectedValues.empty())
            return false;
        out = eightBit ? AnsiToUtf8Text(call.SelectedValues[0]) : call.SelectedValues[0];
        return true;
    };
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 15:
        if (multiple) {
            if (mode == 3)
                return false;
            const TPickerKind kind = mode == 2   ? TPickerKind::MultiTerm
                                     : mode == 6 ? TPickerKind::MultiTree
                                                 : TPickerKind::MultiMenu;
            call.InputParam = request.Parameter;
            call.ResultFormat = resultFormat;
            return OpenPicker(kind, call, owner) == 1 && itemZero(mode != 2, value);
        }
        call.CurrentValue = request.CurrentValue;
        if (OpenPicker(TPickerKind::ValueChoice, call, owner) != 1)
            return false;
        value = call.CurrentValue;
        return true;
    case 4:
        call.InputMode = 4;
        call.AdvMemo = request.CurrentValue;
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        if (OpenPicker(TPickerKind::ValueChoice, call, owner) != 1)
            return false;
        value = call.AdvMemo;
        return true;
    case 8:
        call.InputParam = request.Parameter;
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        call.CurrentValue = request.CurrentValue;
        if (OpenPicker(TPickerKind::ExternalInput, call, owner) != 1)
            return false;
        value = call.CurrentValue;
        return true;
    case 10:
    case 11:
        call.InputParam = request.Parameter;
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        return OpenPicker(mode == 10 ? TPickerKind::Authority : TPickerKind::Thesaurus, call,
                          owner) == 1 &&
               itemZero(false, value);
    case 12: {
        std::string output;
        ChooseFilesInputMy(owner, parameter, false, output, std::string());
        if (output.empty())
            return false;
        value = AnsiToUtf8Text(output);
        return true;
    }
    case 13:
        call.Caption = AnsiToWide(request.Name);
        call.NavigatorMode = 0;
        call.StartUrl = request.Parameter;
        call.ResultFormat = resultFormat;
        call.AllowMultiple = multiple;
        return OpenPicker(TPickerKind::Navigator, call, owner) == 1 && itemZero(false, value);
    default:
        return false;
    }
}

bool RunMultiRowTool(const TSubfieldToolRequest &request, QWidget *owner,
                     std::vector<std::string> &values, bool &spread) {
    int mode = request.Mode;
    std::string parameter = request.Parameter;
    if (mode == 17 && !resolveModeFormat(request, true, mode, parameter))
        return false;
    values.clear();
    spread = true;
    TPickerCall call = baseCall(request, mode, request.Parameter);
    const auto lines = [&values](const std::string &text, bool eightBit) {
        TStringList list;
        list.SetText(text);
        for (const auto &line : list) {
            if (!line.text.empty())
                values.push_back(eightBit ? AnsiToUtf8Text(line.text) : line.text);
        }
    };
    switch (mode) {
    case 1:
    case 15:
    case 2:
    case 6: {
        const TPickerKind kind = mode == 2   ? TPickerKind::MultiTerm
                                 : mode == 6 ? TPickerKind::MultiTree
                                             : TPickerKind::MultiMenu;
        if (OpenPicker(kind, call, owner) != 1)
            return false;
        for (const std::string &item : call.SelectedValues)
            values.push_back(mode == 2 ? item : AnsiToUtf8Text(item));
        spread = mode == 2;
        break;
    }
    case 4:
        call.InputMode = 4;
        call.AllowMultiple = true;
        if (OpenPicker(TPickerKind::ValueChoice, call, owner) != 1)
            return false;
        lines(call.AdvMemo, false);
        break;
    case 8:
        call.AllowMultiple = true;
        if (OpenPicker(TPickerKind::ExternalInput, call, owner) != 1)
            return false;
        lines(call.CurrentValue, false);
        spread = false;
        break;
    case 10:
    case 11:
    case 13:
        call.AllowMultiple = true;
        if (mode == 13) {
            call.Caption = AnsiToWide(request.Name);
            call.StartUrl = request.Parameter;
        }
        if (OpenPicker(mode == 10   ? TPickerKind::Authority
                       : mode == 11 ? TPickerKind::Thesaurus
                                    : TPickerKind::Navigator,
                       call, owner) != 1)
            return false;
        values = call.SelectedValues;
        break;
    case 12: {
        std::string output;
        ChooseFilesInputMy(owner, parameter, true, output, "\r\n");
        lines(output, true);
        break;
    }
    default:
        return false;
    }
    return !values.empty();
}
