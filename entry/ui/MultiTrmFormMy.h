// The dictionary multi-choice picker: any number of terms of a database's
// dictionary ticked for a field, each standing for itself or for the value a
// server format makes of it, joined by the field's result format; and the list
// of the chosen values, from which some can be removed. The caller empties
// both lists, sets the caption, InputParam and ResultFormat, shows the picker
// modally and after OK reads line 0 of SelectedValues (all its lines without
// a format), in UTF-8.
#pragma once

#include "common/StringList.h"
#include "controls/EscapeClosesNothing.h"
#include "entry/ui/TermPager.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QToolButton;
class QWidget;
class TMyAdvStringGrid;

class TMultiTRMSelectFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TMultiTRMSelectFormMy(QWidget *parent = nullptr);
    QListWidget *TRMSelectListBox;
    QPushButton *OKBitBtn, *DeleteBitBtn;
    // Called with the indices of the values the user removes.
    std::function<void(const std::vector<int> &)> OnDelete;
    void Fill(const TStringList &values);
};

class TMultiTrmFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TMultiTrmFormMy(QWidget *parent = nullptr);

    // Set by the caller: database "," prefix "," format (8-bit).
    std::string InputParam;
    std::string ResultFormat;
    // The ticked terms as the grid shows them and their values, both UTF-8,
    // in ticking order, each value with the index of its term as object; the
    // caller empties both.
    TStringList ChosenTerms;
    TStringList SelectedValues;

    // Set by the program.
    std::function<std::string()> CurrentDatabase;
    std::function<bool(const std::string &)> KnownDatabase;
    TTermPagerFactory MakeTermPager;
    std::function<bool()> DictionFast;
    std::function<int()> DictionPortion;

    QWidget *Panel1;
    TMyAdvStringGrid *TRMStringGrid;
    QWidget *PanelTRMScrollBar;
    QScrollBar *TRMScrollBar;
    QToolButton *TRMPrevButton, *TRMNextButton;
    QWidget *CntPanel;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *OKBitBtn, *CancelBitBtn, *SelectedBitBtn;
    TMultiTRMSelectFormMy *SelectForm;

    // The database of this show (after it is shown).
    const std::string &Database() const { return database_; }

    // Ticks or unticks a data row (from 1).
    void ToggleRow(int row);
    void OKBitBtnClick();
    void SelectedBitBtnClick();
    void KeyEditChange(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormAfterShow();
    void layoutList();
    void refreshTicks();
    void scroll(int code, int position = 0);
    void moved();
    void updateSelectedCaption();
    void deleteValues(const std::vector<int> &indices);
    std::string termValue(const std::string &term);

    std::string database_, prefix_, format_;
    std::unique_ptr<TTermPager> pager_;
    bool shown_ = false;
};

extern TMultiTrmFormMy *MultiTrmFormMy;
