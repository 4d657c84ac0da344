// The dictionary-term multi-choice picker of the record-entry library: the
// terms of a server dictionary from a prefix on, a page at a time, with a
// tick before each; the ticked terms (or a value the server formats from
// each) are returned in ticking order, each its own value or joined by the
// line's result format. Its companion lists the chosen values and removes
// several at once.
#pragma once

#include "common/StringList.h"
#include "main/DictionView.h"
#include "main/ui/GridAdapter.h"

#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class TMyAdvStringGrid;
class TMultiTrmForm;

class TMultiTRMSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiTRMSelectForm(TMultiTrmForm *picker);
    QListWidget *TRMSelectListBox;
    QPushButton *OKBitBtn, *DeleteBitBtn;

    void FormShow();
    void DeleteBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMultiTrmForm *picker_;
};

class TMultiTrmForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiTrmForm(QWidget *parent = nullptr);

    // Set by the caller before each showing; the caller empties both lists.
    std::string InputParam;
    std::string ResultFormat;
    // The values (UTF-8), each with the position of its term in ChosenTerms;
    // after OK the result.
    TStringList SelectedValues;
    // The ticked terms (UTF-8) in ticking order.
    TStringList ChosenTerms;

    TMyAdvStringGrid *TRMStringGrid;
    QWidget *PanelTRMScrollBar;
    QToolButton *TRMPrevButton, *TRMNextButton;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QTimer *KeyEditTimer;
    QPushButton *OKBitBtn, *SelectedBitBtn, *CancelBitBtn;
    TMultiTRMSelectForm *SelectForm;

    const std::string &TermDatabase() const { return database_; }
    const std::string &TermFormat() const { return format_; }
    TDictionContext &View() { return view_; }

    // Toggles the tick of a data row that holds a term.
    void ToggleRow(int row);
    void RefreshMarks();
    void UpdateSelectedCaption();
    void OKBitBtnClick();
    void SelectedBitBtnClick();
    void KeyEditTimerTimer();
    // Moves the page by a scroll code of the view and redraws the ticks.
    void Scroll(int code);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormActivate();
    void fitRows();
    bool isChosen(const std::string &term) const;
    std::string termOfRow(int row) const;
    // Makes the row that shows the term current; false when none does.
    bool selectTerm(const std::string &term);
    bool gridKey(QKeyEvent *key);
    // After every change of the page: the paging buttons are enabled only
    // while there is more to show in their direction.
    void updatePagingButtons();

    std::unique_ptr<TGridAdapter> gridAccess_;
    TDictionContext view_;
    std::string database_, format_;
    bool activated_ = false;
    bool completing_ = false; // the program is changing KeyEdit: no type-ahead, no typing limit
};

extern TMultiTrmForm *MultiTrmForm;
