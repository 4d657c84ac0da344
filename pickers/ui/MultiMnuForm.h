// The menu multi-choice picker of the record-entry library: a menu file (input
// mode 1) or a format-made menu (mode 15) shown as rows of tick, code and text;
// the ticked codes are returned in ticking order, each its own value or
// joined by the line's result format. Its companion lists the ticked codes
// and unticks several at once.
#pragma once

#include "common/StringList.h"
#include "pickers/PickerLists.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TMyAdvStringGrid;
class TMultiMnuForm;

class TMultiMNUSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiMNUSelectForm(TMultiMnuForm *picker);
    QListWidget *MNUSelectListBox;
    QPushButton *OKBitBtn, *DeleteBitBtn;

    void FormShow();
    void DeleteBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMultiMnuForm *picker_;
};

class TMultiMnuForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiMnuForm(QWidget *parent = nullptr);

    // Set by the caller before each showing.
    int InputMode = 1;
    std::string InputParam;
    std::string ResultFormat;
    TStringList SelectedValues; // 8-bit codes in ticking order; after OK the result

    TMyAdvStringGrid *MNUStringGrid;
    QWidget *CntPanel;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *OKBitBtn, *SelectedBitBtn, *CancelBitBtn;
    TMultiMNUSelectForm *SelectForm;

    int KeyColumn() const { return keyColumn_; }
    // Toggles the tick of a data row (from 1), as a click in its tick cell.
    void ToggleRow(int row);
    void OKBitBtnClick();
    void SelectedBitBtnClick();
    void KeyEditChange();
    void UpdateSelectedCaption();
    // Makes the data column (1 or 2) the key column and sorts the rows by it.
    void SortByColumn(int column);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormActivate();
    void fillColumnWidths();
    void markKeyColumn();

    TStringList menuLines_;
    int keyColumn_ = 0;
};

// The one instance, made by RegisterValuePickers.
extern TMultiMnuForm *MultiMnuForm;
