// The value-choice window of the workstation's entry forms: one value for a
// worksheet row, picked from a menu file (input mode 1), from a database's
// dictionary (mode 2), from a tree menu (mode 6), typed as a longer text
// (mode 4), or left as it is (mode 3, the rubricator page, which offers
// nothing). One instance, made at start-up and
// reused: the caller sets the fields, shows it modally and reads Value (or the
// memo's text) after OK.
#pragma once

#include "common/StringList.h"
#include "entry/ValueChoice.h"
#include "entry/ui/TermPager.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;
class QToolButton;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMyAdvStringGrid;

class TAdvEntryFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TAdvEntryFormMy(QWidget *parent = nullptr);

    // Set by the caller.
    int InputMode = 1;
    std::string ModeParameter;
    TStringList MenuItems; // code, text, code, text ... (8-bit)
    std::string Value;     // UTF-8, in and out
    // The database whose folder holds menus and tree menus when the parameter
    // names no other (the current pane's); the program sets it.
    std::function<std::string()> CurrentDatabase;
    // The dictionary page's paged view, [Main] DictionFast (step buttons
    // instead of the scroll bar) and [Main] DictionPortion; the program sets them.
    TTermPagerFactory MakeTermPager;
    std::function<bool()> DictionFast;
    std::function<int()> DictionPortion;

    QStackedWidget *ModeNotebook;
    QWidget *MNU, *TRM, *RUB, *Memo, *Tree;
    TMyAdvStringGrid *MNUStringGrid;
    TMyAdvStringGrid *TRMStringGrid;
    QWidget *PanelTRMScrollBar;
    QScrollBar *TRMScrollBar;
    QToolButton *TRMPrevButton, *TRMNextButton;
    QPlainTextEdit *AdvMemo;
    QTreeWidget *AdvTreeView;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *OKBitBtn, *CancelBitBtn;

    void OKBitBtnClick();
    void KeyEditChange(const QString &text);

    // The database the dictionary page last used (the tree page's folder).
    const std::string &DictionDatabase() const { return dictionDatabase_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormAfterShow();
    void setUpMenuPage();
    void fillMenuGrid();
    void setUpTreePage();
    void treeKeySearch(const QString &text);
    void menuHeaderClicked(int column);
    void setUpDictionPage();
    void fitDictionRows();
    void fitTermColumn();
    void dictionMoved();
    // The scroll bar's moves, and the keys' and step buttons' moves.
    void dictionScroll(int code, int position = 0);
    void dictionMove(int code);
    bool dictionOk();

    std::vector<TMenuRow> menuRows_;
    int searchColumn_ = 0;
    TMenuOrder menuOrder_ = TMenuOrder::Bytes;
    std::string treeSeparator_;
    std::string dictionDatabase_;
    TDictionParameter dictionParameter_;
    std::unique_ptr<TTermPager> pager_;
    bool puttingKey_ = false; // the tree page is putting Value into KeyEdit
};

extern TAdvEntryFormMy *AdvEntryFormMy;
