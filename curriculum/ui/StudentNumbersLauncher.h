// The main window's command "Ввод количества студентов": the numbers-of-students
// table over the contingent records chosen in the active pane of the main
// window, with the columns of [Entry] TabForNumb and the caption of
// [Entry] TabForNumbCap.
#pragma once

#include "main/Subsystems.h"

#include <QStringList>

class QWidget;
class TBooksState;
class TFormBooks;
class TFormEntryTab;

// Shows a change's protocol in the protocol window and writes it to the
// operation log as logText ("@" and a number: that message's entry).
void PresentCurriculumProtocol(const QString &caption, const QStringList &lines,
                               const QString &logText);

class TStudentNumbersLauncher : public TServiceWindow {
public:
    explicit TStudentNumbersLauncher(TFormBooks &books) : books_(books) {}
    void Show() override;
    // The table window (made on first use with the main window as parent).
    TFormEntryTab *EntryTab();

private:
    TFormBooks &books_;
    TFormEntryTab *entryTab_ = nullptr;
};
