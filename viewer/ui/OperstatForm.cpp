/*
 * Shows a statistics page that the server formats, in a window that stays on top without blocking
 * other windows. TOperStatCommand::Show reads the setting, may ask for parameters, builds the
 * record with OperStatRecord and sends it with the setting as the format. It then passes the
 * answer's lines, from the second on, through TOperstatForm::ShowPage into the window's browser.
 * The window is made by the first Show that gets past the setting and the parameter dialog, and is
 * kept in OperstatForm for every later call.
 */
#include "viewer/ui/OperstatForm.h"

#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/Localize.h"
#include "server/Commands.h"
#include "viewer/PageRenderer.h"
#include "viewer/RecordViewer.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/ViewerBrowser.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Null until the first Show that reaches the request; nothing here resets it, so the window and
// its browser stay between uses.
TOperstatForm *OperstatForm = nullptr;

TOperstatForm::TOperstatForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OperstatForm"));
    setWindowTitle(QStringLiteral("Оперативная статистика"));
    // On top of the program's windows but not modal, so the user can keep working while the
    // statistics show.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    OperstatWebBrowser = new TViewerBrowser(this);
    OperstatWebBrowser->setObjectName(QStringLiteral("OperstatWebBrowser"));
    // The page's links lead nowhere: it is a report to read.
    OperstatWebBrowser->onNavigation = [](const QString &) { return false; };
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    RefreshBitBtn = new QPushButton(QStringLiteral("@104"), Panel1);
    RefreshBitBtn->setObjectName(QStringLiteral("RefreshBitBtn"));
    PrintBitBtn = new QPushButton(QStringLiteral("@68"), Panel1);
    PrintBitBtn->setObjectName(QStringLiteral("PrintBitBtn"));
    ExitBitBtn = new QPushButton(QStringLiteral("@90"), Panel1);
    ExitBitBtn->setObjectName(QStringLiteral("ExitBitBtn"));
    // Refresh and print have no command: they stay hidden.
    RefreshBitBtn->hide();
    PrintBitBtn->hide();
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->addStretch();
    buttons->addWidget(RefreshBitBtn);
    buttons->addWidget(PrintBitBtn);
    buttons->addWidget(ExitBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(OperstatWebBrowser, 1);
    layout->addWidget(Panel1);
    connect(ExitBitBtn, &QPushButton::clicked, this, &TOperstatForm::ExitBitBtnClick);
    // The exit button is no Cancel button: Esc closes nothing. The exit
    // button and the close box close the window.
    KeepOpenOnEscape(this);
    localizeForm(this);
    // Set after localizeForm; the browser gives this family to the body of each of its own pages
    // once that page has loaded.
    OperstatWebBrowser->bodyFont = InterfaceFont().name;
    resize(640, 480);
}

void TOperstatForm::ShowPage(const QString &html, const std::string &database) {
    TRenderContext context = ViewerRenderContext(database);
    // Lets the post-processing turn work-folder paths into "kvornfile" addresses, the only way the
    // page reaches cache files.
    context.fileUrl = kvornFileUrl;
    OperstatWebBrowser->ShowPage(PostProcessNavigatorHtml(html, context));
}

void TOperstatForm::ExitBitBtnClick() {
    close();
}

TStringList OperStatRecord(const std::string &parameters) {
    TStringList record;
    InitNewRecord(record);
    // With empty parameters the record gets no field 991 at all.
    if (!parameters.empty())
        AddField(record, 991, -1, parameters);
    return record;
}

void TOperStatCommand::Show() {
    // An unset Setting or CurrentDatabase reads as an empty string; an empty setting ends Show
    // before any window is made or shown.
    const std::string setting = Setting ? Setting() : std::string();
    if (setting.empty())
        return;
    const std::string database = CurrentDatabase ? CurrentDatabase() : std::string();
    std::string parameters;
    // The worksheet name is the whole setting, "#" included, plus ".wss": "#stat" opens
    // "#stat.wss". A missing EditParameters or a cancelled dialog ends Show with no request.
    if (setting[0] == '#') {
        if (!EditParameters ||
            !EditParameters(setting + ".wss", database, MessageTable().Message(345), parameters))
            return;
    }
    if (!OperstatForm)
        OperstatForm = new TOperstatForm(Parent);
    TStringList answer;
    // The format is named by the setting with "@" in front, so "stat" is requested as "@stat".
    RequestFormatVirtualRecord(database, "@" + setting, OperStatRecord(parameters), answer);
    // The answer's first line is never shown (the loop starts at 1), so fewer than two lines
    // leaves no page; the error names the setting and the database.
    if (answer.Count() < 2) {
        msgbox::show({MessageTable().Message(140) + QLatin1Char('!'),
                      MessageTable().Message(139) + QLatin1Char(' ') + AnsiToWide(setting) +
                          QStringLiteral(" в БД: ") + AnsiToWide(database),
                      msgbox::Critical, msgbox::Ok, msgbox::Ok});
    } else {
        std::string page;
        // Lines from index 1 on are joined with CRLF and nothing goes before the first:
        // ["x","a","b"] gives "a\r\nb". The text is read as UTF-8.
        for (int i = 1; i < answer.Count(); ++i)
            page += (i > 1 ? "\r\n" : "") + answer[i];
        OperstatForm->ShowPage(utf8ToWide(page), database);
    }
    // Shown and raised after an error too, with the last page it had, or empty on first use.
    OperstatForm->show();
    OperstatForm->raise();
}
