// The record-entry library as the main window reaches it (TWorksheetLibrary
// of main/Subsystems.h): the program makes one and hands it over; its first
// WsInit makes the record editor window.
#pragma once

#include "main/Subsystems.h"

class TWsPrivateValues;

class TWorksheetLibraryImpl : public TWorksheetLibrary {
public:
    // privateValues may be null: Alt/Ctrl with a digit then do nothing.
    explicit TWorksheetLibraryImpl(TWsPrivateValues *privateValues = nullptr);
    // The record editor window goes with the library.
    ~TWorksheetLibraryImpl() override;
    int WsInit(TIniFile &ini) override;
    int WsEditRecords(const std::string &database, const std::string &worksheet,
                      const std::string &format, TStringList &record,
                      const QString &caption) override;
    void SetInitiallyChanged(int value) override;
    bool SavedBeforeCommand() const override;
};
