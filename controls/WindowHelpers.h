// Small routines of the main window's unit that other windows share: the wait
// cursor of a scope, the busy test before a request, pasting into a cell
// editor, modal showing with the calling form remembered, the deferred reset
// of an embedded browser, the layouts of the link pane's panels, the
// widths that let views and windows show their texts whole, and the wheel
// over the scroll bar of a paged view.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractItemView;
class QDialog;
class QLineEdit;
class QScrollBar;
class QTableWidget;
class QTextEdit;
class QTimer;
class QTreeView;
class QWidget;

// The hourglass while a scope runs; restored however the scope is left.
class TScopedWaitCursor {
public:
    TScopedWaitCursor();
    ~TScopedWaitCursor();
    TScopedWaitCursor(const TScopedWaitCursor &) = delete;
    TScopedWaitCursor &operator=(const TScopedWaitCursor &) = delete;
};

// True while a server request runs (the request window's result is 7).
bool IsRequestInProgressMy();

// Ctrl+V in a cell editor: clipboard text is inserted at the caret (as a
// one-line edit takes it: up to its first line break); a picture is saved as
// the work folder + "@KVORN_12_.BMP" and its file bytes, %-encoded, become the
// editor's whole text.
void PasteClipboardToRichEdit(QTextEdit *edit);
// The same for the one-line text editors of the worksheet dialogs: text (its
// first line) goes in at the caret, over the selection; a picture becomes the
// whole text.
void PasteClipboardToLineEdit(QLineEdit *edit);
// A key the desktop binds to pasting: Ctrl+V and Shift+Insert everywhere,
// and under X11 also Ctrl+Shift+Insert and F18 (the Paste key). An editor
// that pastes the clipboard's first line takes each of these along with the
// keys it lists itself, else the line edit pastes the clipboard whole, line
// breaks and all.
bool IsPasteKey(int key, Qt::KeyboardModifiers modifiers);
// Shows the edit's own context menu at `at` (global), its Paste item running
// `paste` instead of the edit's paste, so that the menu pastes the way the
// dialog's paste key does (the clipboard's first line). Without `paste` the
// menu has no Paste item: an editor whose paste keys do nothing.
void PopupLineEditMenu(QLineEdit *edit, const QPoint &at, std::function<void()> paste);
// A text as a one-line value takes it: up to its first line break, CR or LF.
QString FirstTextLine(const QString &text);
// Text dropped on a one-line editor goes in as its first line only, as the
// paste helpers take the clipboard: a value written into a record holds no
// line break.
void DropsKeepFirstLine(QLineEdit *edit);
// A one-line editor whose value goes into a record takes text as its first
// line by every road: the paste keys (Ctrl+V, Shift+Insert), its own menu's
// Paste, a drop and the selection's middle click. A window that handles one of
// these roads itself installs its own filter after this one, which sees the
// event first; a custom context menu is left to its window.
void TakesFirstLineOnly(QLineEdit *edit);
// The name of the picture file used above.
QString PastedPictureFileName();

// A cell editor holds a field's whole value: a line edit's default limit of
// 32,767 characters would cut a longer value as soon as it is shown, and the
// cut value would be written back after any change.
void LiftLineEditLimit(QLineEdit *edit);

// True when a key's text starts with a character typed into an edit: a
// printable one. Editing keys carry control characters as their text (Delete
// gives "\x7f" on X11, Backspace "\b", Tab, Enter and Esc theirs), and the
// cell editors leave those keys to the edit.
bool IsTypedCharacter(const QString &text);

// Writes the text of the view's open cell editor into its cell and closes
// the editor, as leaving the cell would: a command that reads the cells (a
// tool button, which takes no focus) sees what the user typed.
void CommitCellEditor(QAbstractItemView *view);

// The width a list or tree needs to show its longest line whole: the line,
// the frame and a vertical scroll bar.
int ViewContentWidth(const QAbstractItemView *view);
// A window's width grown to wanted, kept within the screen it stands on.
int WidthWithinScreen(const QWidget *window, int wanted);
// A tree of one column whose long texts are scrolled to, never cut.
void ScrollToLongTexts(QTreeView *tree);
// A grid's text column as wide as its widest text (titles included) plus the
// cell margins and 2 pixels, or as the rest of the viewport beside the other
// columns when that is more: a long text scrolls sideways instead of being
// cut, and a short one leaves no empty band at the right. Called again when
// the texts or the viewport's width change.
void FitTextColumnToRest(QTableWidget *grid, int column);

// The wheel over the scroll bar of a view that holds one page and moves by the
// bar's step actions: each notch is one line step of the bar (a notch away
// from the user one line back), so that the rows move with the thumb. The
// toolkit's own wheel would only move the thumb.
void WheelStepsLines(QScrollBar *bar);

// Shows a form modally and returns its result; CallingForm holds the form that
// asked while it is shown and after.
int ShowFormModal(QDialog *form, QWidget *callingForm);
extern QPointer<QWidget> CallingForm;

// The reset of an embedded browser after the navigation event that asked for
// it has ended: its timer (10 ms) fires once, warns when the browser is still
// busy, and shows "about:blank#" in it through the caller's page renderer.
class TDeferredBrowserReset : public QObject {
    Q_OBJECT
public:
    // What the reset needs of a browser.
    struct Browser {
        QPointer<QObject> control;                     // its name goes into the warning
        std::function<bool()> busy;                    // still loading
        std::function<void(const QString &)> showPage; // the viewer's page renderer
    };

    explicit TDeferredBrowserReset(QTimer *webBrowserTimer, QObject *parent = nullptr);

    // Remembers the browser (the timer's tag) and starts the timer.
    void Start(const Browser &browser);
    void WebBrowserTimerTimer();

private:
    QTimer *timer_;
    Browser browser_;
};

// Layouts of the link pane's panels on their resize.
// PanelForTotal runs from 1 pixel right of FindKeyLink to 1 pixel left of ToolBarLink.
void LayoutPanelLinkBottom(QWidget *panelForTotal, QWidget *findKeyLink, QWidget *toolBarLink);
// Status panels 3 and 4 share what panels 0, 1, 2 and 5 leave of the bar's width.
void LayoutStatusBarLink(QWidget *statusBar, const QList<QWidget *> &panels);
// Label1 at (2, 4); FindKeyLink at top 3, 5 pixels right of Label1.
void LayoutPanelLinkKey(QWidget *label1, QWidget *findKeyLink);
