// The curriculum window's transfers from the reference lists: one entry by
// the list's transfer button, several staged by double clicks and carried
// over by the staging window; and the staging window as a view of the marks.
#include "curriculum/CurriculumDisciplines.h"
#include "curriculum/ui/FormForTree.h"
#include "curriculum/ui/FormListBoxMove.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "controls/FormLog.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Converts a UTF-8 literal to 8-bit text, so it can be joined with the 8-bit codes and names used
// in the protocols.
std::string ansiOf(const char *utf8) {
    return Utf8ToAnsiText(utf8);
}

// The entry's code is kept as raw bytes in UserRole. An entry without that data gives an empty
// string.
std::string codeOf(const QListWidgetItem *item) {
    return item->data(Qt::UserRole).toByteArray().toStdString();
}

std::string textOf(const QListWidgetItem *item) {
    return WideToAnsi(item->text());
}

// The entry's name and code (8-bit); false for an entry without "(".
bool entryParts(const QListWidgetItem *item, std::string &name, std::string &code) {
    return SplitStagedEntry(textOf(item), codeOf(item), name, code);
}

// A subfield of the dialog's answer as typed, "ВСЕ" when it is empty.
std::string fieldOrAll(const std::string &value, const char *code) {
    // For example, an answer with no D subfield gives "ВСЕ" as the faculty.
    const std::string part = GetSubfield(value, code);
    return part.empty() ? std::string("ВСЕ") : part;
}

// The same upper-cased (the form-of-study codes).
std::string upperField(const std::string &value, const char *code) {
    return UpperCaseUtf8(fieldOrAll(value, code));
}

} // namespace

// Walks down level steps from the top items and collapses every item found at that depth. Level 0
// closes the top items. For level 1, two top items with 3 and 2 children give 5 items to close.
// Each close goes through the tree, so any handler connected to its collapse signal also runs.
void TFormForTree::collapseLevel(QTreeWidget *tree, int level) {
    std::vector<QTreeWidgetItem *> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        items.push_back(tree->topLevelItem(i));
    for (int depth = 0; depth < level; ++depth) {
        std::vector<QTreeWidgetItem *> children;
        for (QTreeWidgetItem *item : items)
            for (int j = 0; j < item->childCount(); ++j)
                children.push_back(item->child(j));
        items = std::move(children);
    }
    for (QTreeWidgetItem *item : items)
        tree->collapseItem(item);
}

// Double-clicking an entry stages it in the staging window. It is ignored without a current entry
// or without the correction right. The list decides the mode letter that ToolButton2Click later
// dispatches on: D, K, F, or S for any other list. Each mode first checks its own precondition and
// refuses with a message when it fails, and then staging is left untouched.
void TFormForTree::ListBoxDblClick(QListWidget *list) {
    QListWidgetItem *entry = list->currentItem();
    if (!entry || !state_.Settings.On(Key("AccessCorr")))
        return;
    TFormListBoxMove *staging = FormListBoxMove;
    QString caption;
    std::string mode;
    // Disciplines and specialities start a protocol of their own.
    if ((list == ListBoxDisc || list == ListBoxSpec) && FormLog)
        FormLog->LogMemo->clear();
    // Disciplines need a department selected in the department tree. TransferDepartment keeps its
    // name in 8-bit form for this caption and for the later transfer in ToolButton2Click.
    if (list == ListBoxDisc) {
        const TCurriculumNode *node = NodeOf(TreeViewKaf->currentItem());
        if (!node) {
            refuse("Не отмечена кафедра для новой дисциплины!");
            return;
        }
        if (node->Kind != TNodeKind::Department) {
            refuse("Отмечено - не уровень кафедры!");
            return;
        }
        mode = "D";
        TransferDepartment = Utf8ToAnsiText(node->Department);
        caption = "Дисциплины для кафедры " + AnsiToWide(TransferDepartment);
    } else if (list == ListBoxKaf) {
        // Without a faculty the parameter dialog asks for it, and its
        // worksheet comes from the server.
        if (TransferFaculty.empty() && IsRequestInProgressMy())
            return;
        std::string value;
        // If the dialog is cancelled, TransferFaculty stays empty and RecordedFaculty gets the
        // empty string. stagedDepartments then falls back to all faculties.
        if (TransferFaculty.empty() &&
            editParameters("MoveKaf.Wss", "Кафедра на факультете ", value)) {
            TransferFaculty = fieldOrAll(value, "D");
            TransferForm = upperField(value, "C");
        }
        mode = "K";
        staging->RecordedFaculty = TransferFaculty;
        caption = QString::fromStdString("Кафедры для факультета " + TransferFaculty +
                                         "и формы обучения " +
                                         (TransferForm.empty() ? CurrentForm() : TransferForm));
    } else if (list == ListBoxFak) {
        mode = "F";
        const std::string form = TransferForm.empty() ? CurrentForm() : TransferForm;
        caption = QString::fromStdString("Факультеты для формы обучения " + form);
        // The target list shows only the current form, even when TransferForm names another one in
        // the caption.
        staging->ListBoxInto->clear();
        staging->ListBoxInto->addItem(QString::fromStdString(CurrentForm()));
    } else {
        const TCurriculumNode *node = NodeOf(CurrentTree()->currentItem());
        // Specialities need at least one marked semester and a semester node as the current item.
        // The target list then shows the labels of every marked semester, not just the current
        // one.
        if (Marks.Semesters.empty() || !node) {
            refuse("Не отмечен семестр для новой специальности!");
            return;
        }
        if (node->Kind != TNodeKind::Semester) {
            refuse("Отмечено - не уровень семестра!");
            return;
        }
        mode = "S";
        caption = "Специальности для: ";
        staging->ListBoxInto->clear();
        for (const auto &label : Marks.SemesterLabels)
            staging->ListBoxInto->addItem(AnsiToWide(label.text));
    }
    staging->StagingMode = mode;
    // Only the speciality mode uses the alternative layout. Every other mode gets the standard
    // one.
    staging->SetStagingLayout(mode == "S");
    staging->setWindowTitle(caption);
    // The entry's text and raw code go over together, so the staged copy can later be split by
    // entryParts.
    staging->Stage(entry->text(), entry->data(Qt::UserRole).toByteArray());
    staging->show();
    staging->raise();
}

// On the faculty tab the staging window becomes a read-only view of the marks, and an error is
// shown when nothing is marked. On other tabs it is only shown as it stands.
void TFormForTree::ToolButtonLookSelClick() {
    TFormListBoxMove *staging = FormListBoxMove;
    if (PageControlLeft->currentWidget() == TabSheetLeftFak) {
        if (Marks.SemesterLabels.IsEmpty() && Marks.SpecialityLabels.IsEmpty()) {
            msgbox::error(MessageCaption(138), "Не отмечены записи для просмотра!");
            return;
        }
        staging->setWindowTitle("Отмеченно для переноса: ");
        staging->SetMarksView();
        staging->ListBoxInto->clear();
        // The marks of the selected node's level.
        const TCurriculumNode *node = NodeOf(CurrentTree()->currentItem());
        // Only the marks matching the current node's level are listed. With no node, or a node of
        // another kind, the window opens with an empty list.
        const TStringList *labels = !node                                 ? nullptr
                                    : node->Kind == TNodeKind::Semester   ? &Marks.SemesterLabels
                                    : node->Kind == TNodeKind::Speciality ? &Marks.SpecialityLabels
                                                                          : nullptr;
        for (int i = 0; labels && i < labels->Count(); ++i)
            staging->ListBoxInto->addItem(AnsiToWide((*labels)[i]));
        CurriculumTreesLoaded = false;
    }
    staging->show();
    staging->raise();
}

// The name comes from splitting the entry and falls back to the whole text when the split fails.
// The code in UserRole takes precedence over the parsed one, and without any code nothing is
// written. On success the current page's tree and the source list are refreshed.
void TFormForTree::transferFaculty(QListWidgetItem *entry, const std::string &form) {
    std::string name, code;
    if (!entryParts(entry, name, code))
        name = textOf(entry);
    code = codeOf(entry).empty() ? code : codeOf(entry);
    if (code.empty())
        return;
    std::string formName;
    FindMenuName(Menus.FormOfStudy, Utf8ToAnsiText(form), true, formName);
    TStringList protocol;
    const bool added = AddFacultyRecord(changeContext(), form, formName, std::string(), protocol,
                                        true, name, AnsiToUtf8Text(code));
    if (!protocol.IsEmpty() && presentProtocol_) {
        QStringList lines{AnsiToWide(ansiOf("УПЛ: новый факультет") + code)};
        for (const auto &line : protocol)
            lines.append(AnsiToWide(line.text));
        presentProtocol_(AnsiToWide(ansiOf("УПЛ: новый факультет ") + code), lines,
                         "УПЛ: перенос данных");
    }
    if (added) {
        CurriculumTreesLoaded = false;
        LoadFacultyTrees(PageControl1->currentIndex());
        refillList(BitBtnMoveFak);
    }
}

// cycles is a comma-separated list, and the disciplines are added once per cycle. With "A,B" there
// are two calls. An empty list becomes one call with an empty cycle, so the disciplines still go
// over without one. done is true if any call added something. The source list is refilled in every
// case.
bool TFormForTree::transferDisciplines(const std::vector<TDisciplineItem> &items,
                                       const std::string &department, const std::string &cycles,
                                       const std::string &field6, TStringList &protocol,
                                       QString &caption) {
    TChangeContext ctx = changeContext();
    bool done = false;
    TStringList parts;
    parts.SetDelimited(cycles, ',');
    if (parts.IsEmpty())
        parts.Append(std::string());
    const std::string departmentAnsi = Utf8ToAnsiText(department);
    for (const auto &part : parts) {
        TStringList lines;
        // The call stands before || so that it runs for every cycle. With done first, the first
        // success would skip all later cycles.
        done = AddDisciplinesToDepartment(ctx, items, department, lines, field6, part.text) || done;
        if (lines.IsEmpty())
            continue;
        const std::string cycle = Utf8ToAnsiText(part.text);
        protocol.Append(ansiOf("УПЛ: Перенос дисциплины цикла ") + cycle + ansiOf(" на кафедру ") +
                        departmentAnsi);
        protocol.AddStrings(lines);
        // Reassigned for each cycle that produced lines, so the caption ends up naming the last
        // such cycle.
        caption = AnsiToWide(ansiOf("УПЛ: Перенос дисциплиы цикла ") + cycle +
                             ansiOf(" на кафедру ") + departmentAnsi);
    }
    refillList(BitBtnMoveDisc);
    return done;
}

// Returns false without an entry-form service or when the form is cancelled. The outputs are then
// left as the caller set them. Otherwise cycles and field6 get the first occurrence of fields 4
// and 6, or empty text when the field is absent.
bool TFormForTree::askDisciplineParameters(const QString &caption, std::string &cycles,
                                           std::string &field6) {
    TStringList record;
    InitNewRecord(record);
    if (!entryForms_ || !entryForms_->EditRecordOnePage("MoveDisc", caption, record))
        return false;
    const int cycleField = FindFieldOccurrence(record, 4, 1);
    const int field6At = FindFieldOccurrence(record, 6, 1);
    cycles = cycleField > 0 ? GetFieldValue(record, cycleField, {}) : std::string();
    field6 = field6At > 0 ? GetFieldValue(record, field6At, {}) : std::string();
    return true;
}

// Asks for parameters once per marked semester and adds one contingent record for each answer. A
// cancelled dialog skips only that semester. The loop runs over a copy of the marked semesters, so
// changes to Marks during the loop do not affect it.
bool TFormForTree::transferSpecialities(QListWidgetItem *entry, TStringList &protocol) {
    if (Marks.Semesters.empty()) {
        refuse("Не отмечены семестры для переноса!");
        return false;
    }
    const std::string code = AnsiToUtf8Text(codeOf(entry));
    const std::string form = CurrentForm();
    std::string formName;
    FindMenuName(Menus.FormOfStudy, Utf8ToAnsiText(form), true, formName);
    bool extended = false;
    const std::vector<TVuzSem> semesters = Marks.Semesters;
    for (const TVuzSem &sem : semesters) {
        const std::string semester = NormalizeSemester(sem.Semester);
        std::string value;
        if (!editParameters("MoveSpec.Wss",
                            QString::fromStdString("Для специальности " + code + ", семестра " +
                                                   semester + ", факультета " + sem.Faculty + ": "),
                            value, true))
            continue;
        TNewContingent c;
        c.Form = form;
        c.FormName = formName;
        c.Branch = sem.Branch;
        c.Kind = GetSubfield(value, "B");
        c.Semester = semester;
        c.Faculty = sem.Faculty;
        // In speciality mode the entry's code is the speciality and the dialog's A subfield the
        // direction. Otherwise the code is the direction and subfield C the speciality.
        if (SpecialityMode) {
            c.Direction = GetSubfield(value, "A");
            c.Speciality = code;
        } else {
            c.Direction = code;
            c.Speciality = GetSubfield(value, "C");
        }
        extended = AddContingentRecord(changeContext(), c, protocol) || extended;
    }
    // After any addition the semesters are closed, so their children are reread on the next
    // opening, and every speciality mark is dropped along with its keys and labels.
    if (extended) {
        collapseLevel(CurrentTree(), 1);
        Marks.Specialities.clear();
        Marks.SpecialityKeys.Clear();
        Marks.SpecialityLabels.Clear();
        refillList(BitBtnMoveSpec);
    }
    // The result tells whether there is a protocol to show, not whether a record was added.
    return !protocol.IsEmpty();
}

// Asks for the form of study and the faculty. An empty answer in either subfield means all of
// them. departmentAdded runs only after a successful addition.
bool TFormForTree::transferDepartment(QListWidgetItem *entry, TStringList &protocol) {
    const std::string code = codeOf(entry);
    std::string value;
    if (!editParameters(
            "MoveKaf.Wss",
            AnsiToWide(ansiOf("Для кафедры ") + code + ansiOf(" форма обучения/факультет")), value))
        return false;
    const std::string form = upperField(value, "C");
    if (!AddDepartmentToFaculty(changeContext(), form, fieldOrAll(value, "D"), AnsiToUtf8Text(code),
                                protocol, std::string()))
        return false;
    departmentAdded(form);
    return true;
}

// Transfers the single selected entry of the list behind the button. On the department tab the
// form is empty. A faculty goes through transferFaculty, which refreshes and reports on its own.
void TFormForTree::BitBtnMoveFakClick(QPushButton *button) {
    if (IsRequestInProgressMy())
        return;
    const bool departmentPage = PageControlLeft->currentWidget() == TabSheetLeftKaf;
    const std::string form = departmentPage ? std::string() : CurrentForm();
    QListWidget *list = listOf(button);
    QListWidgetItem *entry = list ? list->currentItem() : nullptr;
    if (!entry || !entry->isSelected()) {
        refuse("Не отмечено для переноса!");
        return;
    }
    if (button == BitBtnMoveFak) {
        transferFaculty(entry, form);
        return;
    }
    TStringList protocol;
    QString caption;
    bool done = false;
    QTreeWidgetItem *selected = TreeViewKaf->currentItem();
    // Only a top-level department's position is remembered, by index. The reload below creates new
    // items, so the old pointer cannot be reused.
    const int remembered =
        selected && !selected->parent() ? TreeViewKaf->indexOfTopLevelItem(selected) : -1;
    if (button == BitBtnMoveDisc) {
        const TCurriculumNode *node = NodeOf(selected);
        if (!node) {
            refuse("Не отмечено для переноса!");
            return;
        }
        if (node->Kind != TNodeKind::Department) {
            refuse("Отмечено для переноса - не уровень кафедры!");
            return;
        }
        // Without the dialog the discipline goes over with no cycle.
        std::string cycles, field6;
        askDisciplineParameters("Задайте для переносимых дисциплин ", cycles, field6);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        done = transferDisciplines({{codeOf(entry), textOf(entry)}}, node->Department, cycles,
                                   field6, protocol, caption);
        QApplication::restoreOverrideCursor();
    } else if (button == BitBtnMoveSpec) {
        done = transferSpecialities(entry, protocol);
        caption = "УПЛ: новая специальность ";
    } else {
        done = transferDepartment(entry, protocol);
        caption = "УПЛ: новая кафедра ";
    }
    if (!protocol.IsEmpty() && presentProtocol_) {
        QStringList lines;
        for (const auto &line : protocol)
            lines.append(AnsiToWide(line.text));
        presentProtocol_(caption, lines, "УПЛ: перенос данных");
    }
    // The department tree is reloaded only after a successful transfer made from the department
    // tab.
    if (!done || !departmentPage)
        return;
    LoadDepartmentTree();
    // The index is checked against the reloaded tree, because it may now have fewer departments.
    // The department is reselected and closed, so its disciplines are read anew when it is opened.
    if (button == BitBtnMoveDisc && remembered >= 0 &&
        remembered < TreeViewKaf->topLevelItemCount()) {
        QTreeWidgetItem *item = TreeViewKaf->topLevelItem(remembered);
        TreeViewKaf->setCurrentItem(item);
        TreeViewKaf->collapseItem(item);
    }
}

// Adds a faculty for each staged entry that splits into a name and a code. taken tells whether any
// entry did. Without an addition it returns taken. After an addition it reloads the page of the
// recorded form, switches to it and returns true. A negative page from pageOfForm skips the
// reload.
bool TFormForTree::stagedFaculties(TStringList &protocol) {
    const std::string form = FormListBoxMove->RecordedForm;
    bool taken = false, added = false;
    for (int i = 0; i < FormListBoxMove->ListBoxDiscMove->count(); ++i) {
        std::string name, code;
        if (!entryParts(FormListBoxMove->ListBoxDiscMove->item(i), name, code))
            continue;
        taken = true;
        added = AddFacultyRecord(changeContext(), form, std::string(), std::string(), protocol,
                                 false, name, AnsiToUtf8Text(code)) ||
                added;
    }
    if (!added)
        return taken;
    CurriculumTreesLoaded = false;
    refillList(BitBtnMoveFak);
    const int page = pageOfForm(form);
    if (page >= 0 && page < kPageCount) {
        LoadFacultyTrees(page);
        PageControl1->setCurrentIndex(page);
    }
    return true;
}

void TFormForTree::stagedDepartments(TStringList &protocol) {
    // Without a faculty (the dialog cancelled) the departments go to every
    // faculty, as an empty answer of the dialog does, never to a faculty
    // record without a code.
    const std::string &recorded = FormListBoxMove->RecordedFaculty;
    const std::string faculty = recorded.empty() ? std::string("ВСЕ") : recorded;
    // The form falls back to all forms in the same way as the faculty.
    const std::string form =
        FormListBoxMove->RecordedForm.empty() ? std::string("ВСЕ") : FormListBoxMove->RecordedForm;
    bool added = false;
    for (int i = 0; i < FormListBoxMove->ListBoxDiscMove->count(); ++i) {
        std::string name, code;
        if (!entryParts(FormListBoxMove->ListBoxDiscMove->item(i), name, code))
            continue;
        // The call stands before || so that every staged department is tried, even after an
        // earlier one succeeded.
        added = AddDepartmentToFaculty(changeContext(), form, faculty, AnsiToUtf8Text(code),
                                       protocol, name) ||
                added;
    }
    if (!added)
        return;
    departmentAdded(form);
    LoadDepartmentTree();
}

// One dialog answer serves every record. A cancelled dialog leaves the answer empty, so its
// subfields are empty. Each marked semester is paired with each staged entry: 2 semesters and 3
// entries make 6 records.
bool TFormForTree::stagedSpecialities(TStringList &protocol, QString &caption) {
    std::string value;
    editParameters("MoveSpec.Wss", "Для ВСЕХ специальностей! ", value, true);
    if (Marks.Semesters.empty()) {
        refuse("Не отмечены семестры для переноса!");
        return false;
    }
    const std::string form = CurrentForm();
    bool extended = false;
    // An entry the menus know already is written as well: the next one goes on.
    for (const TVuzSem &sem : Marks.Semesters)
        for (int i = 0; i < FormListBoxMove->ListBoxDiscMove->count(); ++i) {
            std::string name, code;
            if (!entryParts(FormListBoxMove->ListBoxDiscMove->item(i), name, code))
                continue;
            TNewContingent c;
            c.Form = form;
            c.Branch = sem.Branch;
            c.Kind = GetSubfield(value, "B");
            c.Semester = sem.Semester;
            c.Faculty = sem.Faculty;
            if (SpecialityMode) {
                c.Direction = GetSubfield(value, "A");
                c.Speciality = AnsiToUtf8Text(code);
                c.SpecialityName = name;
            } else {
                c.Direction = AnsiToUtf8Text(code);
                c.DirectionName = name;
            }
            extended = AddContingentRecord(changeContext(), c, protocol) || extended;
        }
    // The semester keys are joined with commas, so keys a and b give "a,b" in the heading.
    std::string keys;
    for (const auto &key : Marks.SemesterKeys)
        keys += (keys.empty() ? "" : ",") + key.text;
    // front() is reached only after the check above, so at least one semester is marked. The
    // recorded faculty takes precedence over it.
    const std::string faculty =
        Utf8ToAnsiText(FormListBoxMove->RecordedFaculty.empty() ? Marks.Semesters.front().Faculty
                                                                : FormListBoxMove->RecordedFaculty);
    const std::string prefix = ansiOf("УПЛ: перенос специальностей для ");
    protocol.Insert(0, prefix + faculty + "-" + keys);
    const TCurriculumNode *node = NodeOf(CurrentTree()->currentItem());
    caption =
        AnsiToWide(prefix + faculty + "-" +
                   (node && node->Kind == TNodeKind::Semester ? Utf8ToAnsiText(node->Sem.Semester)
                                                              : std::string()));
    // The semesters are closed whether or not a record was added. Only the source list refill
    // depends on an addition.
    collapseLevel(CurrentTree(), 1);
    if (extended)
        refillList(BitBtnMoveSpec);
    return true;
}

// Carries over the staged entries according to the staging mode. Afterwards, except in the
// speciality case that returns early, the recorded faculty is cleared and the staging window
// discarded. An unknown mode transfers nothing but is still discarded.
void TFormForTree::ToolButton2Click() {
    if (IsRequestInProgressMy())
        return;
    TFormListBoxMove *staging = FormListBoxMove;
    staging->close();
    const std::string mode = staging->StagingMode;
    // The protocol opens with its heading line, when the mode writes one, and
    // is shown and logged with it even when the transfer made nothing.
    TStringList protocol;
    QString caption;
    if (mode == "D") {
        staging->move(5, 5);
        std::string cycles, field6;
        // Unlike the single-entry button, a cancelled dialog here transfers none of the staged
        // disciplines.
        if (askDisciplineParameters("Задайте для переносимых дисциплин ", cycles, field6)) {
            std::vector<TDisciplineItem> items;
            for (int i = 0; i < staging->ListBoxDiscMove->count(); ++i)
                items.push_back({codeOf(staging->ListBoxDiscMove->item(i)),
                                 textOf(staging->ListBoxDiscMove->item(i))});
            const std::string first =
                ansiOf("УПЛ: Перенос дисциплин для кафедры ") + TransferDepartment;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            transferDisciplines(items, AnsiToUtf8Text(TransferDepartment), cycles, field6, protocol,
                                caption);
            QApplication::restoreOverrideCursor();
            // The heading is inserted after the transfer, so it lands before the cycle lines that
            // transferDisciplines wrote, and it replaces the per-cycle caption.
            protocol.Insert(0, first);
            caption = AnsiToWide(first);
        }
        // Level 0 closes every department, so their discipline lists are reread when they are
        // opened.
        collapseLevel(TreeViewKaf, 0);
    } else if (mode == "F") {
        caption = "УПЛ: новый факультет ";
        // The heading is added only when an entry was taken. With nothing taken the protocol stays
        // empty and nothing is shown.
        if (stagedFaculties(protocol))
            protocol.Insert(0, ansiOf("УПЛ: новый факультет "));
    } else if (mode == "K") {
        stagedDepartments(protocol);
        caption = "УПЛ: новая кафедра ";
    } else if (mode == "S") {
        // Without marked semesters the command ends: the staged entries and
        // their faculty stay for the next press, once semesters are marked.
        if (!stagedSpecialities(protocol, caption))
            return;
    }
    staging->RecordedFaculty.clear();
    staging->Discard();
    // Nothing is shown when the protocol is empty or when no protocol presenter is set.
    if (protocol.IsEmpty() || !presentProtocol_)
        return;
    QStringList lines;
    for (const auto &line : protocol)
        lines.append(AnsiToWide(line.text));
    // The staged transfer's log entry is message number 1.
    presentProtocol_(caption, lines, QString());
}
