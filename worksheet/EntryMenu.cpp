/*
 * Decides which commands of the value editors' context menu are enabled, from a snapshot of the
 * editor's state. It also extracts the mark pair from a "mark" menu value and keeps the
 * marked-fields list of "tag_occurrence" keys in step when a tag's occurrences are inserted or
 * rewritten. ParseMarkKey reads the keys for both list updates.
 */
#include "worksheet/EntryMenu.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

TEntryMenuEnabled EntryMenuEnabling(const TEntryMenuInput &in) {
    TEntryMenuEnabled e;
    const int s = in.situation;
    // The table editor returns with help and insert only, skipping the buffer commands below.
    if (s == kMenuTableText) {
        e.insert = (in.clipboardText && !in.protectedLine) || in.picture;
        return e;
    }
    // The record editor's situations (6 to 8) first get the buffer and marked-fields commands; the
    // switch then adds the ones that depend on the editor.
    if (s >= kMenuRecordMask) {
        e.copyRecBuf = true;
        e.showRecBuf = in.bufferNotEmpty;
        e.insertRecBuf = in.bufferNotEmpty && in.editingAllowed;
        e.copyMarked = in.marksNotEmpty;
        e.deleteMarked = in.marksNotEmpty && in.editingAllowed;
        e.unselectMarked = in.marksNotEmpty;
    }
    const bool sel = in.selection, text = in.text, ro = in.readOnly, prot = in.protectedLine;
    switch (s) {
    case kMenuSubfieldMask:
        e.upMenu = true;
        e.copy = e.cut = e.del = e.mark = sel;
        e.copyAll = e.cutAll = e.deleteAll = text;
        e.insert = in.clipboardText;
        e.free = true;
        break;
    case kMenuSubfieldText:
        e.tool = in.toolShown;
        e.upMenu = !prot;
        e.copy = sel;
        e.cut = e.del = e.mark = sel && !prot;
        e.copyAll = text;
        e.cutAll = e.deleteAll = text && !prot;
        e.insert = (in.clipboardText && !prot) || in.picture;
        e.free = !prot;
        break;
    case kMenuRecordMask:
        e.upMenu = !ro;
        e.repeat = !ro && in.repeatRule;
        e.copy = sel;
        e.cut = e.del = e.mark = sel && !ro;
        e.copyAll = text;
        e.cutAll = e.deleteAll = text && !ro;
        e.insert = in.clipboardText && !ro;
        e.free = !ro;
        break;
    case kMenuRecordRadio:
        // The record radio choice enables nothing more than repeat, and only in record states 0 or
        // 3.
        e.repeat = (in.recordState == 0 || in.recordState == 3) && in.repeatRule;
        break;
    case kMenuRecordText:
        e.tool = !ro && in.toolShown;
        e.multi = !ro && in.multiShown && in.hasOccurrence;
        e.upMenu = !ro && !prot;
        e.repeat = !ro && in.repeatRule;
        e.copy = sel;
        e.cut = e.del = e.mark = sel && !ro && !prot;
        e.copyAll = text;
        e.cutAll = e.deleteAll = text && !ro && !prot;
        e.insert = !ro && ((in.clipboardText && !prot) || in.picture);
        e.free = !ro && !prot;
        break;
    // Covers kMenuSubfieldRadio and any unlisted value.
    default: // the subfield editor's radio choice: help only
        break;
    }
    return e;
}

bool MarksOfMenuValue(const QString &value, QString &opening, QString &closing) {
    opening.clear();
    closing.clear();
    const qsizetype open = value.indexOf(QStringLiteral("[["));
    // The "]]" search starts at the "[[", so a "]]" that comes earlier does not count. For
    // "x[[b]]y[[/b]]" the opening mark is "[[b]]" and the closing mark "[[/b]]".
    const qsizetype close = open < 0 ? -1 : value.indexOf(QStringLiteral("]]"), open);
    if (open < 0 || close < 0)
        return false;
    opening = value.mid(open, close + 2 - open);
    const QString rest = value.mid(close + 2);
    const qsizetype open2 = rest.indexOf(QStringLiteral("[["));
    const qsizetype close2 = open2 < 0 ? -1 : rest.indexOf(QStringLiteral("]]"), open2);
    if (open2 >= 0 && close2 >= 0)
        closing = rest.mid(open2, close2 + 2 - open2);
    return true;
}

void ParseMarkKey(const std::string &key, int &tag, int &occurrence) {
    const std::size_t separator = key.find('_');
    // Without "_" the whole key is read as the tag and the occurrence is 1; "200_x" also gives
    // occurrence 1.
    tag = StrToIntOrZero(key.substr(0, separator));
    if (separator == std::string::npos || !tryStrToInt(key.substr(separator + 1), occurrence))
        occurrence = 1;
}

void ForgetMarksOfRewrittenField(TStringList &marks, int tag, const TStringList &before,
                                 const TStringList &after) {
    // Occurrences added after the old ones move no mark.
    for (int k = 1;; ++k) {
        // Old occurrences are compared at the same numbers. If every one is found unchanged, the
        // function returns and the marks stay: before A,B and after A,B,C keeps them, but after
        // B,A they are dropped.
        const int was = FindFieldOccurrence(before, tag, k);
        if (was < 0)
            return;
        const int is = FindFieldOccurrence(after, tag, k);
        // The text compared lies 3 past the field's position.
        if (is < 0 || before[was + 3] != after[is + 3])
            break;
    }
    // Walking backwards keeps Delete from skipping the entry that moves into index i.
    for (int i = marks.Count() - 1; i >= 0; --i) {
        int markTag = 0, occurrence = 0;
        ParseMarkKey(marks[i], markTag, occurrence);
        if (markTag == tag)
            marks.Delete(i);
    }
}

void ShiftMarksAfterInsertion(TStringList &marks, int tag, int k) {
    for (int i = 0; i < marks.Count(); ++i) {
        int markTag = 0, occurrence = 0;
        ParseMarkKey(marks[i], markTag, occurrence);
        // Only the number after "_" changes. With k 3, "200_2" stays and "200_3" becomes "200_4";
        // a bare "200" with k 1 becomes "200_2".
        if (markTag == tag && occurrence >= k)
            marks.Put(i, marks[i].substr(0, marks[i].find('_')) + "_" +
                             std::to_string(occurrence + 1));
    }
}
