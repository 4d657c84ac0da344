// The curriculum window's commands that add faculties, departments,
// semesters and specialities, and the rebuild of the pages.
#include "curriculum/ui/FormEntryTab.h"
#include "curriculum/ui/FormForTree.h"
#include "server/ServerFiles.h"

#include "batch/BatchState.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextUtils.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <utility>

namespace {

// Counts the item's ancestors, so a top-level item gives 0, its child 1 and its grandchild 2; the
// deletion and new-speciality commands read these numbers as tree levels.
int levelOf(const QTreeWidgetItem *item) {
    int level = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

std::string sub(const std::string &value, const char *code) {
    return GetSubfield(value, code);
}

} // namespace

void TFormForTree::refuse(const QString &text) {
    msgbox::error(MessageCaption(140), text);
}

// Built anew at each call from the current settings, so a setting changed between two commands is
// seen by the second. Menus points at this window's member, so the context must not outlive the
// window.
TChangeContext TFormForTree::changeContext() {
    TChangeContext ctx;
    const TWorkstationSettings &s = state_.Settings;
    ctx.Db = s.Text(Key("NameVUZ"));
    ctx.ShowMes = s.On(Key("ShowMes"));
    ctx.ShowMesYes = s.On(Key("ShowMesYes"));
    ctx.Actualize = s.On(Key("RecUpdif"));
    ctx.Menus = &Menus;
    ctx.FacultyMenuFile = s.Text(Key("NameFAKMNU"));
    ctx.DepartmentMenuFile = s.Text(Key("NameKafMnu"));
    ctx.SpecialityMenuFile = s.Text(Key("NameSpecMNU"));
    ctx.DirectionMenuFile = s.Text(Key("NameNaprMNU"));
    ctx.DisciplineMenuFile = s.Text(Key("NameDiscMNU"));
    ctx.MenuStored = OnMenuStored;
    return ctx;
}

// Without the entry forms this returns false, and every command treats that as Cancel and writes
// nothing. The flag only chooses which of the two dialog calls runs.
bool TFormForTree::editParameters(const std::string &worksheet, const QString &caption,
                                  std::string &value, bool next) {
    if (!entryForms_)
        return false;
    const std::string database = state_.Settings.Text(Key("NameVUZ"));
    return next ? entryForms_->EditWorksheetParameterNext(worksheet, database, caption, value)
                : entryForms_->EditWorksheetParameter(worksheet, database, caption, value);
}

// The new faculty goes to the current page's form unless subfield C names another form. That code
// must be in the form-of-study menu. A form with no page yet is appended and the pages are
// rebuilt. Example: on page "О" with C = "з", the upper-case "З" differs and has no page, so it
// becomes the last entry of FormsOfStudy and its index is the page.
void TFormForTree::ToolButtonNewFakClick() {
    if (IsRequestInProgressMy())
        return;
    std::string form = CurrentForm();
    std::string formName = Utf8ToAnsiText(form);
    std::string value;
    // The value starts empty, so the dialog opens with no proposal.
    if (!editParameters("NewFak.wss", "Новый факультет", value))
        return;
    const std::string formCode = sub(value, "C");
    int page = PageControl1->currentIndex();
    if (!formCode.empty()) {
        // An unknown form is refused before any record is written.
        if (!FindMenuName(Menus.FormOfStudy, Utf8ToAnsiText(formCode), true, formName)) {
            refuse("Форму обучения " + QString::fromStdString(formCode) +
                   " сначала добавьте в справочник!");
            return;
        }
        const std::string upper = UpperCaseUtf8(formCode);
        // Both sides are compared in upper case, so "о" typed on page "О" keeps the current page.
        if (upper != UpperCaseUtf8(form)) {
            form = upper;
            page = pageOfForm(form);
            if (page < 0) {
                FormsOfStudy.Append(form);
                page = FormsOfStudy.Count() - 1;
                SetupTreePages(page);
            }
        }
    }
    TStringList protocol;
    AddFacultyRecord(changeContext(), form, formName, sub(value, "D"), protocol, true,
                     Utf8ToAnsiText(sub(value, "B")), sub(value, "A"));
    present("УПЛ: новый факультет ", protocol);
    // A form appended beyond the kPageCount trees has no tree to reload or show, though its
    // faculty was still written.
    if (page >= 0 && page < kPageCount) {
        LoadFacultyTrees(page);
        PageControl1->setCurrentIndex(page);
    }
    // The faculty list is refilled so the new faculty appears among the transfer entries.
    refillList(BitBtnMoveFak);
}

void TFormForTree::ToolButtonNewKafClick() {
    if (IsRequestInProgressMy())
        return;
    std::string value;
    if (!editParameters("NewKaf.wss", "Новая кафедра", value))
        return;
    std::string faculty = sub(value, "D");
    std::string form = sub(value, "C");
    // An empty faculty or form is replaced by ВСЕ before the request.
    if (faculty.empty())
        faculty = "ВСЕ";
    if (form.empty())
        form = "ВСЕ";
    // Upper-cased so that pageOfForm can match it against FormsOfStudy, which holds upper-case
    // codes.
    form = UpperCaseUtf8(form);
    TStringList protocol;
    if (!AddDepartmentToFaculty(changeContext(), form, faculty, sub(value, "A"), protocol,
                                Utf8ToAnsiText(sub(value, "B")))) {
        // A faculty record the server would not give or take: its protocol
        // tells the user the department was not added.
        if (!protocol.IsEmpty())
            present("УПЛ: новая кафедра ", protocol);
        return;
    }
    // The pages and lists are brought up to date before the protocol is shown; then the department
    // page is opened and its tree read again.
    departmentAdded(form);
    present("УПЛ: новая кафедра ", protocol);
    PageControlLeft->setCurrentWidget(TabSheetLeftKaf);
    LoadDepartmentTree();
}

// A form without a page gets one, unless it is the current form. Otherwise the form's own page is
// reloaded, or the current page when the form still has none.
void TFormForTree::departmentAdded(const std::string &form) {
    CurriculumTreesLoaded = false;
    int page = pageOfForm(form);
    if (page < 0 && form != CurrentForm()) {
        FormsOfStudy.Append(form);
        page = FormsOfStudy.Count() - 1;
        SetupTreePages(page);
    }
    // The faculties of the form's own page, which the department changed.
    LoadFacultyTrees(page < 0 ? PageControl1->currentIndex() : page);
    refillList(BitBtnMoveKaf);
}

void TFormForTree::ToolButtonNewSemClick() {
    if (IsRequestInProgressMy())
        return;
    // Only the current item is checked here, and it must be a faculty; its faculty and branch are
    // copied before the dialog opens.
    QTreeWidgetItem *item = CurrentTree()->currentItem();
    const TCurriculumNode *node = NodeOf(item);
    if (!node) {
        refuse("Не отмечен факультет для нового сесестра!");
        return;
    }
    if (node->Kind != TNodeKind::Faculty) {
        refuse("Отмечено для переноса - не уровень факультета!");
        return;
    }
    const TFakRec fak = node->Fak;
    // Every semester of a four-year course is proposed; the user strikes out the rest.
    std::string value = "^A1/2/3/4/5/6/7/8/9/10/11/12";
    if (!editParameters("NewSem.wss", "Новый семестр", value))
        return;
    // The wait cursor covers only the request and is restored before the early return, so no path
    // leaves it set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<int> mfns = AddSemesterRecords(changeContext(), CurrentForm(), fak.Faculty,
                                                     fak.Branch, sub(value, "A"));
    QApplication::restoreOverrideCursor();
    // Nothing was created: no message is shown and the tree is not read again.
    if (mfns.empty())
        return;
    QStringList written;
    for (int mfn : mfns)
        written.append(QString::number(mfn));
    // The new MFNs are listed with commas, for example "12,13" for two semesters.
    msgbox::show({MessageCaption(138), "Созданы новые записи. MFN: " + written.join(u','),
                  msgbox::NoIcon, msgbox::Ok, msgbox::Ok});
    CurriculumTreesLoaded = false;
    LoadFacultyTrees(PageControl1->currentIndex());
}

void TFormForTree::ToolButtonNewSpecClick() {
    if (IsRequestInProgressMy())
        return;
    QTreeWidgetItem *item = CurrentTree()->currentItem();
    // The current item must be a record of level 0 or 1. The records are written for the marked
    // semesters, not for the current item.
    if (!NodeOf(item) || levelOf(item) > 1) {
        refuse("Отмечен не уровень семестра!");
        return;
    }
    if (Marks.Semesters.empty()) {
        refuse("Не отмечен семестр для новой специальности!");
        return;
    }
    const std::string form = CurrentForm();
    QStringList targets;
    for (const TVuzSem &sem : Marks.Semesters)
        targets.append(QString::fromStdString(form + "-" + sem.Faculty + "-" + sem.Semester));
    const QString caption = "Новая специальность (направление) для " + targets.join(", ");
    const std::vector<TVuzSem> semesters = Marks.Semesters;
    TStringList protocol;
    bool menus = false;
    // Each round opens on an empty speciality, not on the one just written.
    for (std::string value; editParameters("NewSpec.wss", caption, value); value.clear()) {
        for (const TVuzSem &sem : semesters) {
            TNewContingent c;
            c.Form = form;
            c.FormName = Utf8ToAnsiText(form);
            c.Branch = sem.Branch;
            c.Kind = sub(value, "E");
            c.DirectionName = Utf8ToAnsiText(sub(value, "D"));
            c.Direction = sub(value, "C");
            c.SpecialityName = Utf8ToAnsiText(sub(value, "B"));
            c.Speciality = sub(value, "A");
            c.Semester = sem.Semester;
            c.Faculty = sem.Faculty;
            // The call is placed before the "or", so it runs even after an earlier round has
            // already set menus.
            menus = AddContingentRecord(changeContext(), c, protocol) || menus;
        }
    }
    if (menus)
        refillList(BitBtnMoveSpec);
    // Without any protocol line nothing is shown and the tree keeps its items.
    if (protocol.IsEmpty())
        return;
    present("УПЛ: новая специальность ", protocol);
    // Collapsing level 1 drops the semesters' children, so the next expansion reads the new
    // specialities.
    collapseLevel(CurrentTree(), 1);
}

void TFormForTree::TreeView11DblClick() {
    if (IsRequestInProgressMy())
        return;
    // Rebuilds the page list from the settings and the menu, reloads every page and the department
    // tree, and then sets the flag so the next show does not read them again.
    FormsOfStudy =
        BuildFormsOfStudy(state_.Settings.Text(Key("NameVUZ")),
                          state_.Settings.Text(Key("FirstFOinTree")), Menus.FormOfStudy, true);
    SetupTreePages(0);
    LoadFacultyTrees(-1);
    LoadDepartmentTree();
    CurriculumTreesLoaded = true;
}

void TFormForTree::presentDeletion(const std::string &operation,
                                   const TDeletionProtocol &protocol) {
    // A refused request is said at once, and the log entry tells that the
    // deletion stopped there rather than that it was done.
    QString logText = QString::fromStdString(operation);
    if (!protocol.Refusal.empty()) {
        msgbox::error(MessageCaption(140), AnsiToWide(protocol.Refusal));
        logText += QStringLiteral(" - прервано: ") + AnsiToWide(protocol.Refusal);
    }
    // Without lines or a presenter only the refusal box, if any, appears, and nothing is logged.
    if (protocol.Lines.IsEmpty() || !presentProtocol_)
        return;
    raise();
    QStringList text;
    for (const auto &line : protocol.Lines)
        text.append(AnsiToWide(line.text));
    presentProtocol_("УПЛ: Удаление данных", text, logText);
}

void TFormForTree::ToolButtonDelClick() {
    if (IsRequestInProgressMy())
        return;
    QTreeWidget *tree = CurrentTree();
    QTreeWidgetItem *item = tree->currentItem();
    const TCurriculumNode *node = NodeOf(item);
    // A placeholder or an empty selection is refused, and then the no-selection handler runs.
    if (!node) {
        refuse("Не отмечено для удаления!");
        ToolButtonNoSelFakClick();
        return;
    }
    const TWorkstationSettings &s = state_.Settings;
    TDeletionContext ctx;
    // Only the base part of the deletion context is assigned from the change context; the
    // deletion's own settings follow.
    static_cast<TChangeContext &>(ctx) = changeContext();
    ctx.MaxSizeLog = s.Int(Key("MaxSizeLog"));
    ctx.TaskDel83 = s.Text(Key("TaskDel83"));
    ctx.TaskDelSpec = s.Text(Key("TaskDelSpec"));
    ctx.TaskDelDisc = s.Text(Key("TaskDelDisc"));
    ctx.MaxPortionGlob = s.Int(Key("MaxPortionGlob"));
    ctx.ShowGlobTask = s.On(Key("show_glob_task"));
    ctx.ProtocolMode = BatchState().ProtocolMode;
    TDeletionProtocol protocol(ctx.MaxSizeLog);
    std::string operation;
    const std::string form = CurrentForm();
    const int level = levelOf(item);
    const bool semesters = !Marks.Semesters.empty();
    const bool specialities = !Marks.Specialities.empty();
    // The wait cursor only around the requests: questions and refusals come first.
    bool waiting = false;
    // std::exchange makes the first confirmation set the cursor and later ones do nothing, so the
    // single restore below balances it.
    ctx.Confirmed = [&waiting] {
        if (!std::exchange(waiting, true))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    // Without marks a faculty item deletes its faculty. Any marked semester, or a semester-level
    // item with no marked specialities, deletes semesters. A speciality-level item needs marked
    // specialities. A discipline item deletes that discipline. Example: a speciality item with one
    // semester marked takes the semester branch.
    if (level == 0 && !semesters && !specialities) {
        DeleteFaculty(ctx, node->Fak, form, node->Label, protocol, operation);
        CurriculumTreesLoaded = false;
        LoadFacultyTrees(PageControl1->currentIndex());
    } else if (semesters || (level == 1 && !specialities)) {
        std::vector<TVuzSem> marked = Marks.Semesters;
        // The current semester is used only when none is marked and the item is a semester.
        if (marked.empty() && node->Kind == TNodeKind::Semester)
            marked.push_back(node->Sem);
        if (DeleteSemesters(ctx, marked, form, protocol, operation)) {
            // Collapsing the roots drops their semesters, so the faculties are read again when
            // expanded.
            collapseLevel(tree, 0);
            Marks.ClearFacultyMarks();
        }
    } else if (level == 2 && !semesters) {
        if (!specialities) {
            // This return comes before any confirmation, so no cursor is left to restore.
            refuse("Не отмечены специальности для удаления!");
            return;
        }
        if (DeleteSpecialities(ctx, state_, Marks.Specialities, form, protocol, operation)) {
            collapseLevel(tree, 1);
            Marks.ClearFacultyMarks();
        }
    } else if (level == 3 && !semesters) {
        // The parent is taken before the deletion, and collapsing it lets its disciplines be read
        // again.
        QTreeWidgetItem *parent = item->parent();
        if (DeleteDiscipline(ctx, node->Disc, form, protocol, operation))
            tree->collapseItem(parent);
    }
    if (waiting)
        QApplication::restoreOverrideCursor();
    presentDeletion(operation, protocol);
    // Runs after every branch, including refusals reported through the protocol.
    ToolButtonNoSelFakClick();
}

TFormEntryTab *TFormForTree::EntryTab() {
    if (!entryTab_) {
        // Created once as the editor's child; the window flag makes it a separate top-level
        // window.
        entryTab_ = new TFormEntryTab(this);
        entryTab_->setWindowFlag(Qt::Window);
    }
    return entryTab_;
}

void TFormForTree::ToolButtonEntRdrClick() {
    if (IsRequestInProgressMy())
        return;
    const TWorkstationSettings &s = state_.Settings;
    std::string worksheet = s.Text(Key("TabForNumb"));
    // An empty worksheet setting makes the command silently do nothing.
    if (worksheet.empty())
        return;
    const TCurriculumNode *node = NodeOf(CurrentTree()->currentItem());
    if (!node) {
        refuse("Не отмечен контингент!");
        return;
    }
    const TChangeContext ctx = changeContext();
    std::string key = NumbersKeyOfNode(*node, CurrentForm());
    // Declining the whole-semester question clears the key. The worksheet is still fetched, so a
    // missing one is reported before the return.
    if (node->Kind == TNodeKind::Semester &&
        !ConfirmChange(ctx, "Вы хотите ввести количество студентов для всего семестра?"))
        key.clear();
    // The name is upper-cased and gets ".WSS" unless it already contains it: "tab" becomes
    // "TAB.WSS" and "tab.wss" stays "TAB.WSS".
    worksheet = cp1251UpperCase(worksheet);
    if (worksheet.find(".WSS") == std::string::npos)
        worksheet += ".WSS";
    TStringList lines;
    GetServerTextFile("10", ctx.Db, worksheet, lines);
    if (lines.IsEmpty()) {
        refuse(AnsiToWide(MessageTable().Line(139) + " " + worksheet) +
               "в БД: " + QString::fromStdString(ctx.Db));
        return;
    }
    if (key.empty())
        return;
    const TNumbersColumns columns = NumbersColumns(lines);
    std::vector<TNumbersRow> rows;
    int created = 0;
    QString failure;
    const bool read =
        ReadNumbersRows(ctx, key, *node, CurrentForm(), columns, rows, created, failure);
    if (!failure.isEmpty()) {
        refuse(failure);
        return;
    }
    if (created > 0 && s.On(Key("ShowMes")))
        msgbox::show({MessageCaption(138),
                      QString::fromStdString("Создана запись контингента " + key.substr(1) +
                                             ".MFN=" + std::to_string(created)),
                      msgbox::NoIcon, msgbox::Ok, msgbox::Ok});
    if (!read) {
        refuse("Нет записи контингента!");
        return;
    }
    TFormEntryTab *tab = EntryTab();
    tab->Context = ctx;
    tab->Tag = s.Text(Key("TabNumbTag"));
    tab->Delimiter = s.Text(Key("TabNumbDelim"));
    tab->PresentProtocol = presentProtocol_;
    tab->SetRows(columns, rows);
    tab->setWindowTitle(AnsiToWide(s.Text(Key("TabForNumbCap"))));
    if (tab->exec() != QDialog::Accepted)
        return;
    const std::vector<TNumbersRow> typed = tab->Rows();
    // The count label changes only when it is visible and the last cell of the first row is a
    // positive number.
    if (!typed.empty() && !typed.front().Cells.empty() && LabelNumbStud->isVisible() &&
        StrToIntOrZero(typed.front().Cells.back()) > 0) {
        LabelNumbStud->setText(AnsiToWide(typed.front().Cells.back()));
        LabelNumbStud->setToolTip({});
    }
}
