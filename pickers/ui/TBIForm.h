// The record-entry library's table input TTBIForm: every occurrence of one
// repeatable field as a row of a table whose columns are the subfield lines
// of a subfield worksheet. Cells are edited through one text editor (with the
// column's tool button), an edit mask or a radio choice placed into the
// current cell; rows can be inserted, deleted and sorted by a title click,
// with an undo of whole-table snapshots. OK writes row r as occurrence r of
// the field into the library's working record (the table logic is
// TTableInput).
#pragma once

#include "entry/EditMask.h"
#include "entry/ui/MyRadioGroup.h"
#include "worksheet/TableInput.h"
#include "worksheet/ui/AdvEntryForm.h"
#include "worksheet/ui/WSForm.h"

#include <QDialog>
#include <QRect>
#include <string>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TCellEditorFollow;
class TMyAdvStringGrid;
class TRadioCellDelegate;

class TTBIForm : public QDialog, public TAdvInlineHost, public TEntryMenuClient {
public:
    explicit TTBIForm(QWidget *parent = nullptr);
    ~TTBIForm() override;

    // Set by the caller.
    std::string InputParam; // the subfield worksheet
    std::string Database;
    TStringList *Record = nullptr;
    int FieldTag = 0;
    int DefaultHelpContext = 5301;
    // The record editor's value edit as the table opened (UTF-8): a column's
    // mode-17 format gets it as field 1001, as the record editor's own does.
    std::string RecordEditorText;

    TMyAdvStringGrid *TBIStringGrid;
    QWidget *PanelTBIVarEdit;
    QLineEdit *TBIVarEdit;
    QToolButton *TBIVarBitBtn;
    QLineEdit *TBIVarMask;
    QWidget *PanelTBIVarMRG;
    QWidget *Panel;
    QPushButton *OKBitBtn, *DelRowBitRtn, *DelAllBitBtn, *CancelBitBtn;
    QToolButton *UndoSpeedButton;
    // The inline prompt: the value-choice window's menu or dictionary page
    // lent to a panel beside the current cell.
    QWidget *TBINewAdvPanel;
    QTimer *NewAdvTimer;      // opens the prompt after a typed character
    QTimer *AutoServiceTimer; // opens it in an empty cell ([Main] AutoService)

    // Reads the subfield worksheet; false (after message 313) when it is empty.
    bool LoadSubWorksheet();
    bool ValidateCurrentCell();
    void OKBitBtnClick();
    void TBIVarBitBtnClick();
    void MultiRowInput();
    void InsertRowAfter(int column, int row);
    void DelRowBitRtnClick();
    void DelAllBitBtnClick();
    void UndoSpeedButtonClick();
    void SortByColumn(int column);
    bool TBIVarEditKeyDown(int key, Qt::KeyboardModifiers modifiers);

    void OpenAdvPanel();
    void CloseAdvPanel() override;
    void ApplyAdvPanelValue();
    void AcceptAdvValue() override { ApplyAdvPanelValue(); }

    // The record editor's context menu lends its insert command.
    bool MenuActive() const override;
    int MenuSituation() const override;
    QLineEdit *MenuEditControl() const override;
    bool MenuLineProtected() const override;
    bool MenuPictureLine() const override;
    bool MenuToolShown() const override;
    void MenuKeyDown(QKeyEvent *event) override;

    const TTableInput &Table() const { return table_; }
    bool TableModified() const { return modified_; }
    // Moves to a cell (column and row from 1) after the check of the cell left.
    bool EnterCell(int column, int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void fillTable();
    void showTable();
    void placeEditor();
    void fitEditorToCell(const QRect &rect);
    void hideEditors();
    // The focus back to the current cell's editor (after a refused move).
    void focusEditor();
    void ApplyFontSize();
    void snapshotOnce();
    void cellEdited(const QString &text);
    void setModified();
    std::vector<std::string> columnDefaults() const;
    bool cellProtected(int column) const;
    int mode(int column) const;
    QString titleOf(int column) const;
    void setEditorText(const QString &text);
    bool promptCell(int column) const;
    void cellEntered();
    void reenterCell();
    void watchPromptFocus();
    void openEditorMenu();
    void runUserMode(const std::string &parameter, int row, const char *request);
    void spreadOverCurrentRow(const std::string &valueUtf8);
    void valuesAsNewRows(const std::vector<std::string> &values, bool spread);

    TTableInput table_;
    bool loaded_ = false;
    bool modified_ = false;
    bool snapshotTaken_ = false;
    bool placing_ = false;
    QString cellTextOnEntry_;
    TMyRadioGroup radio_;
    // Radio-choice cells show their items' captions.
    TRadioCellDelegate *radioCells_;
    TEditMask mask_{QString()};
    int ownFontSize_ = 8; // the size the table shows when the library's is 8 points
    TCellEditorFollow *follow_ = nullptr;
    QRect fittedCell_; // where the cell's editor was last fitted (viewport coordinates)
    QMetaObject::Connection focusWatch_;
};

// The library's one table input, made on first use.
extern TTBIForm *TBIForm;

// Registers the table input and the subfield editor in the picker table.
void RegisterSubfieldPickers();
