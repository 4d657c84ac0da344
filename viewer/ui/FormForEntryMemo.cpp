/*
 * Builds the record viewer dialog: a stacked client area that switches between a plain memo, an
 * HTML browser and a rich-text view, over a bottom stack that holds the navigation row and the
 * edit panel. FormShow runs when the program shows the window. It resets the edit queue, saves the
 * marks, opens engine_ with input_, fills the format list and shows the current record. Paging and
 * format changes go through engine_ and redisplay through ShowViewerRecord. Links from either
 * display are loaded in place, opened on the desktop or in a navigator, or resolved into records
 * that openMfns reads into this same viewer. Most handlers do nothing while
 * IsRequestInProgressMy() reports a request.
 */
#include "viewer/ui/FormForEntryMemo.h"

#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "controls/TntRichEditLink.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/RtfStream.h"
#include "viewer/PageRenderer.h"
#include "viewer/ViewerLinks.h"
#include "viewer/ui/DesktopOpen.h"
#include "viewer/ui/FormLookRead.h"
#include "viewer/ui/NavigatorSchemes.h"
#include "viewer/ui/ViewerBrowser.h"
#include "viewer/ui/WebNavigatorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdlib>

// The shared instance pointer; the destructor resets it only when it points at the object being
// destroyed.
TFormForEntryMemo *FormForEntryMemo = nullptr;

namespace {

const QString kDeletedRecord = QStringLiteral("Запись логически удалена");
const QString kAnaloguesCaption = QStringLiteral("Используются учебники");

// Linear scan of the marks, comparing each mark's text as an integer. For example, marks
// {"12","7"} with mfn 7 give true.
bool markedAsNumber(const TStringList &marks, int mfn) {
    for (const auto &mark : marks)
        if (StrToIntOrZero(mark.text) == mfn)
            return true;
    return false;
}

} // namespace

TFormForEntryMemo::TFormForEntryMemo(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormForEntryMemo"));
    setModal(false);
    setWindowTitle(QStringLiteral("@762"));
    resize(760, 560);

    PanelClient = new QWidget(this);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    EntryMemo = new QTextEdit(PanelClient);
    EntryMemo->setObjectName(QStringLiteral("EntryMemo"));
    EntryMemo->setReadOnly(true);
    EntryMemo->setToolTip(QStringLiteral("@263"));
    DisplayWebBrowser = new TViewerBrowser(PanelClient);
    DisplayWebBrowser->setObjectName(QStringLiteral("DisplayWebBrowser"));
    DisplayRichEdit = new TTntRichEditLink(PanelClient);
    DisplayRichEdit->setObjectName(QStringLiteral("DisplayRichEdit"));
    DisplayRichEdit->setReadOnly(true);
    // Page order is memo, browser, rich edit; bringToFront selects pages by widget, not by index.
    stack_ = new QStackedLayout(PanelClient);
    stack_->addWidget(EntryMemo);
    stack_->addWidget(DisplayWebBrowser);
    stack_->addWidget(DisplayRichEdit);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    bottomStack_ = new QStackedLayout(PanelBottom);
    bottomRow_ = new QWidget(PanelBottom);
    bottomStack_->addWidget(bottomRow_);
    NextRecordBitBtn = new QPushButton(QStringLiteral("Следующая"), PanelBottom);
    NextRecordBitBtn->setObjectName(QStringLiteral("NextRecordBitBtn"));
    PreviousBitBtn = new QPushButton(QStringLiteral("Предыдущая"), PanelBottom);
    PreviousBitBtn->setObjectName(QStringLiteral("PreviousBitBtn"));
    CancelBitBtn = new QPushButton(QStringLiteral("@510"), PanelBottom);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CheckBoxMark = new QCheckBox(QStringLiteral("Отмечено"), PanelBottom);
    CheckBoxMark->setObjectName(QStringLiteral("CheckBoxMark"));
    // Stays hidden until FormShow finds that the caller passed a marks list.
    CheckBoxMark->hide();
    BitBtnReader = new QPushButton(QStringLiteral("Студенты"), PanelBottom);
    BitBtnReader->setObjectName(QStringLiteral("BitBtnReader"));
    BitBtnBook = new QPushButton(QStringLiteral("Учебники"), PanelBottom);
    BitBtnBook->setObjectName(QStringLiteral("BitBtnBook"));
    BitBtnDisc = new QPushButton(QStringLiteral("Дисциплины"), PanelBottom);
    BitBtnDisc->setObjectName(QStringLiteral("BitBtnDisc"));
    // setActionButtons decides, per database, which of these buttons to show.
    for (QPushButton *button : {BitBtnReader, BitBtnBook, BitBtnDisc})
        button->hide();
    // Enter has no command in the viewer: no button takes it from the format
    // list or the record's text (the first one would page to the next record).
    for (QPushButton *button :
         {NextRecordBitBtn, PreviousBitBtn, CancelBitBtn, BitBtnReader, BitBtnBook, BitBtnDisc})
        button->setAutoDefault(false);
    LabelFormat = new QLabel(QStringLiteral("Формат"), PanelBottom);
    LabelFormat->setObjectName(QStringLiteral("LabelFormat"));
    FormatComboBox = new QComboBox(PanelBottom);
    FormatComboBox->setObjectName(QStringLiteral("FormatComboBox"));
    FormatComboBox->setToolTip(QStringLiteral("@979"));
    FormatComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    LabelFormat->setBuddy(FormatComboBox);
    auto *bottom = new QHBoxLayout(bottomRow_);
    bottom->setContentsMargins(2, 2, 2, 2);
    bottom->setSpacing(1);
    bottom->addWidget(NextRecordBitBtn);
    bottom->addWidget(PreviousBitBtn);
    bottom->addWidget(CancelBitBtn);
    bottom->addSpacing(5);
    bottom->addWidget(CheckBoxMark);
    bottom->addWidget(BitBtnReader);
    bottom->addWidget(BitBtnBook);
    bottom->addWidget(BitBtnDisc);
    bottom->addStretch(1);
    bottom->addWidget(LabelFormat);
    bottom->addSpacing(5);
    bottom->addWidget(FormatComboBox);
    // createEditPanel adds PanelForAdd to bottomStack_, so it must run after bottomStack_ exists.
    // bottomRow_ stays the current page, which keeps EditPanelShown false until
    // ShowEditPanel(true).
    createEditPanel();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelClient, 1);
    layout->addWidget(PanelBottom);

    connect(NextRecordBitBtn, &QPushButton::clicked, this,
            &TFormForEntryMemo::NextRecordBitBtnClick);
    connect(PreviousBitBtn, &QPushButton::clicked, this, &TFormForEntryMemo::PreviousBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &TFormForEntryMemo::CancelBitBtnClick);
    connect(FormatComboBox, &QComboBox::currentIndexChanged, this,
            &TFormForEntryMemo::FormatComboBoxChange);
    connect(CheckBoxMark, &QCheckBox::clicked, this, &TFormForEntryMemo::CheckBoxMarkClick);
    connect(BitBtnReader, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnReaderClick);
    connect(BitBtnBook, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnBookClick);
    connect(BitBtnDisc, &QPushButton::clicked, this, &TFormForEntryMemo::BitBtnDiscClick);
    // A true result lets the browser load the address; false keeps the current page.
    DisplayWebBrowser->onNavigation = [this](const QString &address) {
        return DisplayWebBrowserBeforeNavigate2(address);
    };
    DisplayRichEdit->OnClickLink = [this](QObject *, const QString &link) {
        DisplayRichEditClickLink(link);
    };

    // localizeForm returns a font size, which is applied to the text controls only when it differs
    // from 8.
    const int size = localizeForm(this);
    if (size != 8) {
        SetControlFontSize(EntryMemo, size);
        SetControlFontSize(DisplayRichEdit, size);
        SetControlFontSize(FormatComboBox, size);
    }
    DisplayWebBrowser->bodyFont = InterfaceFont().name;
    // Taken after localizeForm, so engine_.Caption builds titles on the localized text.
    baseCaption_ = windowTitle();
}

TFormForEntryMemo::~TFormForEntryMemo() {
    if (FormForEntryMemo == this)
        FormForEntryMemo = nullptr;
}

// Only shows that ShownByProgram accepts reload the records; any other show event does just the
// base work.
void TFormForEntryMemo::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

void TFormForEntryMemo::FormShow() {
    if (IsRequestInProgressMy())
        return;
    // savedMarks_ keeps the marks as they were at opening, so that leaveEditPanel can put them
    // back on cancel.
    queue_.Clear();
    savedMarks_ = input_.MarkedMfns ? *input_.MarkedMfns : TStringList();
    if (EditPanelShown() && input_.JobHost)
        input_.JobHost->ClearCurrentJob();
    EntryMemo->clear();
    // Must come before fillFormats and ShowViewerRecord, because both read the engine's format
    // list and current record.
    engine_.Open(input_, MessageTable().Message(305));
    fillFormats();
    CheckBoxMark->setVisible(input_.MarkedMfns != nullptr);
    setActionButtons();
    ShowViewerRecord();
    // Recomputed after each record is shown, because the button handlers use the query of the
    // shown record.
    computeStudentQuery();
    setButtons();
}

void TFormForEntryMemo::fillFormats() {
    // Blocks signals so that refilling the list does not call FormatComboBoxChange and choose a
    // format again.
    const QSignalBlocker quiet(FormatComboBox);
    FormatComboBox->clear();
    FormatComboBox->addItems(engine_.FormatEntries());
    FormatComboBox->setCurrentIndex(engine_.FormatEntry());
}

void TFormForEntryMemo::setButtons() {
    NextRecordBitBtn->setEnabled(engine_.CanGoNext());
    PreviousBitBtn->setEnabled(engine_.CanGoPrevious());
}

void TFormForEntryMemo::bringToFront(QWidget *display) {
    stack_->setCurrentWidget(display);
}

void TFormForEntryMemo::ShowViewerRecord() {
    const TViewerRecord record = engine_.Current();
    // In the edit panel the title is just the MFN; for example, MFN 15 gives " MFN=15".
    setWindowTitle(EditPanelShown() ? QStringLiteral(" MFN=%1").arg(record.mfn)
                                    : engine_.Caption(baseCaption_));
    // A logically deleted record's MFN comes negative; the marks hold it without its sign.
    if (CheckBoxMark->isVisibleTo(this) && input_.MarkedMfns) {
        // Blocks signals so that setting the box from the marks does not emit its signals.
        const QSignalBlocker quiet(CheckBoxMark);
        CheckBoxMark->setChecked(markedAsNumber(*input_.MarkedMfns, std::abs(record.mfn)));
    }
    // A deleted record shows only the notice in the memo and returns before the analogue lookup.
    if (record.mfn < 0) {
        EntryMemo->setPlainText(kDeletedRecord);
        bringToFront(EntryMemo);
        return;
    }
    // The text comes as UTF-8. Empty text gives a blank rich view, text starting with '{' is shown
    // as rich text, and anything else as an HTML page.
    const QString text = utf8ToWide(record.text);
    if (text.isEmpty()) {
        DisplayRichEdit->clear();
        bringToFront(DisplayRichEdit);
    } else if (text.startsWith(u'{')) {
        ShowCleanedRtf(text, DisplayRichEdit, DisplayRichEdit);
        bringToFront(DisplayRichEdit);
    } else {
        RenderViewerPage(DisplayWebBrowser, text);
        bringToFront(DisplayWebBrowser);
    }
    // Analogues are looked up only for a present record with a positive MFN.
    if (record.present && record.mfn > 0)
        showAnalogues(record.mfn, record.database);
}

void TFormForEntryMemo::RenderViewerPage(TViewerBrowser *browser, const QString &html) {
    // This exact text is skipped, which leaves the browser's previous page in place.
    if (html == u"about:blank#")
        return;
    TRenderContext context = engine_.RenderContext();
    // The file URL is replaced with kvornFileUrl before post-processing, as
    // TFormLookRead::ShowHtml also does.
    context.fileUrl = kvornFileUrl;
    browser->ShowPage(PostProcessNavigatorHtml(html, context));
}

void TFormForEntryMemo::showAnalogues(int mfn, const std::string &database) {
    const QString list = engine_.AnalogueList(mfn, database);
    // With no analogues, the second viewer is neither created nor shown.
    if (list.isEmpty())
        return;
    TFormLookRead *look = secondViewer();
    look->setWindowTitle(kAnaloguesCaption);
    look->ShowHtml(list, engine_.RenderContext());
    // Placed beside MainWindow, at this dialog's height.
    look->Place(MainWindow, height());
}

TFormLookRead *TFormForEntryMemo::secondViewer() {
    TFormLookRead *look = CreateFormLookRead(this);
    // Read from the settings every time, so a settings change reaches the already-created second
    // viewer.
    look->LinkInNewWindow = engine_.Settings().On(Key("LINKINNEWWINDOW"));
    return look;
}

void TFormForEntryMemo::NextRecordBitBtnClick() {
    stepRecord(true);
}

void TFormForEntryMemo::PreviousBitBtnClick() {
    stepRecord(false);
}

void TFormForEntryMemo::stepRecord(bool forward) {
    if (IsRequestInProgressMy())
        return;
    // The second viewer's list belongs to the record being left, so it is hidden before moving.
    if (FormLookRead)
        FormLookRead->hide();
    // When the engine cannot move, the display stays as it is, but the buttons are still
    // refreshed.
    if (forward ? engine_.Next() : engine_.Previous()) {
        ShowViewerRecord();
        computeStudentQuery();
    }
    setButtons();
    // Brings the viewer back above the second viewer, which Place raised.
    raise();
}

void TFormForEntryMemo::FormatComboBoxChange(int entry) {
    // An index of -1 means that no item is selected.
    if (entry < 0)
        return;
    // Another window's request holds the server: the records cannot be read
    // in the new format now, so the list goes back to the format in use
    // rather than name one the records are not shown in.
    if (IsRequestInProgressMy()) {
        const QSignalBlocker quiet(FormatComboBox);
        FormatComboBox->setCurrentIndex(engine_.FormatEntry());
        return;
    }
    // The record is redrawn only when ChooseFormat reports success.
    if (engine_.ChooseFormat(entry))
        ShowViewerRecord();
}

void TFormForEntryMemo::CancelBitBtnClick() {
    close();
}

// Every way of closing reaches here: Cancel, Escape, the close box, and Apply's done(6).
void TFormForEntryMemo::done(int result) {
    if (EditPanelShown())
        leaveEditPanel(result);
    if (FormLookRead)
        FormLookRead->hide();
    // The provision view and the checkbox are cleared so that the next FormShow starts from the
    // new input.
    input_.ProvisionView.clear();
    CheckBoxMark->hide();
    QDialog::done(result);
}

void TFormForEntryMemo::CheckBoxMarkClick(bool checked) {
    TStringList *marks = input_.MarkedMfns;
    // The sign is dropped because the marks hold deleted records' MFNs as positive numbers. With
    // no marks list, or MFN 0, nothing changes.
    const int mfn = std::abs(engine_.Current().mfn);
    if (!marks || mfn == 0)
        return;
    // The scan runs backwards so that Delete(i) does not shift entries not yet visited. Unchecking
    // removes every copy; checking an MFN already present returns early without adding a
    // duplicate. For example, {"5","9","5"} unchecked for 5 becomes {"9"}.
    for (int i = marks->Count() - 1; i >= 0; --i)
        if (StrToIntOrZero((*marks)[i]) == mfn) {
            if (checked)
                return;
            marks->Delete(i);
        }
    if (checked)
        marks->Append(std::to_string(mfn));
}

bool TFormForEntryMemo::DisplayWebBrowserBeforeNavigate2(const QString &address) {
    if (IsRequestInProgressMy())
        return false;
    const bool newWindow = engine_.Settings().On(Key("LINKINNEWWINDOW"));
    const TViewerNavigation route = RouteViewerNavigation(wideToUtf8(address), newWindow);
    // Only Load lets the browser navigate; every other route is handled here, and the current page
    // stays.
    switch (route.kind) {
    case TViewerNavigation::Load:
        return true;
    case TViewerNavigation::ShowFile:
        DisplayWebBrowser->ShowFile(route.path);
        break;
    case TViewerNavigation::OpenDesktop:
        OpenWithDesktop(utf8ToWide(route.address));
        break;
    case TViewerNavigation::OpenNavigator: {
        TWebNavigatorForm *navigator = CreateWebNavigatorForm(this);
        navigator->NavigatorMode = 2;
        // The same link shown again goes on where the navigator was left.
        navigator->StartUrl = route.address;
        navigator->CurrentDb = engine_.Input().Database;
        navigator->DefaultDb = engine_.Input().Database;
        // Blocks until the navigator is closed.
        ShowFormModal(navigator, this);
        break;
    }
    case TViewerNavigation::RichLink:
        DisplayRichEditClickLink(utf8ToWide(route.address));
        break;
    case TViewerNavigation::Cancel:
        break;
    }
    return false;
}

void TFormForEntryMemo::DisplayRichEditClickLink(const QString &link) {
    // Link type 0 opens the rest of the link on the desktop, types 1 and 2 are resolved into
    // records, and any other type is ignored.
    if (link.isEmpty() || IsRequestInProgressMy())
        return;
    TRichLink parsed;
    if (!ParseRichLink(wideToUtf8(link), parsed))
        return;
    if (parsed.type == 0) {
        OpenWithDesktop(utf8ToWide(parsed.rest));
        return;
    }
    if (parsed.type != 1 && parsed.type != 2)
        return;
    // The number of records read is bounded by the MaxSchPortion setting.
    const TRichLinkRecords records =
        FollowRichLink(parsed, engine_.Input().Database, engine_.Input().Databases,
                       engine_.Settings().Int(Key("MaxSchPortion")));
    switch (records.kind) {
    case TRichLinkRecords::UnknownDatabase:
        msgbox::warning(MessageTable().Message(138),
                        QStringLiteral("Unknown database - ") + AnsiToWide(records.database));
        return;
    case TRichLinkRecords::NoRecords:
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(153));
        return;
    case TRichLinkRecords::Records:
        // A format named in the link is passed only when the link carries one; type 1 keeps the
        // format.
        openMfns(records.database, records.mfns, parsed.hasFormat ? parsed.format : std::string(),
                 parsed.type == 1);
        return;
    case TRichLinkRecords::None:
        return;
    }
}

void TFormForEntryMemo::openMfns(const std::string &database, const TStringList &mfns,
                                 const std::string &format, bool keepFormat) {
    // The engine's input is switched to view mode 1 over the given MFNs, with no query or filter.
    // It replaces input_, so later reads of input_ see the link's database.
    TViewerInput input = engine_.Input();
    input.ViewMode = 1;
    input.Database = database;
    input.Mfns = mfns;
    input.Query.Clear();
    input.Filter.Clear();
    input_ = input;
    if (FormLookRead)
        FormLookRead->hide();
    // A negative index means that the link named no usable format.
    const int named = format.empty() ? -1 : engine_.FormatEntryOf(Utf8ToAnsiText(format));
    if (keepFormat) {
        // The records are read once, in the named format or else the chosen one.
        engine_.Open(input_, MessageTable().Message(305),
                     named >= 0 ? named : engine_.FormatEntry());
    } else {
        engine_.Open(input_, MessageTable().Message(305));
        engine_.SelectFormat(named);
    }
    // The format list is refilled because the engine was opened again.
    fillFormats();
    // The records may be of another database: its own actions apply to them.
    setActionButtons();
    ShowViewerRecord();
    computeStudentQuery();
    setButtons();
}
