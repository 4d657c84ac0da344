// The record-entry library's value-choice window: one value for a worksheet
// line from a menu file or a menu made by a format (page 0), a dictionary
// (1), a rubricator (2), a free text of several lines (3, the memo) or a tree
// menu (4). The caller sets the fields, shows it modally and reads
// CurrentValue (the memo's text on page 3) after OK.
//
// An editor can instead lend the current page's controls to a panel of its
// own, the inline prompt: while InlineDocked is set the page's accept and Esc
// go to that editor (TAdvInlineHost) and the window stays hidden.
#pragma once

#include "common/StringList.h"
#include "main/DictionView.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TMyAdvStringGrid;
struct TPickerCall;

// The editor whose inline prompt holds the page.
class TAdvInlineHost {
public:
    virtual ~TAdvInlineHost() = default;
    virtual void AcceptAdvValue() = 0;
    virtual void CloseAdvPanel() = 0;
};

class TAdvEntryForm : public QDialog {
public:
    explicit TAdvEntryForm(QWidget *parent = nullptr);
    ~TAdvEntryForm() override;

    // Set by the caller.
    int InputMode = 1;
    std::string InputParam;   // 8-bit
    std::string CurrentValue; // UTF-8, in and out
    std::string ResultFormat; // memo page
    bool AllowMultiple = false;
    // Inline use (set and cleared by the editor that lends the page).
    bool InlineDocked = false;
    bool InlineClosed = false;
    TAdvInlineHost *InlineHost = nullptr;

    QStackedWidget *ModeNotebook;
    QWidget *MNU, *TRM, *RUB, *Memo, *Tree;
    TMyAdvStringGrid *MNUStringGrid;
    TMyAdvStringGrid *TRMStringGrid;
    QWidget *PanelTRMScrollBar;
    QToolButton *TRMPrevButton, *TRMNextButton;
    QPlainTextEdit *AdvMemo;
    QTreeWidget *AdvTreeView;
    QWidget *CntPanel;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *OKBitBtn, *CancelBitBtn;
    QTimer *KeyEditTimer;

    // The rubricator page.
    QStackedWidget *RubNotebook;
    QListWidget *RubListBox;
    QLabel *RubLabel;
    QLineEdit *RubEdit;
    TMyAdvStringGrid *RubGrid;
    QWidget *RubNavigatBox;
    QToolButton *RubUpDownBitBtn, *RubLookBitBtn, *RubFragBitBtn, *RubOutBitBtn;
    std::string RubricatorDatabase, RubricatorPrefix;

    // The page of a mode (-1 for a mode without one).
    static int PageOfMode(int mode);
    // Prepares the page that is current (also called for a page current already).
    void ModeNotebookPageChanged();
    // Selects the page of InputMode and prepares it; false for a mode without a page.
    bool SelectModePage();
    // The controls of the current page, in order, as they are lent.
    std::vector<QWidget *> PageControls() const;
    // Moves the current page's controls onto the panel's layout, or back.
    void LendPage(QVBoxLayout *panel);
    void TakePageBack();
    // Empties the data rows of the menu or term grid, whichever page is current.
    void ClearListRows();

    void OKBitBtnClick();
    void KeyEditChange();
    void KeyEditTimerTimer();

    // Rubricator page.
    void ExpandRubric(int index);
    void CollapseRubric(int index);
    void ShowRubricTable(int kind, const std::string &code, const std::string &name,
                         const TStringList &hits = TStringList());
    void RubListBoxDblClick(bool fromList);
    void RubLookBitBtnClick();
    void RubFragBitBtnClick();
    void RubOutBitBtnClick();
    // The fragment search with the key terms given (the dialog's text).
    void RubFragmentSearch(const QString &keyTerms);

    // The memo's lines joined by ResultFormat, as OK stores an edited memo.
    static std::string JoinMemo(const QString &text, const std::string &resultFormat);

    // Opens the window for a picker call (the opener the program registers).
    static int Open(TPickerCall &call, QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildRubricatorPage();
    void FormActivate();
    void prepareMenuPage();
    void fillMenuGrid();
    void fitMenuColumns();
    void menuHeaderClicked(int column);
    void prepareDictionPage();
    // Gives the term grid the rows that fit its height; false when the
    // height is the one the rows were last fitted to.
    bool fitTermRows();
    // The paging buttons follow the term page; a read error is said.
    void dictionPageShown();
    void prepareMemoPage();
    void prepareTreePage();
    void treeKeySearch(const QString &text);
    void prepareRubricatorPage();
    void rubJumpByCode(const QString &text);
    void rubCounts(int first, int count);
    void acceptOrClose();
    bool listKey(QObject *watched, int key);

    QVBoxLayout *pageLayout(int page) const;

    TStringList menuLines_;
    int keyColumn_ = 0;
    std::vector<int> menuOrder_;
    std::string dictionDatabase_, dictionFormat_;
    std::unique_ptr<TGridAccess> termAccess_;
    TDictionContext diction_;
    int termHeight_ = -1;
    bool resizeBound_ = false;
    // The memo's text as its page opened it, and the stored value it was
    // opened from.
    QString memoShown_, memoStored_;
    std::string treeSeparator_;
    int lentPage_ = -1;
    std::vector<QWidget *> lent_;
};

// The rubricator picker's key-terms dialog, which the fragment search shows
// (true with the key terms in keyTerms after OK; the dialog keeps its own text
// from one showing to the next); without one the page has no fragment search.
void SetRubricatorFragmentDialog(std::function<bool(QWidget *owner, QString &keyTerms)> dialog);

// The library's one window, made on first use.
TAdvEntryForm *AdvEntryForm();
// Destroys the window when it was made.
void DestroyAdvEntryForm();
// True once the window has been made (and not destroyed).
bool AdvEntryFormMade();
// True while a page of the window is lent to an inline prompt (of the host);
// neither makes the window.
bool AdvPromptDocked();
bool AdvPromptDockedIn(const TAdvInlineHost *host);
