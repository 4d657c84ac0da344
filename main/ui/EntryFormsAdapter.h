// The workstation's entry forms as the main window and the report window ask
// for them: the move command's parameter dialogs, the provision calculation's
// parameter dialog and the report grid's value pickers, all served by the one
// parameter dialog and value-choice window made at start-up.
#pragma once

#include "main/Subsystems.h"
#include "provision/ReportEngines.h"

class TBooksState;
class TWSSFormMy;

// Connects the forms to the state (current database, private values, the
// provision calculation's settings) and implements the callers' interfaces.
class EntryFormsAdapter : public TEntryForms,
                          public TKKOParameterDialog,
                          public TReportValuePickers {
public:
    explicit EntryFormsAdapter(TBooksState &state);

    void HideCalculationQuestion() override;
    bool EditWorksheetParameter(const std::string &worksheet, const std::string &database,
                                const QString &caption, std::string &value) override;
    bool ChooseMenuValue(const std::string &menu, const QString &caption,
                         std::string &value) override;
    bool EditWorksheetParameterNext(const std::string &worksheet, const std::string &database,
                                    const QString &caption, std::string &value) override;
    bool EditRecordOnePage(const std::string &worksheet, const QString &caption,
                           TStringList &record) override;

    bool EditKKOParameters(TStringList &record, const std::string &worksheet,
                           const std::string &database, bool &offerAgain) override;

    bool ChooseValue(const QString &caption, int mode, const std::string &modeParameter,
                     std::string &value) override;
    bool EditMemo(const QString &caption, QString &text) override;
    bool ChooseFromMenu(const QString &caption, const std::string &menu,
                        const std::string &resultFormat, std::string &firstLine) override;
    bool ChooseTerms(const QString &caption, const std::string &dictionary,
                     const std::string &resultFormat, std::string &firstLine) override;
    bool HasUpMenuItems() override;
    bool ChooseFromUpMenu(std::string &value) override;
    bool ChoosePrivateValue(QString &value) override;

private:
    TBooksState &state_;
};
