// The curriculum window's discipline commands: new disciplines of a
// department, the links of marked disciplines to contingents, and the
// batch-job window they hand their records to.
#include "curriculum/CurriculumChanges.h"
#include "curriculum/CurriculumDisciplines.h"
#include "curriculum/ui/FormForTree.h"

#include "batch/BatchRun.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "main/WorkstationSettings.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

namespace {

// A new scratch record of the department.
TStringList departmentRecord(const std::string &department) {
    // A blank record whose field 5 holds the department, so that the discipline dialog opens on
    // it.
    TStringList record;
    InitNewRecord(record);
    AddField(record, 5, 0, department);
    return record;
}

// The batch-job window's protocol lines that hold text, added to the protocol.
void addBatchProtocol(TStringList &protocol) {
    // Blank lines of the job's protocol are skipped and the rest are converted to 8-bit text.
    for (const QString &line : BatchState().Protocol)
        if (!line.trimmed().isEmpty())
            protocol.Append(WideToAnsi(line));
}

} // namespace

void TFormForTree::OpenBatchJobForDiscipline(int mfn) {
    // Without a runner nothing runs and nothing is reloaded.
    if (!runBatchJob_)
        return;
    // The job runs over this one contingent record. Afterwards both trees count as unread, the
    // department tree is read again and the left-page handler runs.
    PrepareBatchJob(BatchState(), state_.Settings.Text(Key("NameVUZ")),
                    state_.Settings.Text(Key("TaskAddNewCont")), {mfn}, false);
    runBatchJob_();
    TreeViewKaf->clear();
    CurriculumTreesLoaded = false;
    DepartmentTreeLoaded = false;
    LoadDepartmentTree();
    PageControlLeftChange();
}

void TFormForTree::ToolButtonNewDiscClick() {
    if (IsRequestInProgressMy() || !entryForms_)
        return;
    const TCurriculumNode *node = NodeOf(TreeViewKaf->currentItem());
    if (!node) {
        refuse("Не отмечена кафедра для новой дисциплины!");
        return;
    }
    if (node->Kind != TNodeKind::Department) {
        refuse("Отмечено для переноса - не уровень кафедры!");
        return;
    }
    const std::string department = node->Department;
    const QString caption = "Новая дисциплина на кафедре " + QString::fromStdString(department);
    const std::string flc = state_.Settings.Text(Key("DbnFLC"));
    TStringList protocol;
    bool written = false;
    TStringList record = departmentRecord(department);
    // Each OK writes one discipline. The loop ends on Cancel, or when the record has no field 3 or
    // its subfield A is empty.
    while (entryForms_->EditRecordOnePage("Disc83", caption, record)) {
        const int name = FindFieldOccurrence(record, 3, 1);
        if (name <= 0 || GetFieldValue(record, name, "A").empty())
            break;
        int contingentMfn = 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The call comes before the "or", so it runs even when an earlier discipline was already
        // written.
        written = !CreateDisciplineRecords(changeContext(), flc, record, protocol, contingentMfn)
                       .empty() ||
                  written;
        QApplication::restoreOverrideCursor();
        // A positive MFN means a contingent record was involved; its batch job runs, and the job's
        // protocol lines join this protocol.
        if (contingentMfn > 0) {
            OpenBatchJobForDiscipline(contingentMfn);
            addBatchProtocol(protocol);
        }
        // A fresh record is made for each round, so the next dialog does not open on the
        // discipline just written.
        record = departmentRecord(department);
        msgbox::show({MessageCaption(138), "Дисциплина создана. Введите следующую или ВЫХОД",
                      msgbox::Information, msgbox::Ok, msgbox::Ok});
    }
    // The list is refilled and the protocol shown even when the loop ended at once; the tree is
    // read again only after a write.
    refillList(BitBtnMoveDisc);
    present("УПЛ: новая дисциплина ", protocol);
    if (written)
        LoadDepartmentTree();
}

void TFormForTree::BitBtnMoveDiscKafClick() {
    if (IsRequestInProgressMy())
        return;
    // The two current items only gate the command. The links are made for the marked disciplines
    // and the marked semesters or specialities.
    const TCurriculumNode *discipline = NodeOf(TreeViewKaf->currentItem());
    if (!discipline) {
        refuse("Не отмечены дисциплины для переноса!");
        return;
    }
    if (discipline->Kind != TNodeKind::DepartmentDiscipline) {
        refuse("Отмечено для переноса - не уровень дисциплины!");
        return;
    }
    QTreeWidget *tree = CurrentTree();
    const TCurriculumNode *contingent = NodeOf(tree->currentItem());
    if (!contingent) {
        refuse("Не отмечен контингент для переноса!");
        return;
    }
    const bool semesters = contingent->Kind == TNodeKind::Semester;
    if (!semesters && contingent->Kind != TNodeKind::Speciality) {
        refuse("Не отмечены специальности/семестры для переноса!");
        return;
    }
    const std::string form = CurrentForm();
    const TChangeContext ctx = changeContext();
    TStringList protocol;
    std::string heading;
    std::vector<int> mfns;
    // Each discipline record is read, given the links it lacks and written once.
    const auto link = [&](std::size_t i, const std::vector<std::string> &fields) {
        bool written = false;
        const TKafRec &kaf = Marks.Disciplines[i];
        if (!AddDisciplineLinks(ctx, kaf.Mfn, fields, protocol, written))
            return;
        if (written)
            protocol.Append(Utf8ToAnsiText("Откорректирована дисциплина ") +
                            Marks.DisciplineLabels[static_cast<int>(i)]);
        if (std::find(mfns.begin(), mfns.end(), kaf.Mfn) == mfns.end())
            mfns.push_back(kaf.Mfn);
    };
    // A marked discipline counts only when it has a positive MFN and a non-empty label at the same
    // index.
    const auto linkable = [this](std::size_t i) {
        return Marks.Disciplines[i].Mfn > 0 &&
               static_cast<int>(i) < Marks.DisciplineLabels.Count() &&
               !Marks.DisciplineLabels[static_cast<int>(i)].empty();
    };
    if (semesters) {
        // The question comes before the check of the marks, so declining it refuses nothing.
        if (!ConfirmChange(changeContext(),
                           "Дисциплины для всех специальностей отмеченных семестров?"))
            return;
        if (Marks.Semesters.empty()) {
            refuse("Не отмечены семестры!");
            return;
        }
        std::string targets;
        for (const TVuzSem &sem : Marks.Semesters) {
            // For example, form "О", faculty "ФИ", semester "3" gives "О-ФИ-3", while the semester
            // "-" gives only "О-ФИ".
            targets += (targets.empty() ? "" : ", ") + form + "-" + sem.Faculty;
            if (sem.Semester != "-")
                targets += "-" + NormalizeSemester(sem.Semester);
        }
        heading = "УПЛ: Перенос дисциплин для " + targets;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Each marked semester links every discipline separately, one field per call, so each
        // discipline record is read once per semester.
        for (const TVuzSem &sem : Marks.Semesters)
            for (std::size_t i = 0; i < Marks.Disciplines.size(); ++i)
                if (linkable(i))
                    link(i, {SemesterLinkField(form, sem)});
        QApplication::restoreOverrideCursor();
    } else {
        if (Marks.Disciplines.empty()) {
            refuse("Не отмечены дисциплины для переноса!");
            return;
        }
        if (Marks.Specialities.empty()) {
            refuse("Не отмечен контингент для переноса!");
            return;
        }
        heading = "УПЛ: Перенос дисциплин для ";
        std::vector<std::string> fields;
        // All speciality fields go to one call per discipline.
        for (const TSpecRec &spec : Marks.Specialities)
            fields.push_back(SpecialityLinkField(form, spec));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (std::size_t i = 0; i < Marks.Disciplines.size(); ++i)
            if (linkable(i))
                link(i, fields);
        QApplication::restoreOverrideCursor();
    }
    // No record to run the link job over: the protocol is shown by itself
    // (the job would otherwise run over the pane's search or every record).
    if (mfns.empty() || !runBatchJob_) {
        present(QString::fromStdString(heading), protocol);
        return;
    }
    TBatchState &batch = BatchState();
    PrepareBatchJob(batch, state_.Settings.Text(Key("NameVUZ")),
                    state_.Settings.Text(Key("TaskMoveKafDisc")), mfns, true);
    // The lines go into the protocol window, which the job's run shows
    // together with its own.
    batch.Protocol << QString::fromStdString(heading);
    for (const auto &line : protocol)
        batch.Protocol << AnsiToWide(line.text);
    const int result = runBatchJob_();
    // The lines are cleared after the run, so the next job's protocol does not start with them.
    batch.Protocol.clear();
    // A job not run leaves the corrected disciplines to be shown and logged here.
    if (result == 1)
        collapseLevel(tree, semesters ? 1 : 2);
    else
        present(QString::fromStdString(heading), protocol);
}
