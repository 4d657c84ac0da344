// The record editor window's formatted display: the record as the server
// formats it with the chosen display format, refreshed 300 ms after a change,
// shown as RTF in the rich edit or as HTML in the browser (page scripts off:
// the page carries record texts), its links, and the double click on a word
// that puts the caret on it in the worksheet.
#include "worksheet/ui/WSForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/TntRichEditLink.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RtfStream.h"
#include "server/Commands.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/PageRenderer.h"
#include "viewer/ui/DesktopOpen.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"
#include "worksheet/RecordDisplay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>

// The application-wide events the display needs while the editor is shown
// (double clicks and the context menu of the browser, double clicks in the
// rich edit) and the keys of the tool panel's two lists, which take no text
// and change their choice only by Enter while open.
class TDisplayHook : public QObject {
public:
    explicit TDisplayHook(TWSForm *form) : QObject(form), form_(form) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress &&
            (watched == form_->FormatComboBox || watched == form_->WSComboBox))
            return comboKey(static_cast<QComboBox *>(watched), static_cast<QKeyEvent *>(event));
        if (type != QEvent::MouseButtonDblClick && type != QEvent::ContextMenu)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (type == QEvent::MouseButtonDblClick && widget == form_->DisplayRichEdit->viewport()) {
            form_->displayDoubleClick(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        }
        QWidget *browser = form_->DisplayWebBrowser;
        if (!browser || (widget != browser && !browser->isAncestorOf(widget)))
            return false;
        if (type == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                form_->HTMLTimer->start();
            return false;
        }
        if (QApplication::activeWindow() == form_)
            form_->DisplayPopupMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }

private:
    static bool comboKey(QComboBox *combo, QKeyEvent *event) {
        if (combo->view()->isVisible())
            return false;
        switch (event->key()) {
        case Qt::Key_End:
        case Qt::Key_Home:
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // A closed drop-down list steps to the item before or after and
            // takes it, as Home and End take the first and the last.
            const int index = combo->currentIndex() + (event->key() == Qt::Key_Left ? -1 : 1);
            if (index >= 0 && index < combo->count()) {
                combo->setCurrentIndex(index);
                emit combo->activated(index);
            }
            return true;
        }
        case Qt::Key_Down:
            combo->showPopup();
            return true;
        default:
            return true;
        }
    }

    TWSForm *form_;
};

namespace {

// The item of the format list that names a format: the first but the last
// (the default format) with that name, the last for "*" or no name; -1 when
// the list lacks the name.
int formatEntry(const QComboBox *list, const std::string &format) {
    const int last = list->count() - 1;
    if (format.empty() || format == "*")
        return last;
    for (int i = 0; i < last; ++i)
        if (DisplayFormatName(list->itemText(i), false) == format)
            return i;
    return -1;
}

} // namespace

void TWSForm::buildDisplay() {
    DisplaySplitter = new QSplitter(Qt::Vertical, this);
    DisplaySplitter->setObjectName(QStringLiteral("DisplaySplitter"));
    DisplaySplitter->setChildrenCollapsible(false);
    DisplaySplitter->addWidget(EntryPageControl);
    DisplayPanel = new QWidget(DisplaySplitter);
    DisplayPanel->setObjectName(QStringLiteral("DisplayPanel"));
    DisplayStack = new QStackedWidget(DisplayPanel);
    DisplayStack->setObjectName(QStringLiteral("DisplayStack"));
    auto *panelLayout = new QVBoxLayout(DisplayPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(DisplayStack);
    DisplayRichEdit = new TTntRichEditLink(DisplayStack);
    DisplayRichEdit->setObjectName(QStringLiteral("DisplayRichEdit"));
    DisplayRichEdit->setReadOnly(true);
    DisplayRichEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    DisplayRichEdit->OnClickLink = [this](QObject *, const QString &link) {
        DisplayRichEditClickLink(link);
    };
    DisplayStack->addWidget(DisplayRichEdit);
    displayScratch_ = new QTextEdit(this);
    displayScratch_->hide();
    DisplaySplitter->addWidget(DisplayPanel);
    // A resized window keeps the proportion of the pages and the display.
    DisplaySplitter->setStretchFactor(0, 1);
    DisplaySplitter->setStretchFactor(1, 1);

    DisplayTimer = new QTimer(this);
    DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
    DisplayTimer->setSingleShot(true);
    DisplayTimer->setInterval(300);
    connect(DisplayTimer, &QTimer::timeout, this, &TWSForm::RefreshRecordDisplay);
    HTMLTimer = new QTimer(this);
    HTMLTimer->setObjectName(QStringLiteral("HTMLTimer"));
    HTMLTimer->setSingleShot(true);
    HTMLTimer->setInterval(200);
    connect(HTMLTimer, &QTimer::timeout, this, &TWSForm::HTMLTimerTimer);

    DisplayPopupMenu = new QMenu(this);
    DisplayPopupMenu->setObjectName(QStringLiteral("DisplayPopupMenu"));
    DisplayFormatMenuItem = DisplayPopupMenu->addAction(QStringLiteral("@72"));
    DisplayFormatMenuItem->setObjectName(QStringLiteral("DisplayFormatMenuItem"));
    DisplayCopyMenuItem = DisplayPopupMenu->addAction(QStringLiteral("@397"));
    DisplayCopyMenuItem->setObjectName(QStringLiteral("DisplayCopyMenuItem"));
    connect(DisplayFormatMenuItem, &QAction::triggered, this, &TWSForm::DisplayFormatMenuItemClick);
    connect(DisplayCopyMenuItem, &QAction::triggered, this, &TWSForm::DisplayCopyMenuItemClick);
    connect(DisplayRichEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position is the viewport's, as in every scroll area.
        DisplayPopupMenu->popup(DisplayRichEdit->viewport()->mapToGlobal(at));
    });

    connect(FormatComboBox, &QComboBox::activated, this, [this](int) { FormatComboBoxChange(); });
    displayHook_ = new TDisplayHook(this);
    FormatComboBox->installEventFilter(displayHook_);
    WSComboBox->installEventFilter(displayHook_);

    OpenNavigator = [this](const std::string &address) {
        TWebNavigatorForm *navigator = CreateWebNavigatorForm(this);
        navigator->NavigatorMode = 2;
        navigator->StartUrl = address;
        navigator->LastUrl.clear();
        navigator->CurrentDb = WsState().CurrentDatabase;
        ShowFormModal(navigator, this);
    };
}

void TWSForm::StartNavigatorAfresh(const std::string &database) {
    StartNavigatorAfreshOn(database);
}

TViewerBrowser *TWSForm::DisplayBrowser() {
    if (!DisplayWebBrowser) {
        DisplayWebBrowser = new TViewerBrowser(DisplayStack);
        DisplayWebBrowser->setObjectName(QStringLiteral("DisplayWebBrowser"));
        DisplayWebBrowser->onNavigation = [this](const QString &address) {
            return DisplayWebBrowserBeforeNavigate2(address);
        };
        DisplayStack->addWidget(DisplayWebBrowser);
    }
    return DisplayWebBrowser;
}

void TWSForm::applyDisplaySettings() {
    const TWsSettings &st = WsState().Settings;
    DisplayPanel->setVisible(st.Displayable);
    FormatComboBox->setVisible(st.Displayable);
    const int panel = std::max(20, st.DisplayPanelHeight);
    DisplaySplitter->setSizes({std::max(1, st.FormHeight - panel), panel});
    // Menu captions are message references until the message table is read.
    QList<QAction *> items = DisplayPopupMenu->actions() + EntryPopupMenu->actions();
    for (QAction *item : items) {
        const QString text = item->text();
        bool ok = false;
        const int n = text.mid(1).toInt(&ok);
        if (text.startsWith(u'@') && ok && n > 0 && n < MessageTable().Count())
            item->setText(MessageTable().Message(n));
    }
}

void TWSForm::showDisplay() {
    qApp->installEventFilter(displayHook_);
    // The browser is made before the editor shows, whatever the first format
    // gives: made while the modal editor shows, it would have the editor's
    // window built anew, modal no more, and a click on the main window would
    // cover the editor that still holds the input.
    if (WsState().Settings.Displayable)
        DisplayBrowser();
    // The first item but the last (the default format) that names the current
    // format; a name the menu lacks becomes the list's first item.
    const std::string &current = WsState().CurrentFormat;
    int chosen = formatEntry(FormatComboBox, current);
    if (chosen < 0) {
        FormatComboBox->insertItem(0, AnsiToWide(current));
        chosen = 0;
    }
    FormatComboBox->setCurrentIndex(chosen);
    FormatComboBoxChange();
}

void TWSForm::hideDisplay() {
    qApp->removeEventFilter(displayHook_);
    DisplayTimer->stop();
    HTMLTimer->stop();
}

void TWSForm::StartDisplayTimer() {
    if (!DisplayTimer->isActive())
        DisplayTimer->start();
}

void TWSForm::FormatComboBoxChange() {
    // A request holds the server: the record cannot be formatted anew now,
    // so the list goes back to the format in use rather than name one the
    // display is not shown in (and that no later refresh would use).
    if (IsRequestInProgressMy()) {
        if (const int entry = formatEntry(FormatComboBox, WsState().CurrentFormat); entry >= 0) {
            const QSignalBlocker quiet(FormatComboBox);
            FormatComboBox->setCurrentIndex(entry);
        }
        return;
    }
    const int index = FormatComboBox->currentIndex();
    const bool lastItem = index == FormatComboBox->count() - 1;
    WsState().CurrentFormat = DisplayFormatName(FormatComboBox->currentText(), lastItem);
    if (isVisible())
        SetFocusToWS();
    StartDisplayTimer();
}

void TWSForm::RefreshRecordDisplay() {
    if (IsRequestInProgressMy() || !isVisible() || DisplayPanel->isHidden())
        return;
    const TWsState &s = WsState();
    TStringList answer;
    RequestFormatVirtualRecord(s.CurrentDatabase, DisplayFormatReference(s.CurrentFormat), s.Record,
                               answer);
    const TDisplayOutput output = DisplayOutputFromAnswer(answer);
    showDisplayOutput(output.text, output.rtf);
}

void TWSForm::showDisplayOutput(const QString &text, bool rtf) {
    const TWsState &s = WsState();
    const bool spelling = s.Settings.Spelling;
    if (rtf) {
        DisplayIsHtml = false;
        ShowCleanedRtf(text, displayScratch_, DisplayRichEdit);
        DisplayStack->setCurrentWidget(DisplayRichEdit);
        if (spelling) {
            TntSpellCheckerEx1.CustomDict = QString::fromStdString(s.CustomDict);
            try {
                TntSpellCheckerEx1.CheckSpelling(*DisplayRichEdit->document());
            } catch (const ESpellError &) {
                // A speller that fails marks nothing; the display stays as shown.
            }
        }
        return;
    }
    DisplayIsHtml = true;
    TRenderContext context;
    context.currentDb = s.CurrentDatabase;
    context.defaultDb = s.CurrentDatabase;
    context.fileUrl = kvornFileUrl;
    NavigatorSettings().SetBarcodes(context);
    TViewerBrowser *browser = DisplayBrowser();
    QString page = PostProcessNavigatorHtml(text, context);
    if (spelling) {
        HTMLSpellCheckerEx1.CustomDict = QString::fromStdString(s.CustomDict);
        try {
            page = HTMLSpellCheckerEx1.CheckSpelling(page);
        } catch (const ESpellError &) {
            // A speller that fails marks nothing; the page is shown as written.
        }
    }
    browser->ShowPage(page);
    DisplayStack->setCurrentWidget(browser);
}

bool TWSForm::DisplayWebBrowserBeforeNavigate2(const QString &address) {
    if (IsRequestInProgressMy())
        return false;
    const TViewerNavigation route =
        RouteDisplayNavigation(wideToUtf8(address), WsState().CurrentDatabase);
    switch (route.kind) {
    case TViewerNavigation::Load:
        return true;
    case TViewerNavigation::ShowFile:
        DisplayBrowser()->ShowFile(route.path);
        DisplayStack->setCurrentWidget(DisplayWebBrowser);
        DisplayIsHtml = true;
        break;
    case TViewerNavigation::OpenDesktop:
        OpenWithDesktop(utf8ToWide(route.address));
        break;
    case TViewerNavigation::OpenNavigator:
        if (OpenNavigator)
            OpenNavigator(route.address);
        break;
    case TViewerNavigation::RichLink:
        DisplayRichEditClickLink(utf8ToWide(route.address));
        break;
    case TViewerNavigation::Cancel:
        break;
    }
    return false;
}

void TWSForm::DisplayRichEditClickLink(const QString &link) {
    if (link.isEmpty() || IsRequestInProgressMy())
        return;
    const TDisplayLink parsed = ParseDisplayLink(wideToUtf8(link));
    const QString caption = MessageTable().Message(138);
    switch (parsed.kind) {
    case TDisplayLink::Nothing:
        return;
    case TDisplayLink::Navigator:
        if (OpenNavigator)
            OpenNavigator(parsed.address);
        return;
    case TDisplayLink::Open:
        // Web addresses and documents only; the opener warns about the rest.
        OpenWithDesktop(utf8ToWide(parsed.address));
        return;
    case TDisplayLink::NotHere:
        msgbox::warning(caption, QStringLiteral("Данная ссылка в этом контексте НЕ РАБОТАЕТ!"));
        return;
    case TDisplayLink::Record: {
        if (parsed.term.empty())
            return;
        const std::string database =
            parsed.database.empty() ? WsState().CurrentDatabase : Utf8ToAnsiText(parsed.database);
        TStringList postings;
        // The link's term comes in the display the server formatted.
        if (RequestPostings(database, TDictionaryTerm::FromServer(parsed.term), 1, 1, postings) !=
            1)
            return;
        if (postings.Count() < 2) {
            msgbox::warning(caption, MessageTable().Message(153));
            return;
        }
        const int mfn = StrToIntOrZero(postings[1].substr(0, postings[1].find('#')));
        TStringList answer;
        RequestFormatRecord(database, mfn, "@" + parsed.format, answer);
        const TDisplayOutput output = DisplayOutputFromAnswer(answer);
        showDisplayOutput(output.text, output.rtf);
        return;
    }
    }
}

void TWSForm::displayDoubleClick(const QPoint &at) {
    TWsState &s = WsState();
    if (IsRequestInProgressMy() ||
        (s.RecordState != kRecordExisting && s.RecordState != kRecordNewDefaults))
        return;
    if (!PostCellToRecord()) {
        SetFocusToWS();
        return;
    }
    const QString text = DisplayRichEdit->DocumentText();
    if (text.isEmpty())
        return;
    const int position = DisplayRichEdit->CharIndexAt(at);
    const QString word = DisplayWordAt(text, position, s.Alphabet);
    if (word.size() > 3)
        LocateWordInRecord(word);
}

void TWSForm::HTMLTimerTimer() {
    HTMLTimer->stop();
    if (QApplication::activeWindow() != this || !DisplayWebBrowser)
        return;
    const QString selected = DisplayWebBrowser->selectedText();
    QApplication::clipboard()->setText(selected);
    DisplayWebBrowser->page()->triggerAction(QWebEnginePage::Unselect);
    QString word = selected;
    while (!word.isEmpty() && word.front().unicode() <= ' ')
        word.remove(0, 1);
    while (!word.isEmpty() && word.back().unicode() <= ' ')
        word.chop(1);
    LocateWordInRecord(word);
}

bool TWSForm::LocateWordInRecord(const QString &word) {
    const TWsState &s = WsState();
    TWordPlace place;
    if (!FindWordInRecord(s.Record, word, s.Alphabet, place))
        return false;
    return GoToFieldOccurrence(place.tag, place.occurrence, static_cast<int>(word.size()),
                               place.position);
}

bool TWSForm::GoToFieldOccurrence(int tag, int occurrence, int length, int position) {
    if (tag < 1 || occurrence < 1 || position < 1)
        return false;
    const TWorksheet &ws = WsState().Worksheet;
    const auto findRow = [&](int page) {
        TMyAdvStringGrid *grid = grids_[static_cast<std::size_t>(page)];
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
            bool ok = false;
            const int line = grid->Cells(4, r).toInt(&ok);
            const QString number = grid->Cells(2, r);
            if (ok && ws.Tag(line) == tag && (number.isEmpty() ? 1 : number.toInt()) == occurrence)
                return r;
        }
        return -1;
    };
    const int pages = std::min(WSTabSet->count(), static_cast<int>(grids_.size()));
    for (int page = 0; page < pages; ++page) {
        if (findRow(page) < 0)
            continue;
        if (page != CurrentPage() && !GoToPage(page))
            return false;
        const int row = findRow(page);
        if (row < 0)
            return false;
        TMyAdvStringGrid *grid = CurrentGrid();
        if (row != grid->Row() && !GoToRow(row))
            return false;
        grid->setFocus();
        if (!WSVarEdit->isVisible())
            return false;
        WSVarEdit->setFocus();
        WSVarEdit->setSelection(position - 1, length);
        WSVarEdit->setCursorPosition(position - 1);
        return true;
    }
    return false;
}

void TWSForm::DisplayFormatMenuItemClick() {
    FormatComboBox->setFocus();
    FormatComboBox->showPopup();
}

void TWSForm::DisplayCopyMenuItemClick() {
    if (DisplayIsHtml && DisplayWebBrowser)
        DisplayWebBrowser->page()->triggerAction(QWebEnginePage::Copy);
    else
        DisplayRichEdit->copy();
}
