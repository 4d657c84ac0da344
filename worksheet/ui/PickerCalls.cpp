/*
 * Keeps a table from picker kind to the function that opens that picker, and opens pickers through
 * it. The table is a function-local static, so it exists before any registration at start-up.
 * Registering a kind again replaces its opener, and opening a kind that has none returns 0. Also
 * shows a dialog modally with the on-screen keyboards moved around it, and joins chosen values by
 * a result format.
 */
#include "worksheet/ui/PickerCalls.h"

#include "common/StringList.h"
#include "entry/ValueChoice.h"
#include "worksheet/ui/VirtualKeyboards.h"

#include <QDialog>
#include <QWidget>

#include <map>

namespace {

std::map<TPickerKind, TPickerOpener> &openers() {
    static std::map<TPickerKind, TPickerOpener> table;
    return table;
}

} // namespace

void RegisterPicker(TPickerKind kind, TPickerOpener opener) {
    openers()[kind] = std::move(opener);
}

bool HasPicker(TPickerKind kind) {
    const auto it = openers().find(kind);
    // A kind that is registered with an empty function counts as having no picker.
    return it != openers().end() && it->second;
}

int OpenPicker(TPickerKind kind, TPickerCall &call, QWidget *owner) {
    if (!HasPicker(kind))
        return 0;
    // A copy: a picker may register openers again while it runs.
    const TPickerOpener opener = openers()[kind];
    return opener(call, owner);
}

void ClearPickersForTest() {
    openers().clear();
}

int ShowModalForKeyboard(QDialog *dialog, QWidget *owner) {
    AttachVirtualKeyboards(dialog);
    const int result = dialog->exec();
    // The keyboards go back to the owner's top-level window; when there is no owner they stay with
    // the closed dialog.
    if (owner)
        AttachVirtualKeyboards(owner->window());
    return result;
}

std::string JoinByResultFormat(const std::vector<std::string> &values,
                               const std::string &resultFormat, bool withCodes) {
    if (values.empty() || resultFormat.empty())
        return {};
    TStringList list;
    for (const std::string &value : values)
        list.Add(value);
    // Without codes, "L" and a prefix puts the prefix before each value: "L; " with a and b gives
    // "; a; b". A bare "L" falls through to JoinChosenValues.
    if (!withCodes && resultFormat.size() > 1 && resultFormat[0] == 'L') {
        std::string joined;
        const std::string prefix = resultFormat.substr(1);
        for (const std::string &value : values)
            joined += prefix + value;
        return joined;
    }
    return JoinChosenValues(resultFormat, list);
}
