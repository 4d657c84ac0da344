// The server file list: browsing one folder of the server (the path code's
// folder and the folders below it), files filtered by masks, sorted by name
// or by extension, shown in one to three columns; one or several files are
// picked. With [MAIN] PUTFILEABLE on, a folder can be made and a local file
// uploaded into the current folder. Input mode 16 opens it through the
// pickers' table (TPickerKind::FileList).
#pragma once

#include "common/StringList.h"

#include <QDialog>

#include <string>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStatusBar;

class TFileListForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileListForm(QWidget *parent = nullptr);

    // Set by the caller before showing; SubFolder is read after OK: empty for
    // the path code's folder, else "\" and the folder names joined by "\".
    int PathCode = 0;
    std::string DatabaseName;
    std::string SubFolder;
    TStringList FileMasks;

    QListWidget *FileListBox;
    QStatusBar *StatusBar;
    QLabel *StatusPanels[2];
    QPushButton *OKBitBtn, *CancelBitBtn;
    QMenu *PopupMenu;
    QAction *SortNameMenuItem, *SortExtMenuItem, *Column1MenuItem, *Column2MenuItem,
        *Column3MenuItem, *RefreshMenuItem, *FolderMenuItem, *FileMenuItem;

    // Reads the current folder from the server into the list.
    void LoadFolder();
    void SortByName();
    void SortByExtension();
    // The chosen names after OK: every selected item when several are
    // selected, else the current one.
    TStringList ChosenItems() const;

    void OKBitBtnClick();
    void FolderMenuItemClick();
    void FileMenuItemClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sortItems(bool byExtension);
    void setColumns(int columns);
    void addItem(const QString &text);
    static QString itemText(const QListWidgetItem *item);

    bool loadOnActivate_ = false;
    int columns_ = 1;
    // The order the list is in: the sort item checked before a choice.
    bool byExtension_ = false;
};

extern TFileListForm *FileListForm;

// Registers the list as the pickers' server file list; the call's Masks,
// PathCode, Database and AllowMultiple configure it, SelectedValues and
// ChosenSubFolder are its answer.
void RegisterServerFileList();
