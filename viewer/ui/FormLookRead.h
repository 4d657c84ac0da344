// The second viewer: a plain window beside the record viewer that shows the
// lists the viewer makes (the analogue textbooks of the shown record) as an
// HTML page or as rich text. Its page links show cached server files, load in
// the browser, or go to the desktop's handler with [Main] LINKINNEWWINDOW on.
#pragma once

#include <QDialog>
#include <QString>

class QStackedLayout;
class QTextEdit;
class QWidget;
class TTntRichEditLink;
class TViewerBrowser;
struct TRenderContext;

class TFormLookRead : public QDialog {
    Q_OBJECT
public:
    explicit TFormLookRead(QWidget *parent = nullptr);
    ~TFormLookRead() override;

    QWidget *Panel1;
    QTextEdit *EntryMemoTemp;
    TViewerBrowser *DisplayWebBrowser;
    TTntRichEditLink *DisplayRichEdit;

    // Fill the window and bring it to the front beside the main window.
    void ShowHtml(const QString &html, const TRenderContext &context);
    void ShowRichText(const QString &rtf);
    // Placement on every show: 600 pixels wide, 10 pixels short of the main
    // window's right edge, at the top, as high as the record viewer.
    void Place(const QWidget *mainWindow, int viewerHeight);

    bool DisplayWebBrowserBeforeNavigate2(const QString &address);
    // [Main] LINKINNEWWINDOW, set by the record viewer that fills the window.
    bool LinkInNewWindow = true;

private:
    QStackedLayout *stack_;
};

extern TFormLookRead *FormLookRead;
TFormLookRead *CreateFormLookRead(QWidget *parent);
