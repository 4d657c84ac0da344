/*
 * Opens the curriculum editor. Show switches the search pane to the university database, reads the
 * reference menus still empty from the server, builds the forms of study and runs the editor
 * modally. Afterwards it gives the pane back the database it had before. ClearCurriculumLoaded
 * makes the editor's next show load its trees again.
 */
#include "curriculum/ui/CurriculumLauncher.h"

#include "common/TextUtils.h"
#include "curriculum/ui/FormForTree.h"
#include "main/BooksState.h"
#include "main/PaneDatabase.h"
#include "main/WorkstationSettings.h"
#include "server/ServerFiles.h"

void TCurriculumLauncher::Show() {
    // An editor already open is only brought forward; nothing is read again.
    if (form_.isVisible()) {
        form_.raise();
        form_.activateWindow();
        return;
    }
    const TWorkstationSettings &s = state_.Settings;
    const std::string db = s.Text(Key("NameVUZ"));
    // The editor works in the search pane, on the university database.
    state_.CurrentPane = kLeftPane;
    const std::string remembered = state_.CurrentPaneRecord().DbName;
    // The database is opened only when its name differs from the pane's.
    if (!sameName(remembered, db))
        OpenPaneDatabase(state_, db);
    TCurriculumMenus &menus = form_.Menus;
    for (const auto &[menu, name] : {std::pair{&menus.FormOfStudy, s.Text(Key("NameFOMNU"))},
                                     {&menus.Faculty, s.Text(Key("NameFAKMNU"))},
                                     {&menus.Department, s.Text(Key("NameKafMnu"))},
                                     {&menus.Speciality, s.Text(Key("NameSpecMNU"))},
                                     {&menus.Direction, s.Text(Key("NameNaprMNU"))},
                                     {&menus.Discipline, s.Text(Key("NameDiscMNU"))}})
        if (menu->IsEmpty())
            GetServerTextFile("10", db, name, *menu);
    form_.FormsOfStudy = BuildFormsOfStudy(db, s.Text(Key("FirstFOinTree")), menus.FormOfStudy);
    form_.SetupTreePages(0);
    form_.exec();
    // The search pane gets its own database back.
    state_.CurrentPane = kLeftPane;
    // The pane's database is put back only when there was one and the pane now holds another.
    if (!remembered.empty() && !sameName(state_.CurrentPaneRecord().DbName, remembered))
        OpenPaneDatabase(state_, remembered);
}

void TCurriculumLauncher::ClearCurriculumLoaded() {
    form_.CurriculumTreesLoaded = false;
}
