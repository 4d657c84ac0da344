// Hand-over of the chosen records to the separate cataloguer program, and its
// return. The workstation writes a parameter ini (database, query or MFNs,
// user, the window to return to), then tells a running cataloguer to read it
// or starts the cataloguer with the ini's name; while a started cataloguer
// works the main window waits disabled. The cataloguer's return message
// enables the window, offers to link the records the cataloguer added, and
// refreshes the panes.
//
// The parameter inis carry the user's password: they are written owner-only
// into the user's private runtime folder (HandoverChannel.h), never into the
// start folder, and their password keys are blanked once the cataloguer has
// returned and when the workstation ends.
#pragma once

#include "common/StringList.h"
#include "main/HandoverChannel.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QTimer;
class TBooksState;
class TIniFile;
struct TChosenRecords;

// The window class of the cataloguer and of the main window, which name their sockets.
inline constexpr const char *kCataloguerWindowClass = "TCmainForm";
inline constexpr const char *kMainWindowClass = "TFormBooks";
// The cataloguer program, in the start folder.
inline constexpr const char *kCataloguerProgram = "ckvornc_new_unicode";

// Kinds of parameter ini, by the password keys they hold.
enum THandoverIniKind { kCataloguerIni = 0, kBatchIni = 1 };

// The parameter ini of a setting's file name: the name's last part in the
// private runtime folder, the file made owner-only and remembered for the
// password blanking. Empty (after an error box naming the file) when there is
// no private folder or the file cannot be made owner-only.
QString PrepareParameterIni(TBooksState &state, const std::string &settingName,
                            THandoverIniKind kind);

// Blanks the password keys of one parameter ini, or of every one written while
// the program ran. A missing file or key is left alone.
void BlankParameterIniPasswords(const QString &path, THandoverIniKind kind);
void BlankHandoverPasswords(const TBooksState &state);

// What the hand-overs need of the main window.
class THandoverHost {
public:
    virtual ~THandoverHost() = default;
    // The user name and the password typed in the login window (8-bit).
    virtual std::string LoginUserName() const = 0;
    virtual std::string LoginPassword() const = 0;
    // A started cataloguer works: the window is disabled and shows its notice
    // a second later; after the return it is enabled and brought back.
    virtual void BeginWaiting() = 0;
    virtual void EndWaiting() = 0;
    // The link-records command, which takes the hand-over MFN list.
    virtual void RunLinkRecords() = 0;
    // After the return: the marked counts in the status bars and the link
    // pane refilled for the left pane's selection.
    virtual void RefreshAfterReturn() = 0;
};

// Writes the keys of the cataloguer's parameter ini into the (loaded) ini, in
// the order the cataloguer reads them; starting names the query text's key
// "QUERYTEXT" as the started program expects it.
void WriteCataloguerKeys(TIniFile &ini, const TBooksState &state, const TChosenRecords &chosen,
                         const std::string &userName, const std::string &password,
                         qint64 returnHandle, bool starting);

// Whether records of the type are to be linked: the type is one of the codes
// of the link menu (lines 0, 2, 4 ...); withExplanation also asks for the line
// after the code.
bool IsLinkRecordType(const TStringList &linkMenu, const std::string &type, bool withExplanation);

class TCataloguerHandover : public QObject {
    Q_OBJECT
public:
    TCataloguerHandover(TBooksState &state, THandoverHost &host, QObject *parent = nullptr);
    ~TCataloguerHandover() override;

    // The hand-over of the chosen records of the active pane (nothing while a
    // request runs).
    void Run(const TChosenRecords &chosen);
    // A message on the main window's socket; the return is message 2024 with
    // parameter 0 after a hand-over, everything else is ignored.
    void KvornMessage(const TWindowMessage &message);

    // The main window's handle as the parameter ini gives it, and its socket.
    static qint64 ReturnHandle();
    QString WindowSocket() const;
    // The parameter ini of the last hand-over.
    QString IniPath() const { return iniPath_; }

private:
    bool listen();
    void readHandedRecords(const TChosenRecords &chosen);
    bool newRecordsToLink();
    // While a started cataloguer works: once its process has gone, the window
    // is enabled again (a return that still comes is taken as usual).
    void watchProgram();

    TBooksState &state_;
    THandoverHost &host_;
    std::unique_ptr<TMessageWindow> window_;
    QString iniPath_;
    QTimer *programWatch_ = nullptr;
    qint64 programPid_ = 0;
    int programGoneTicks_ = 0;
};
