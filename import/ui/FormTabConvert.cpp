/*
 * Converts a range of records of one database in place, by a field-tag correspondence built from
 * the values typed into a grid it does not own. On showing, it asks the server for the maximum
 * MFN, loads a portion of records formatted with "@ALL" into portion_ and shows one of them in the
 * rich edit. The arrow buttons and Edit3 move through the records and fetch further portions,
 * while sourceTags_ gathers the tags of the records looked at. BitBtnOKClick builds rows from the
 * grid, validates them and checks the formats against one source record, then warns about source
 * tags nothing takes. It then runs ReformatRecords with a progress callback that keeps events
 * flowing, so reject and close can stop it. Afterwards it shows the protocol, stores the import
 * table on the server, offers to add it to the import menu and writes the typed values to the work
 * folder.
 */
#include "import/ui/FormTabConvert.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "controls/FormLog.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/RtfTextEdit.h"
#include "controls/WindowHelpers.h"
#include "entry/OnePageWorksheet.h"
#include "entry/RecordConversion.h"
#include "entry/ui/RtfStream.h"
#include "import/Reformat.h"
#include "main/BooksState.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/MenuReading.h"
#include "services/OperationLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

// Global handle to the open instance; the destructor clears it only while it still points at that
// instance.
TFormTabConvert *FormTabConvert = nullptr;

namespace {

// Grid columns of the one-page worksheet dialog: the value and the index of
// the row's worksheet line.
constexpr int kConvertValueColumn = 2;
constexpr int kConvertLineColumn = 3;

// Section heading drawn as a raised, centred panel above each half of the splitter.
QLabel *reformatHeading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(3);
    return label;
}

// Trimmed text parsed as a number; callers treat any result below 1 as no valid MFN, which covers
// an empty field.
int reformatNumber(const QLineEdit *edit) {
    return StrToIntOrZero(edit->text().trimmed().toStdString());
}

// Every refusal and failure in this window uses the caption of message 140.
void reformatError(const QString &text) {
    msgbox::error(MessageCaption(140), text);
}

} // namespace

TFormTabConvert::TFormTabConvert(TBooksState &state, QWidget *parent)
    : QDialog(parent), state_(state) {
    setObjectName("FormTabConvert");
    setWindowTitle(QStringLiteral("Преобразование БД по соответствию меток полей"));
    resize(960, 560);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName("PanelTop");
    Edit1 = new QLineEdit(PanelTop);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(PanelTop);
    Edit2->setObjectName("Edit2");
    // The validators keep both range fields to non-negative integers up to 999999999. An empty
    // field still passes them, so reformatNumber has to cope with empty text.
    for (QLineEdit *edit : {Edit1, Edit2}) {
        edit->setValidator(new QIntValidator(0, 999999999, edit));
        edit->setMaximumWidth(120);
    }
    auto *top = new QHBoxLayout(PanelTop);
    top->addWidget(new QLabel(QStringLiteral("Преобразовать записи с MFN =   "), PanelTop));
    top->addWidget(Edit1);
    top->addWidget(new QLabel(QStringLiteral("  по   "), PanelTop));
    top->addWidget(Edit2);
    top->addStretch();

    // The left side holds only its heading and PanelClientLayout here. The right side is the
    // record browser, and extra width is shared 3:2 between the two.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    PanelClient = new QWidget(splitter);
    PanelClient->setObjectName("PanelClient");
    PanelClientLayout = new QVBoxLayout(PanelClient);
    PanelClientLayout->setContentsMargins(0, 0, 0, 0);
    Panel3 = reformatHeading(QStringLiteral("Для строк таблицы укажите метки полей в записи"),
                             PanelClient);
    Panel3->setObjectName("Panel3");
    PanelClientLayout->addWidget(Panel3);

    PanelRight = new QWidget(splitter);
    PanelRight->setObjectName("PanelRight");
    Panel2 = reformatHeading(QStringLiteral("Метки полей в записи: #Метка/Повторение"), PanelRight);
    Panel2->setObjectName("Panel2");
    DisplayRichEdit = new RtfTextEdit(PanelRight);
    DisplayRichEdit->setObjectName("DisplayRichEdit");
    DisplayRichEdit->setReadOnly(true);
    Panel1 = new QWidget(PanelRight);
    Panel1->setObjectName("Panel1");
    Edit3 = new QLineEdit(Panel1);
    Edit3->setObjectName("Edit3");
    Edit3->setValidator(new QIntValidator(0, 999999999, Edit3));
    Edit3->setMaximumWidth(100);
    ToolButton2 = new QToolButton(Panel1);
    ToolButton2->setObjectName("ToolButton2");
    ToolButton2->setArrowType(Qt::LeftArrow);
    ToolButton2->setToolTip(QStringLiteral("Предыдущая запись"));
    ToolButton1 = new QToolButton(Panel1);
    ToolButton1->setObjectName("ToolButton1");
    ToolButton1->setArrowType(Qt::RightArrow);
    ToolButton1->setToolTip(QStringLiteral("Следующая запись"));
    // Tool-bar buttons are for the mouse: Tab passes them by.
    ToolButton1->setFocusPolicy(Qt::NoFocus);
    ToolButton2->setFocusPolicy(Qt::NoFocus);
    auto *mfnRow = new QHBoxLayout(Panel1);
    mfnRow->addStretch();
    mfnRow->addWidget(ToolButton2);
    mfnRow->addWidget(new QLabel(QStringLiteral("MFN="), Panel1));
    mfnRow->addWidget(Edit3);
    mfnRow->addWidget(ToolButton1);
    mfnRow->addStretch();
    auto *right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(Panel2);
    right->addWidget(DisplayRichEdit, 1);
    right->addWidget(Panel1);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName("PanelBottom");
    ProgressBar1 = new QProgressBar(PanelBottom);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    // The bar stays hidden until a conversion starts and is hidden again when it ends.
    ProgressBar1->hide();
    BitBtnOK = new QPushButton(QStringLiteral("Выполнить"), PanelBottom);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnNo = new QPushButton(QStringLiteral("Отказ"), PanelBottom);
    BitBtnNo->setObjectName("BitBtnNo");
    // Enter belongs to the grid's editor (next row), never to a button.
    for (QPushButton *button : {BitBtnOK, BitBtnNo}) {
        // Neither button may be the default, otherwise Enter typed in the grid's editor would run
        // or cancel the conversion.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->addWidget(BitBtnOK);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(BitBtnNo);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PanelTop);
    layout->addWidget(splitter, 1);
    layout->addWidget(PanelBottom);

    connect(BitBtnOK, &QPushButton::clicked, this, &TFormTabConvert::BitBtnOKClick);
    connect(BitBtnNo, &QPushButton::clicked, this, &TFormTabConvert::BitBtnNoClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TFormTabConvert::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TFormTabConvert::ToolButton2Click);
    connect(Edit3, &QLineEdit::returnPressed, this, &TFormTabConvert::Edit3Enter);
    localizeForm(this);
}

TFormTabConvert::~TFormTabConvert() {
    if (FormTabConvert == this)
        FormTabConvert = nullptr;
}

// A missing or zero MaxShowPortion setting still gives one record per portion, so loadPortion
// always asks for at least one.
int TFormTabConvert::maxShowPortion() const {
    return std::max(1, state_.Settings.Int(Key("MaxShowPortion")));
}

void TFormTabConvert::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only shows the helper reports as made by the program reload the records; other show events
    // leave the browser as it was.
    if (ShownByProgram(event))
        FormShow();
}

void TFormTabConvert::FormShow() {
    ProgressBar1->hide();
    // With no database name, only lastMfn_ is reset, to 0. Every later loadPortion call then
    // returns at once, because no first MFN can be at most 0.
    lastMfn_ = 0;
    if (ConvertDatabaseName.empty())
        return;
    TStringList answer;
    if (RequestMaxMfn(ConvertDatabaseName, answer) == 1 && !answer.IsEmpty())
        lastMfn_ = std::max(0, StrToIntOrZero(answer[0]) - 1);
    currentMfn_ = 0;
    position_ = 0;
    portion_.Clear();
    DisplayRichEdit->clear();
    // The browser restarts at MFN 1. Edit3 shows 1 even when nothing was loaded, and the source
    // tags restart from record 1.
    loadPortion(1, false);
    if (!portion_.IsEmpty())
        showRecordAt(0);
    Edit3->setText(QStringLiteral("1"));
    sourceTags_.clear();
    collectSourceTags(1);
}

// MaxShowPortion records from first on (up to the last MFN) formatted with
// "@ALL", replacing the portion or appended to it.
void TFormTabConvert::loadPortion(int first, bool append) {
    if (!append)
        portion_.Clear();
    // The portion ends at the last MFN. For example, first 41 with a portion of 20 and lastMfn_ 50
    // asks for 41..50. A first beyond the end returns with the portion cleared, or untouched when
    // appending.
    const int last = std::min(first + maxShowPortion() - 1, lastMfn_);
    if (first < 1 || first > last)
        return;
    TStringList mfns;
    mfns.Append("0");
    mfns.Append(std::to_string(first));
    mfns.Append(std::to_string(last));
    TStringList answer;
    const int result = RequestFormatRecords(ConvertDatabaseName, mfns, "@ALL", answer);
    // On a failed request the error code is shown in the display, and the portion stays cleared,
    // or as it was when appending.
    if (result != 1 || answer.IsEmpty() || answer[0] != "0") {
        DisplayRichEdit->setPlainText(QStringLiteral("Записи не получены: код ") +
                                      AnsiToWide(ServerAnswerCode(result, answer)));
        return;
    }
    // Lines after the status line are records, each carrying its MFN as the line's object. The
    // absolute value is taken, and MFNs outside 1..lastMfn_ are dropped.
    for (int i = 1; i < answer.Count(); ++i) {
        const int mfn = std::abs(answer.Objects(i));
        if (mfn >= 1 && mfn <= lastMfn_)
            portion_.AddObject(answer[i], mfn);
    }
}

void TFormTabConvert::showRecordAt(int position) {
    // A position outside the portion changes nothing: the shown record and currentMfn_ stay as
    // they were.
    if (position < 0 || position >= portion_.Count())
        return;
    currentMfn_ = portion_.Objects(position);
    // The stored text has its line breaks decoded before the UTF-8 conversion. Empty text clears
    // the display instead of rendering it, but Edit3 still gets the MFN.
    const QString text = utf8ToWide(DecodeLineBreaks(portion_[position]));
    if (!text.isEmpty()) {
        DisplayRichEdit->raise();
        DisplayRichEdit->show();
        ShowCleanedRtf(text, DisplayRichEdit, DisplayRichEdit);
    } else {
        DisplayRichEdit->clear();
    }
    Edit3->setText(QString::number(currentMfn_));
}

// Adds the tags of one record to sourceTags_ without clearing the set, so callers that start over
// clear it first. On any failed or empty answer the set is left unchanged.
void TFormTabConvert::collectSourceTags(int mfn) {
    if (mfn < 1)
        return;
    TStringList mfns;
    mfns.Append("1");
    mfns.Append(std::to_string(mfn));
    TStringList answer;
    if (RequestFormatRecords(ConvertDatabaseName, mfns, "&unifor('+0')", answer) == 1 &&
        answer.Count() > 1 && answer[0] == "0")
        CollectSourceTags(answer[1], sourceTags_);
}

void TFormTabConvert::ToolButton1Click() {
    if (running_ || IsRequestInProgressMy())
        return;
    // At the end of the portion, the next portion is fetched and appended, starting after the last
    // MFN held, or after currentMfn_ when the portion is empty. If nothing comes back, the
    // position stays and the same record is shown again.
    if (position_ + 1 >= portion_.Count()) {
        const int after = portion_.IsEmpty() ? currentMfn_ : portion_.Objects(portion_.Count() - 1);
        loadPortion(after + 1, true);
    }
    if (position_ + 1 < portion_.Count())
        ++position_;
    showRecordAt(position_);
}

void TFormTabConvert::ToolButton2Click() {
    if (running_)
        return;
    // Moves back only within the loaded portion; at position 0 the first record is shown again.
    position_ = std::max(0, position_ - 1);
    showRecordAt(position_);
}

void TFormTabConvert::Edit3Enter() {
    if (running_ || IsRequestInProgressMy())
        return;
    const int mfn = reformatNumber(Edit3);
    // An MFN outside 1..lastMfn_ just restores the MFN being shown.
    if (mfn < 1 || mfn > lastMfn_) {
        Edit3->setText(QString::number(currentMfn_));
        return;
    }
    // A valid MFN starts a fresh portion at that record, and the source tags restart from it
    // alone.
    loadPortion(mfn, false);
    position_ = 0;
    showRecordAt(0);
    sourceTags_.clear();
    collectSourceTags(mfn);
}

TStringList TFormTabConvert::GridValues() const {
    TStringList values;
    if (!WorksheetGrid)
        return values;
    // Row 0 is the header, so the list holds one untrimmed value per data row. Without a grid it
    // is empty.
    for (int r = 1; r < WorksheetGrid->RowCount(); ++r)
        values.Append(WideToAnsi(WorksheetGrid->Cells(kConvertValueColumn, r)));
    return values;
}

void TFormTabConvert::ValuesToDefaults(TStringList &worksheetLines) const {
    if (!WorksheetGrid)
        return;
    std::set<int> done;
    for (int r = 1; r < WorksheetGrid->RowCount(); ++r) {
        const QString lineText = WorksheetGrid->Cells(kConvertLineColumn, r);
        const int line = lineText.isEmpty() ? -1 : lineText.toInt();
        if (line < 0 || line + 8 >= worksheetLines.Count() || !done.insert(line).second)
            continue;
        worksheetLines.Put(line + 8, WideToAnsi(WorksheetGrid->Cells(kConvertValueColumn, r)));
    }
}

std::vector<TReformatRow> TFormTabConvert::gridRows() const {
    std::vector<TReformatRow> rows;
    // Both the grid and the worksheet lines are needed. Each data row that has a line index
    // becomes one row: the target tag, prefix and mode come from entries 0, 6 and 4 of that line,
    // and the value is the trimmed cell.
    if (WorksheetGrid && WorksheetLines) {
        for (int r = 1; r < WorksheetGrid->RowCount(); ++r) {
            const QString lineText = WorksheetGrid->Cells(kConvertLineColumn, r);
            if (lineText.isEmpty())
                continue;
            const int line = lineText.toInt();
            TReformatRow row;
            row.TargetTag = WorksheetLineEntry(*WorksheetLines, line, 0);
            row.Prefix = WorksheetLineEntry(*WorksheetLines, line, 6);
            row.Mode = StrToIntOrZero(WorksheetLineEntry(*WorksheetLines, line, 4));
            row.Value = WideToAnsi(WorksheetGrid->Cells(kConvertValueColumn, r).trimmed());
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void TFormTabConvert::BitBtnOKClick() {
    if (running_ || IsRequestInProgressMy())
        return;
    // Values no format can hold, and formats that do not run, would write
    // wrong fields into every record of the range: they are refused before
    // anything is written, and the window stays for the values to be mended.
    const std::vector<TReformatRow> rows = gridRows();
    std::string badTag;
    TServerValue refused;
    if (!QuotableRows(rows, badTag, refused)) {
        reformatError(QStringLiteral("Метка ") + AnsiToWide(badTag) + QStringLiteral(": ") +
                      ValueRefusalText(refused, false));
        return;
    }
    // The current record's tags are added first, so a record only browsed to still counts.
    collectSourceTags(currentMfn_);
    // The correspondence is built against a copy, so sourceTags_ takes the tags left over only
    // after the format check passes.
    std::set<int> untaken = sourceTags_;
    TStringList correspondence;
    ReadCorrespondenceLines(ReformatCorrespondenceLines(rows, untaken), correspondence);
    const int first = reformatNumber(Edit1);
    if (!correspondence.IsEmpty()) {
        TStringList source;
        std::string error;
        // The formats are checked against the current record, or against the first of the range
        // when none is shown. If that record cannot be read, the check is skipped and the run goes
        // on.
        if (RequestReadRecord(ConvertDatabaseName, currentMfn_ > 0 ? currentMfn_ : first, false,
                              source) == 1 &&
            !source.IsEmpty() && source[0] == "0" &&
            !CheckCorrespondenceFormats(correspondence, source, ConvertDatabaseName, error)) {
            reformatError(QStringLiteral("Таблица преобразования не выполнима: ") +
                          AnsiToWide(error));
            return;
        }
    }
    sourceTags_ = untaken;

    const int last = reformatNumber(Edit2);
    // When source tags are left over, result 4 is set before asking. Declining closes the window
    // with 4. The range is validated only after the question, and a bad range also closes with 4.
    const bool warned = !sourceTags_.empty();
    if (warned) {
        const int answer = msgbox::question(
            MessageCaption(138), AnsiToWide(LostFieldsQuestion(first, last, sourceTags_)));
        setResult(4);
        if (answer != msgbox::Yes) {
            done(4);
            return;
        }
    }
    if (last < first || first < 1 || last > lastMfn_) {
        reformatError(QStringLiteral("Неверно задан интервал MFN"));
        done(4);
        return;
    }

    // While running_ is set, the other handlers do nothing, and cancel or close only request a
    // stop.
    running_ = true;
    stopRequested_ = false;
    BitBtnOK->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The store writes to the converted database and gets the DbnFLC setting and the RecUpdif flag
    // from the settings.
    TServerReformatStore store(ConvertDatabaseName, state_.Settings.Text(Key("DbnFLC")),
                               state_.Settings.On(Key("RecUpdif")));
    const TReformatResult result =
        ReformatRecords(first, last, correspondence, ConvertDatabaseName, store, [this](int p) {
            ProgressBar1->setValue(p);
            QCoreApplication::processEvents();
            return !stopRequested_;
        });
    ProgressBar1->hide();
    running_ = false;
    BitBtnOK->setEnabled(true);

    // A protocol is shown only when non-empty, but the summary with message 811 is always shown.
    // The table is stored only when there is a correspondence, and the window closes with 4 after
    // a warning, otherwise with 1.
    if (!result.Protocol.IsEmpty())
        showProtocol(result.Protocol);
    msgbox::warning(MessageCaption(138, false), MessageTable().Message(811) + QStringLiteral("\n") +
                                                    AnsiToWide(ReformatSummary(result)));
    if (!correspondence.IsEmpty())
        saveImportTable(correspondence);
    keepValues();
    done(warned ? 4 : 1);
}

void TFormTabConvert::saveImportTable(const TStringList &correspondence) {
    // The table goes to the database's server files. If writing it fails, the import menu is
    // neither offered nor touched.
    const std::string table = ReformatTableName(ConvertDatabaseName);
    TStringList answer;
    const int result = PutServerTextFile("10", ConvertDatabaseName, table,
                                         ReformatTableLines(correspondence), answer);
    if (!ServerFileWritten(result, answer)) {
        reformatError(QStringLiteral("Таблица ") + AnsiToWide(table) +
                      QStringLiteral(" не сохранена: код ") +
                      AnsiToWide(ServerAnswerCode(result, answer)));
        return;
    }
    const QString database = AnsiToWide(ConvertDatabaseName);
    if (msgbox::question(MessageCaption(138),
                         QStringLiteral("Создана таблица для импорта записей в БД ") + database +
                             QStringLiteral(" (") + AnsiToWide(table) +
                             QStringLiteral("). Включить в справочник для импорта?")) !=
        msgbox::Yes)
        return;
    std::string list = state_.Settings.Text(Key("IMPORTMnu"));
    // A menu name without an extension gets ".mnu", so "import" becomes "import.mnu".
    if (list.find('.') == std::string::npos)
        list += ".mnu";
    TStringList lines;
    GetServerTextFile("10", ConvertDatabaseName, list, lines);
    // The menu code is the table name without its last extension, so "abc.xyz" gives "abc". A name
    // with no dot is used whole.
    const std::string code = table.substr(0, table.rfind('.'));
    const TMenuAddResult added = AddMenuPairWithEndLine(lines, code, ImportListTitle);
    // A menu that comes back empty is reported as not found, and nothing is stored.
    if (lines.IsEmpty()) {
        reformatError(QStringLiteral("Не найден файл ") + AnsiToWide(list));
        return;
    }
    // The menu is stored only when AddMenuPairWithEndLine reports it extended; any other result
    // leaves the server file as it was.
    if (added != TMenuAddResult::Extended)
        return;
    const int stored = StoreMenuFile("10", ConvertDatabaseName, list, lines, answer);
    if (!ServerFileWritten(stored, answer))
        reformatError(QStringLiteral("Справочник ") + AnsiToWide(list) +
                      QStringLiteral(" не сохранен: код ") +
                      AnsiToWide(ServerAnswerCode(stored, answer)));
}

// The typed values go to the work folder for the next opening.
void TFormTabConvert::keepValues() {
    const QString folder = WorkFolder();
    // The work folder is created if missing, and the file name is encoded for the local file
    // system before saving.
    QDir().mkpath(folder);
    const QString name = folder + AnsiToWide(ConvertWorksheetName) + QStringLiteral(".txt");
    if (!GridValues().SaveToFile(QFile::encodeName(name).toStdString()))
        reformatError(QStringLiteral("Не удалось записать файл ") + name);
}

// The protocol is shown modally in the log window when one exists, and is always written to the
// operation log under this window's title.
void TFormTabConvert::showProtocol(const TStringList &protocol) {
    const QString caption = windowTitle();
    QStringList lines;
    for (int i = 0; i < protocol.Count(); ++i)
        lines.append(AnsiToWide(protocol[i]));
    if (FormLog) {
        FormLog->setWindowTitle(caption);
        FormLog->LogMemo->setPlainText(lines.join(QLatin1Char('\n')));
        FormLog->exec();
    }
    WriteOperationLog(0, caption, lines);
}

void TFormTabConvert::BitBtnNoClick() {
    reject();
}

// While records are converted, "Отказ", Escape and closing stop the run
// after the current record instead of closing the window.
void TFormTabConvert::reject() {
    if (running_) {
        stopRequested_ = true;
        return;
    }
    QDialog::reject();
}

void TFormTabConvert::closeEvent(QCloseEvent *event) {
    // During a run, closing is refused and only asks the run to stop after the current record.
    if (running_) {
        stopRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
