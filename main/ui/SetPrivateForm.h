// The personal settings window: the settings the worksheet [MAIN]
// SetPrivateWSS describes on its first page, the nine private values on its
// second; Apply writes them into the workstation ini and sends the changed
// lines to the server with "8" at once.
#pragma once

#include "main/PrivateSettings.h"

#include <QDialog>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TBooksState;
class TCellEditorFollow;
class TMyAdvStringGrid;

class TSetPrivateForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetPrivateForm(TBooksState &state, QWidget *parent = nullptr);
    ~TSetPrivateForm() override;

    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    TMyAdvStringGrid *WSSStringGrid;
    QLineEdit *WSSVarEdit;
    QToolButton *WSSVarBitBtn;
    QGroupBox *WSSVarPanel;
    QFrame *HelpPanel;
    QLabel *HelpLabel;
    TMyAdvStringGrid *SetUnnamedStringGrid;
    QPushButton *ApplyBitBtn, *CancelBitBtn;

    // After the login: the worksheet is read again at the next showing, the
    // second page is filled from the workstation ini.
    void RefillPrivateValues();
    void FormShow();
    void ApplyBitBtnClick();
    void WSSStringGridSelectCell(int row);
    void WSSVarEditChange(const QString &text);
    // The row's value picker (F2, a double-click in the edit): the menu, the
    // dictionary, the rubricator, the memo or the tree menu of the entry forms.
    void WSSVarBitBtnClick();
    // Whether a row of this input mode has a picker to offer.
    static bool HasTool(const TPrivateSettingRow &row);
    // Keys of the cell editor; true when taken.
    bool WSSVarEditKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeEditor();
    void fillRadioChoice(const TPrivateSettingRow &row, const QString &value);
    const TPrivateSettingRow *rowOf(int gridRow) const;
    // Leaving a row: the built-in check its format control names ("!" + name)
    // runs on its value; false keeps the user on the row.
    bool rowMayBeLeft(int gridRow) const;

    TBooksState &state_;
    TStringList worksheetLines_;
    std::vector<TPrivateSettingRow> rows_;
    QButtonGroup *radio_;
    TCellEditorFollow *follow_;
    int editedRow_ = -1;
    bool returningToRow_ = false;
};

// The program's personal settings window, once it is made.
extern TSetPrivateForm *SetPrivateForm;

// The nine private values as every editor takes and keeps them (the record
// editors, the subfield editors, the table inputs, the report parameter
// grid): private value n (1 to 9) is cell (2, n) of the personal settings
// window's grid, which that window's Apply sends back, so that what an editor
// stores there is what Apply keeps; while no window is made it is [PRIVATE]
// PRPARVALUEn of the workstation ini, from which the window fills that cell.
QString PrivateValueOfSettings(int n);
// Ctrl+n: the value into that cell, into [PRIVATE] PRPARVALUEn and into the
// settings sent back at exit (StorePrivateValue).
void StorePrivateValueOfSettings(TBooksState &state, int n, const QString &value);
// Ctrl+0, Alt+0: the pick list of the nine values; true with the value chosen
// after OK.
bool ChoosePrivateValueOfSettings(QString &value);
