// The filter mask dialog: one editable row of values under the column titles of
// a record table. Each caller shows one of the grids (search table StrgMask,
// transfer table StrgMask2, link table and the marked-records window
// StrgMaskLink; StrgBooks stays hidden), fills its titles and menu names, shows
// the dialog modally and reads row 1 after OK. Row 1 of StrgMask and StrgMask2
// keeps the values between uses until BitBtnClear empties it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QToolButton;
class QPushButton;
class QWidget;
class TMyAdvStringGrid;
class TStringList;

// The menu button of a column with a menu and F4 (the menu of menus) use the
// program's value pickers; without them the button stays hidden.
class TMaskForm : public QDialog {
    Q_OBJECT
public:
    // Typed values longer than this are not taken: a value goes into formats
    // and queries whose lines the server reads whole.
    static constexpr int kMaxValueLength = 200;

    explicit TMaskForm(QWidget *parent = nullptr);
    ~TMaskForm() override;

    QWidget *PanelCleint, *PanelBottom;
    TMyAdvStringGrid *StrgMask, *StrgMask2, *StrgMaskLink, *StrgBooks;
    QLineEdit *VarEdit;
    QToolButton *VarBitBtn1;
    QPushButton *BitBtnSet, *BitBtnClear, *BitBtnCancel;

    // The marked-records window's mask worksheet: column c is protected when
    // its line 10 * c + 4 exists with object 1. Not owned; may be null.
    const TStringList *MaskWorksheet = nullptr;

    // Makes `grid` the only visible grid and gives it a column per title, with
    // the menu names of the columns (empty: no menu) in the hidden row 2.
    void PrepareGrid(TMyAdvStringGrid *grid, const QStringList &titles,
                     const QStringList &menus = {});
    // The visible grid (StrgBooks when none of the others is).
    TMyAdvStringGrid *CurrentGrid() const;
    // Row 1 of a grid, 8-bit, one value per column.
    std::vector<std::string> Values(const TMyAdvStringGrid *grid) const;
    void SetValues(TMyAdvStringGrid *grid, const std::vector<std::string> &values);
    bool IsProtectedColumn(int column) const;

    void FormShow();
    void LayoutColumns();
    void PlaceEditor();
    void VarEditChange(const QString &text);
    void VarBitBtn1Click();
    void BitBtnSetClick();
    void BitBtnClearClick();
    void BitBtnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    TMyAdvStringGrid *makeGrid(const char *name);
    // F6: the selection, or the whole text, retyped in the other keyboard layout,
    // then the system switched to its next layout.
    void switchEditorLayout();
    void insertFromUpMenu();

    bool placing_ = false;
};

extern TMaskForm *MaskForm;
