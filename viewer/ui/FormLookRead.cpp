/*
 * Holds the single second viewer, created on demand by CreateFormLookRead, that shows lists as
 * HTML or rich text beside the main window. Its client area stacks a memo, a browser and a rich
 * view, and starts on the browser. Browser links are routed by RouteSecondViewerNavigation using
 * LinkInNewWindow: only Load routes navigate; file routes show the file and desktop routes open it
 * outside. The global pointer is cleared when that instance is destroyed.
 */
#include "viewer/ui/FormLookRead.h"

#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/Localize.h"
#include "controls/TntRichEditLink.h"
#include "entry/ui/RtfStream.h"
#include "viewer/PageRenderer.h"
#include "viewer/ViewerLinks.h"
#include "viewer/ui/DesktopOpen.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/ViewerBrowser.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

// The shared instance; CreateFormLookRead fills it, and the destructor clears it.
TFormLookRead *FormLookRead = nullptr;

TFormLookRead::TFormLookRead(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormLookRead"));
    setModal(false);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    EntryMemoTemp = new QTextEdit(Panel1);
    EntryMemoTemp->setObjectName(QStringLiteral("EntryMemoTemp"));
    EntryMemoTemp->setReadOnly(true);
    EntryMemoTemp->setToolTip(QStringLiteral("@263"));
    DisplayWebBrowser = new TViewerBrowser(Panel1);
    DisplayWebBrowser->setObjectName(QStringLiteral("DisplayWebBrowser"));
    DisplayRichEdit = new TTntRichEditLink(Panel1);
    DisplayRichEdit->setObjectName(QStringLiteral("DisplayRichEdit"));
    DisplayRichEdit->setReadOnly(true);
    stack_ = new QStackedLayout(Panel1);
    stack_->addWidget(EntryMemoTemp);
    stack_->addWidget(DisplayWebBrowser);
    stack_->addWidget(DisplayRichEdit);
    // Starts on the browser, because the analogue and list pages most often arrive as HTML.
    stack_->setCurrentWidget(DisplayWebBrowser);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    // A plain window without buttons: Esc closes nothing, the close box does.
    KeepOpenOnEscape(this);

    DisplayWebBrowser->onNavigation = [this](const QString &address) {
        return DisplayWebBrowserBeforeNavigate2(address);
    };
    const int size = localizeForm(this);
    if (size != 8) {
        SetControlFontSize(EntryMemoTemp, size);
        SetControlFontSize(DisplayRichEdit, size);
    }
    DisplayWebBrowser->bodyFont = InterfaceFont().name;
}

TFormLookRead::~TFormLookRead() {
    if (FormLookRead == this)
        FormLookRead = nullptr;
}

void TFormLookRead::ShowHtml(const QString &html, const TRenderContext &context) {
    // Works on a copy, so the caller's context keeps its own file URL.
    TRenderContext local = context;
    local.fileUrl = kvornFileUrl;
    DisplayWebBrowser->ShowPage(PostProcessNavigatorHtml(html, local));
    stack_->setCurrentWidget(DisplayWebBrowser);
}

void TFormLookRead::ShowRichText(const QString &rtf) {
    // The memo is passed along with the rich view to ShowCleanedRtf; only the rich view is brought
    // to the front.
    ShowCleanedRtf(rtf, EntryMemoTemp, DisplayRichEdit);
    stack_->setCurrentWidget(DisplayRichEdit);
}

void TFormLookRead::Place(const QWidget *mainWindow, int viewerHeight) {
    // Without a main window, the primary screen's free area is used instead.
    const QRect area = mainWindow ? mainWindow->frameGeometry()
                                  : QGuiApplication::primaryScreen()->availableGeometry();
    // The window is 600 wide and sits 10 in from the right edge, at y 10. For example, an area at
    // left 0 and 1920 wide gives x 1310.
    setGeometry(area.left() + area.width() - 600 - 10, 10, 600, viewerHeight);
    show();
    raise();
}

bool TFormLookRead::DisplayWebBrowserBeforeNavigate2(const QString &address) {
    const TViewerNavigation route =
        RouteSecondViewerNavigation(wideToUtf8(address), LinkInNewWindow);
    switch (route.kind) {
    case TViewerNavigation::Load:
        return true;
    case TViewerNavigation::ShowFile:
        DisplayWebBrowser->ShowFile(route.path);
        return false;
    case TViewerNavigation::OpenDesktop:
        OpenWithDesktop(utf8ToWide(route.address));
        return false;
    // Any other route is refused, and the current page stays.
    default:
        return false;
    }
}

TFormLookRead *CreateFormLookRead(QWidget *parent) {
    // Created once, with the first caller as its parent; later calls return the same window and
    // ignore their parent.
    if (!FormLookRead)
        FormLookRead = new TFormLookRead(parent);
    return FormLookRead;
}
