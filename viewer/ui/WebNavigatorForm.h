// The navigator window: an embedded browser that shows the server's pages and
// carries out their "KVORN:" links and forms, with its own stack of the pages
// it has shown (their HTML, scroll position and context), the history of
// visited pages, and picker mode, in which OK hands back the values of the
// ticked check boxes.
//
// Callers set the fields and show the window modally: for browsing
// NavigatorMode 2, StartUrl (and optionally LastUrl, CurrentDb, DefaultDb);
// as a picker NavigatorMode 0, StartUrl, ResultFormat, AllowMultiple and the
// caption, then read SelectedValues after OK.
#pragma once

#include "viewer/NavigatorEngine.h"

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class TNavigatorDocuments;
class TNavigatorFiles;
class TNavigatorPage;

class TWebNavigatorForm : public QDialog, public TNavigatorHost {
    Q_OBJECT
public:
    explicit TWebNavigatorForm(QWidget *parent = nullptr);
    ~TWebNavigatorForm() override;

    // Fields set by callers (8-bit texts).
    int NavigatorMode = 2; // 0 value picker, 2 browsing
    std::string StartUrl;
    std::string LastUrl;
    std::string ResultFormat;
    std::string &CurrentDb;
    std::string &DefaultDb;
    bool &AllowMultiple;
    TStringList &SelectedValues;

    TNavigatorEngine &Engine() { return engine_; }

    // Parts (named as in the window's description).
    QToolBar *ToolBar1;
    QToolButton *BackToolButton;
    QToolButton *ForwardToolButton;
    QToolButton *StopToolButton;
    QToolButton *RefreshToolButton;
    QToolButton *HomeToolButton;
    QToolButton *HistoryToolButton;
    QSplitter *Splitter1;
    QWidget *HistoryPanel;
    QListWidget *HistoryListBox;
    QToolButton *DeleteHistoryButton;
    QToolButton *DeleteAllHistoryButton;
    QToolButton *SortHistoryButton;
    QToolButton *CloseHistoryButton;
    QWebEngineView *WebBrowser1;
    // The status bar: the icon of the kind of address and the browser's status text.
    QLabel *StatusBarIcon;
    QLabel *StatusBar1;
    QPushButton *OKBitBtn;
    QPushButton *CancelBitBtn;

    // Navigates to an address, with a POST body when one is given.
    void NavigateWithPost(const std::string &address, const std::string &post = {});
    void GoToNavigatorStackEntry(int n);
    void RefreshHistoryList(bool resort);

    // TNavigatorHost
    void SynchronizeCheckBoxes() override;
    void RunOkAction(std::function<void()> done) override;
    void HistoryAction(int action) override;

    // State for the tests and the caller.
    struct TStackEntry {
        std::string address;
        int reload = 0;
        std::string post;
        QString html;
        int scroll = 0;
        std::string context;
    };
    struct THistoryEntry {
        std::string address;
        int sequence = 0;
        std::string post;
        QString title;
        int visits = 0;
        std::string context;
    };
    const std::vector<TStackEntry> &Stack() const { return stack_; }
    int StackPosition() const { return position_; }
    const std::vector<THistoryEntry> &History() const { return history_; }
    // Pages shown since the window was made (each rendered or re-shown document).
    int PagesShown() const { return pagesShown_; }
    // Own documents that have finished loading (their check boxes then follow the selection).
    int PagesLoaded() const { return pagesLoaded_; }
    bool Busy() const { return busy_; }

    void BackToolButtonClick();
    void ForwardToolButtonClick();
    void HomeToolButtonClick();
    void RefreshToolButtonClick();
    void StopToolButtonClick();
    void HistoryToolButtonClick();
    void OKBitBtnClick();
    void ToolBar1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool routeNavigation(const QUrl &url, bool mainFrame);
    // A link or form the user clicked.
    void userNavigation(const QString &address, const QString &body, bool toFrame);
    // byUser: the address comes from the user (a click, a button, the caller)
    // and not from the page on its own.
    void runAddress(const std::string &address, const std::string &post, bool byUser = true);
    void handleOutcome(const TNavigatorOutcome &outcome);
    void RenderNavigatorPage(const QString &page);
    void WriteBrowserDocument(const QString &html);
    void openLocalFile(const QString &path);
    void HarvestNavigatorPage(std::function<void()> then);
    // `loading`: a document of the command is on its way; otherwise the page
    // shown stays and is scrolled at once.
    void PushNavigatorPage(const QString &title, bool loading = true);
    void postProcessDocument();
    void loadFinished(bool ok);
    // The hourglass over the browser while a page or file it was sent to
    // loads. It is the view's own cursor, so a load that never ends leaves no
    // other window waiting.
    void showLoading(bool loading);
    bool showsOwnPage() const;
    std::string currentContext() const;
    void takeContext(const std::string &context);
    void updateButtons();
    // The status text, with the icon of a "KVORN:" address when the text (or,
    // without one, the current address) is one.
    void showStatus(const QString &text);
    void selectCurrentInHistory();
    void clearStackAndHistory();
    void scrollPageTo(int offset);
    void HistoryListBoxClick();
    void DeleteHistoryButtonClick();
    void DeleteAllHistoryButtonClick();

    TNavigatorEngine engine_;
    QWebEngineProfile *profile_;
    TNavigatorDocuments *documents_;
    TNavigatorFiles *files_;
    TNavigatorPage *page_;
    QActionGroup *sortGroup_;
    QUrl ownLoad_;           // the navigator's own next load
    std::string post_;       // the current POST text
    bool noStack_ = false;   // the next page is not stacked
    bool reshowing_ = false; // the next command re-shows the entry at the position
    bool postAlways_ = false;
    bool foreignFrame_ = false; // a frame of the shown page holds a page from elsewhere
    int pendingScroll_ = 0;     // restored when the document has loaded
    int pagesShown_ = 0;
    int pagesLoaded_ = 0;
    bool busy_ = false;
    bool commandByUser_ = true; // the running command came from the user
    std::vector<TStackEntry> stack_;
    int position_ = -1;
    std::vector<THistoryEntry> history_;
};

// The document as the navigator serves it: its addresses resolve against
// "about:blank", as in a page written into a blank browser, so that a
// "KVORN:" address that the page itself opens reaches the routing as written
// and an in-page link is "about:blank#".
QString WithBlankBase(const QString &html);

// The one navigator window of the program (made by CreateWebNavigatorForm).
extern TWebNavigatorForm *WebNavigatorForm;
TWebNavigatorForm *CreateWebNavigatorForm(QWidget *parent);
// Before each record edit: the navigator's current (and default) database
// becomes the edited record's, and the start address it last opened is
// forgotten, so that its next showing starts afresh on that database. A
// navigator not made yet starts with that database when it is made.
void StartNavigatorAfreshOn(const std::string &database);
