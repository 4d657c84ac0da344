// The workstation's entry point: the splash form (which reads the client ini,
// the message table and the interface font), then every form of the
// workstation with the main window first, then the message loop. The main
// window's start-up timer logs in and opens the panes.
#include "batch/BatchState.h"
#include "batch/ui/BatchWindows.h"
#include "batch/ui/FormGlobMy.h"
#include "batch/ui/FormaskLink.h"
#include "batch/ui/PreparedJobWindow.h"
#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/KeyboardLayout.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/BarFormMy.h"
#include "controls/DesktopKeyboardLayout.h"
#include "controls/EnterClicksFocusedButton.h"
#include "controls/Form3.h"
#include "controls/Form4.h"
#include "controls/FormLog.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/UnicodeForm.h"
#include "controls/WidgetMessageBox.h"
#include "curriculum/ui/CurriculumLauncher.h"
#include "curriculum/ui/FormForTree.h"
#include "curriculum/ui/StudentNumbersLauncher.h"
#include "entry/ui/AdvEntryFormMy.h"
#include "entry/ui/MultiMnuFormMy.h"
#include "entry/ui/MultiTreFormMy.h"
#include "entry/ui/MultiTrmFormMy.h"
#include "entry/ui/TBIFormMy.h"
#include "entry/ui/UpMnuFormMy.h"
#include "entry/ui/WSSFormMy.h"
#include "entry/ui/WsFormMy.h"
#include "import/ui/FormGenMnu.h"
#include "import/ui/FormTabConvert.h"
#include "import/ui/FormXML.h"
#include "import/ui/ImportServiceWindow.h"
#include "import/ui/ReferenceListsWindow.h"
#include "import/ui/ReformatServiceWindow.h"
#include "main/PaneDatabase.h"
#include "main/ui/EntryFormsAdapter.h"
#include "main/ui/FormBooks.h"
#include "main/ui/LabelForm.h"
#include "main/ui/MnuPrivateForm.h"
#include "main/ui/SetPrivateForm.h"
#include "main/ui/ValuePickers.h"
#include "pickers/ui/TBIForm.h"
#include "pickers/ui/ValuePickers.h"
#include "provision/ui/FormFilial.h"
#include "provision/ui/FormPageSize.h"
#include "provision/ui/FormReport.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "server/ui/ConnectForm.h"
#include "server/ui/WaitWindow.h"
#include "viewer/NavigatorSettings.h"
#include "viewer/ui/FormForEntryMemo.h"
#include "viewer/ui/NavigatorEntry.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/OperstatForm.h"
#include "viewer/ui/RecordViewerEntry.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"
#include "worksheet/ui/FileListForm.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"
#include "worksheet/ui/WorksheetTools.h"

#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {

// The web navigator as the main window sees it.
class NavigatorSubsystem : public TWebNavigator {
public:
    explicit NavigatorSubsystem(TFormBooks &books) : books_(books) {}
    void LoadNavigatorSettings(const TIniFile &ini) override {
        ::LoadNavigatorSettings(ini, ClientIni());
    }
    void Browse() override { OpenWebNavigator(&books_); }
    void EmptyStartAddress() override { EmptyNavigatorStartAddress(); }

private:
    TFormBooks &books_;
};

// The record viewer opened with the viewer lists of the main window's state
// and the current pane's database and display formats; it reads the main
// window's provision state from here while it shows.
class RecordViewerSubsystem : public TRecordViewer, public TViewerProvisionState {
public:
    explicit RecordViewerSubsystem(TFormBooks &books) : books_(books) {}
    void SetJobHost(TPreparedJobs *host) { jobHost_ = host; }
    void ShowRecords(int viewMode, const std::string &provisionView) override {
        ShowRecordViewer(&books_, input(viewMode, provisionView));
    }
    void ShowRecordsIn(const std::string &database, int viewMode) override {
        TViewerInput in = input(viewMode, std::string());
        // The pane may hold another database by now: the format list is then
        // the named database's, so that a format chosen in it exists there.
        if (database != in.Database) {
            in.Database = database;
            in.DisplayFormats = formatMenuOf(database);
        }
        ShowRecordViewer(&books_, in);
    }
    int EditContingents() override {
        TBooksState &state = books_.State();
        TViewerInput in = input(1, std::string());
        in.EditRecord = &state.CurrentPaneRecord().RecordList;
        in.KeptContingents = &state.Viewer.KeptContingents;
        in.JobHost = jobHost_;
        return ShowRecordViewerForEdit(&books_, in);
    }
    void ShowRecordsModal(const std::string &database, const TStringList &mfns,
                          TStringList *marks) override {
        TViewerInput in = input(1, std::string());
        in.Database = database;
        in.Mfns = mfns;
        in.MarkedMfns = marks;
        ShowRecordViewerModal(&books_, in);
    }
    void Raise() override {
        if (FormForEntryMemo && FormForEntryMemo->isVisible()) {
            FormForEntryMemo->raise();
            FormForEntryMemo->activateWindow();
        }
    }
    void Close() override { CloseRecordViewer(); }
    void HideReaderBookAnalogButtons() override {
        // Made first when this is its first use: the viewer keeps these
        // buttons as they are for the log database.
        TFormForEntryMemo *viewer = CreateFormForEntryMemo(&books_);
        viewer->BitBtnReader->hide();
        viewer->BitBtnBook->hide();
    }
    void ShowText(const TStringList &lines) override {
        QStringList texts;
        for (int i = 0; i < lines.Count(); ++i)
            texts.append(QString::fromStdString(lines[i]));
        ShowFullText(&books_, texts);
    }

    std::string HalfYearCode() const override { return books_.State().HalfYearCode; }
    std::string BranchCode() const override { return books_.State().Provision.BranchCode; }
    bool CoefficientDown() const override {
        return !books_.ToolButtonKum->isHidden() && books_.ToolButtonKum->isChecked();
    }
    TStringList ProvisionQueries() const override {
        return books_.State().Provision.StudentQueries;
    }
    std::string LinkItemText() const override {
        // The item the link pane shows links for: the left term list's current term.
        if (books_.StrG1->isHidden() || books_.StrG1->Row() <= 0)
            return {};
        return wideToUtf8(books_.StrG1->Cells(2, books_.StrG1->Row()));
    }
    std::string LinkKey() const override { return books_.State().Link.KeyUtf8; }
    std::string SearchTypeText() const override {
        return wideToUtf8(books_.ComboBoxSchType1->currentText());
    }

private:
    // A database's display-format list as a pane that opens it makes it: the
    // entries of its format menu file, those of the hidden prefix left out,
    // and message 305's entry last, which is the one chosen.
    TStringList formatMenuOf(const std::string &database) const {
        const TWorkstationSettings &settings = books_.State().Settings;
        TStringList lines, menu;
        GetServerTextFile("10", database, settings.Text(Key("PftMnu")), lines);
        ReadFormatMenu(lines, settings.Text(Key("KKKpriz")), menu);
        menu.Append(MessageTable().Line(305));
        menu.PutObject(0, menu.Count() - 1);
        return menu;
    }

    TViewerInput input(int viewMode, const std::string &provisionView) const {
        TBooksState &state = books_.State();
        const TViewerLists &lists = state.Viewer;
        const TEntryContext &pane = state.CurrentPaneRecord();
        TViewerInput in;
        in.ViewMode = viewMode;
        in.Database = pane.DbName;
        in.Mfns = lists.ViewMfns;
        in.Query = lists.Query;
        in.Filter = lists.Filter;
        in.EditMfns = lists.EditMfns;
        in.EditDatabases = lists.EditDatabases;
        in.ProvisionView = provisionView;
        in.SearchPrefix = state.Views.LeftPrefix;
        in.LinkPane = state.CurrentPane == kLinkPane;
        in.DisplayFormats = pane.FormatMenu;
        for (int i = 0; i < state.DatabaseList.Count(); ++i)
            in.Databases.Add(state.DatabaseList[i]);
        in.SimilarRecords = state.Link.SimilarRecords;
        in.Settings = &state.Settings;
        in.Provision = this;
        return in;
    }

    TFormBooks &books_;
    TPreparedJobs *jobHost_ = nullptr;
};

// The record-entry library's editors take the private values as every other
// editor does: those of the personal settings window.
class PrivateValuesOfSettings : public TWsPrivateValues {
public:
    QString Value(int n) override { return PrivateValueOfSettings(n); }
    bool Choose(QString &value) override { return ChoosePrivateValueOfSettings(value); }
};

// The navigator in picker mode, as the record-entry library's editors open it.
int openNavigatorPicker(TPickerCall &call, QWidget *owner) {
    TWebNavigatorForm *form = CreateWebNavigatorForm(owner);
    form->NavigatorMode = call.NavigatorMode;
    form->StartUrl = call.StartUrl;
    if (!call.KeepLastUrl)
        form->LastUrl = call.LastUrl;
    form->ResultFormat = call.ResultFormat;
    form->AllowMultiple = call.AllowMultiple;
    form->SelectedValues.Clear();
    form->setWindowTitle(call.Caption);
    const int result = ShowModalForKeyboard(form, owner);
    call.LastUrl = form->LastUrl;
    if (result == 1)
        for (int i = 0; i < form->SelectedValues.Count(); ++i)
            call.SelectedValues.push_back(form->SelectedValues[i]);
    return result;
}

// A check of the installation that the tests run on the real program: one web
// view, made as the editor's display makes it, shows a page. 0 once the page
// has loaded; 1 when its renderer ends or nothing loads within a minute.
int checkWebView() {
    TViewerBrowser browser;
    browser.resize(320, 120);
    browser.show();
    QEventLoop loop;
    int result = 1;
    QObject::connect(&browser, &TViewerBrowser::pageLoaded, &loop, [&] {
        result = 0;
        loop.quit();
    });
    QObject::connect(browser.page(), &QWebEnginePage::renderProcessTerminated, &loop,
                     [&] { loop.quit(); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    browser.ShowPage(QStringLiteral("<p>КВОРН</p>"));
    loop.exec();
    std::fputs(result == 0 ? "kvorn: the web view showed its page\n"
                           : "kvorn: the web view showed no page\n",
               stderr);
    return result;
}

} // namespace

int main(int argc, char *argv[]) {
    PrepareWebEngineSandbox();
    QuietWebEngineLog();
    RegisterNavigatorSchemes();
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KVORN_CHECK_WEB_VIEW"))
        return checkWebView();
    // The interface speaks Russian, so Qt's own buttons and dialogs do too.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    msgbox::installWidgetBackend();
    InstallEnterClicksFocusedButton();
    setKeyboardLayout(std::make_unique<DesktopKeyboardLayout>());

    TLabelForm splash(QApplication::arguments().mid(1));
    if (splash.MessageFileMissing()) {
        msgbox::error(QStringLiteral("Ошибка"), QStringLiteral("Не удается открыть файл \"") +
                                                    splash.MissingMessageFile() +
                                                    QStringLiteral("\""));
        return 1;
    }
    splash.show();
    QApplication::processEvents();
    QApplication::setApplicationName(QStringLiteral("VADAZEV"));

    // The forms, main window first; each is made once and reused.
    TFormBooks formBooks(&splash);
    FormBooks = &formBooks;
    TFormLog formLog;
    FormLog = &formLog;
    TUnicodeForm unicodeForm;
    UnicodeForm = &unicodeForm;
    TBarFormMy barFormMy;
    BarFormMy = &barFormMy;
    TForm3 form3;
    Form3 = &form3;
    TFormPageSize formPageSize;
    FormPageSize = &formPageSize;
    TForm4 form4;
    Form4 = &form4;
    TFormReport formReport(formBooks.State());
    FormReport = &formReport;
    formReport.SetMainWindow(formBooks.ReportMainWindow());
    TFormFilial formFilial;
    FormFilial = &formFilial;
    TSetPrivateForm setPrivateForm(formBooks.State());
    SetPrivateForm = &setPrivateForm;
    TMnuPrivateForm mnuPrivateForm(setPrivateForm.SetUnnamedStringGrid);
    MnuPrivateForm = &mnuPrivateForm;
    // The entry forms; the menu of menus reads its local list now, before the
    // login, so its default name applies.
    TAdvEntryFormMy advEntryFormMy;
    AdvEntryFormMy = &advEntryFormMy;
    TUpMnuFormMy upMnuFormMy;
    UpMnuFormMy = &upMnuFormMy;
    TMultiMnuFormMy multiMnuFormMy;
    MultiMnuFormMy = &multiMnuFormMy;
    TMultiTrmFormMy multiTrmFormMy;
    MultiTrmFormMy = &multiTrmFormMy;
    TMultiTreFormMy multiTreFormMy;
    MultiTreFormMy = &multiTreFormMy;
    TWSSFormMy wssFormMy;
    WSSFormMy = &wssFormMy;
    TWsFormMy wsFormMy;
    WsFormMy = &wsFormMy;
    TTBIFormMy tbiFormMy;
    TBIFormMy = &tbiFormMy;
    EntryFormsAdapter entryForms(formBooks.State());
    TReportEngines reportEngines = formReport.Engines();
    reportEngines.Pickers = &entryForms;
    ValuePickers = &entryForms;
    formReport.SetEngines(reportEngines);
    TConnectForm connectForm;
    ConnectForm = &connectForm;
    TWaitForm waitForm;
    WaitForm = &waitForm;
    TWaitWindow waitWindow(waitForm);

    PrivateValuesOfSettings privateValues;
    TWorksheetLibraryImpl worksheets(&privateValues);
    RegisterServerFileList();
    RegisterWorksheetTools();
    RegisterSubfieldPickers();
    RegisterValuePickers();
    RegisterPicker(TPickerKind::Navigator, openNavigatorPicker);
    NavigatorSubsystem navigator(formBooks);
    RecordViewerSubsystem viewer(formBooks);
    TFormXML formXML(formBooks.State(), &formBooks, &formBooks);
    formXML.SetEntryForms(&entryForms);
    TImportServiceWindow importWindow(formBooks.State(), formXML);
    TSubsystems subsystems;
    subsystems.Import = &importWindow;
    // The reformat window borrows the one-page worksheet dialog's grid.
    TFormTabConvert formTabConvert(formBooks.State(), &formBooks);
    FormTabConvert = &formTabConvert;
    TReformatServiceWindow reformatWindow(formBooks.State(), formTabConvert, wsFormMy,
                                          [&formBooks] { formBooks.ControlBarMainDblClick(); });
    subsystems.Reformat = &reformatWindow;
    subsystems.Navigator = &navigator;
    subsystems.Viewer = &viewer;
    subsystems.EntryForms = &entryForms;
    subsystems.KKOParameters = &entryForms;
    subsystems.Worksheets = &worksheets;
    TOperStatCommand operStat;
    operStat.Parent = &formBooks;
    operStat.Setting = [&formBooks] { return formBooks.State().Settings.Text(Key("OperStatPft")); };
    operStat.CurrentDatabase = [&formBooks] {
        return formBooks.State().CurrentPaneRecord().DbName;
    };
    operStat.EditParameters = [&entryForms](const std::string &worksheet,
                                            const std::string &database, const QString &caption,
                                            std::string &value) {
        return entryForms.EditWorksheetParameter(worksheet, database, caption, value);
    };
    subsystems.Statistics = &operStat;
    // The batch-job and link-task windows.
    TFormGlobMy formGlobMy(formBooks.State(), BatchState(), &formBooks);
    FormGlobMy = &formGlobMy;
    TPreparedJobWindow viewerJobs(formGlobMy, BatchState(), &entryForms);
    viewer.SetJobHost(&viewerJobs);
    TFormaskLink formaskLink(formBooks.State(), BatchState(), &formBooks);
    FormaskLink = &formaskLink;
    TBatchWindowsImpl batchWindows(formBooks.State(), BatchState(), &formBooks);
    batchWindows.SetEntryForms(&entryForms);
    batchWindows.SetRecordViewer(&viewer);
    batchWindows.ClearRightMarks = [&formBooks] { formBooks.BitBtnNoSel2Click(); };
    subsystems.Batch = &batchWindows;
    TDataDeletionWindow dataDeletion(formBooks.State(), BatchState(), &formBooks);
    dataDeletion.SetEntryForms(&entryForms);
    dataDeletion.SetRecordViewer(&viewer);
    dataDeletion.LeftTerm = [&formBooks] { return formBooks.LeftCurrentTerm(); };
    dataDeletion.LinkBriefShown = [&formBooks] { return formBooks.StrgTabLink->isHidden(); };
    dataDeletion.ClearRightMarks = [&formBooks] { formBooks.BitBtnNoSel2Click(); };
    subsystems.DataDeletion = &dataDeletion;
    // The curriculum editor.
    TFormForTree formForTree(formBooks.State(), &formBooks);
    FormForTree = &formForTree;
    formForTree.SetEntryForms(&entryForms);
    formForTree.SetViewer(&viewer);
    // The editor's prepared jobs in the batch-job window; a job that keeps its
    // protocol off the screen gets the earlier protocol choice back.
    formForTree.SetBatchJobRunner([&formGlobMy, &entryForms] {
        const int choice = formGlobMy.RadioIndex();
        formGlobMy.PreparePreparedMode();
        formGlobMy.EntryForms = &entryForms;
        formGlobMy.WholeDatabaseConfirmed = false;
        const int result = formGlobMy.exec();
        if (!BatchState().ShowProtocolWindow)
            formGlobMy.SetRadioIndex(choice);
        return result;
    });
    TCurriculumLauncher curriculum(formBooks.State(), formForTree);
    subsystems.Curriculum = &curriculum;
    subsystems.CurriculumPlan = &curriculum;
    // The reference-list editor; a saved list makes the curriculum editor read
    // its menus and lists again, and a menu the curriculum editor stored is
    // read again by the reference-list editor.
    TFormGenMnu formGenMnu(formBooks.State(), &formBooks);
    FormGenMnu = &formGenMnu;
    formGenMnu.OnListSaved = [&formForTree, &curriculum] {
        formForTree.Menus = TCurriculumMenus{};
        curriculum.ClearCurriculumLoaded();
    };
    formForTree.OnMenuStored = [&formGenMnu](const std::string &fileName) {
        formGenMnu.MenuFileStored(fileName);
    };
    TReferenceListsWindow referenceLists(formGenMnu);
    subsystems.ReferenceLists = &referenceLists;
    TStudentNumbersLauncher studentNumbers(formBooks);
    subsystems.StudentNumbers = &studentNumbers;
    formBooks.SetSubsystems(subsystems);

    formBooks.show();
    return QApplication::exec();
}
