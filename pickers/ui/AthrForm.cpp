/*
 * Lets the user choose authority headings on two pages: a fragment page (index 0) that lists the
 * headings a word search finds, and a dictionary page (index 1) that pages through the database's
 * terms under TermPrefix. Ticking a row in either grid appends its text and value to SelectedTexts
 * and SelectedValues, which stay paired by index; SyncGridMarks then refreshes each grid's ticks.
 * SeekTerm fetches a portion of terms with their postings and records, and NextTerm walks it and
 * fetches the next portion at its end. Next scrolls by one row and stacks the row that Prev
 * replays. FormActivate runs after each program show and resets the pages for a new parameter.
 */
#include "pickers/ui/AthrForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "common/TextUtils.h"
#include "common/WordEndings.h"
#include "controls/ComboListPick.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/TickDelegate.h"
#include "controls/TypedKeyLimit.h"
#include "controls/WindowHelpers.h"
#include "pickers/Authority.h"
#include "pickers/ui/AthrFullForm.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/EditorPictures.h"
#include "worksheet/ui/PickerCalls.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>

TAthrForm *AthrForm = nullptr;

namespace {

// Column 1's item keeps the heading's tag under this role, because its object already holds the
// occurrence.
constexpr int kTagRole = Qt::UserRole + 1;
// The format of every hit and record request here; AuthorityRecordFromHit reads the lines these
// requests return.
const char *const kHitFormat = "mpl,&UNIFOR('+0')";

// Column 1 shows the row's status as a picture: a heading with references
// ("3") and a see reference ("1"); "0" and an empty status show none.
class TStatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Row 0 is the title row and is painted as usual. Other rows draw the cell's background and
    // selection without its text, then the picture centred in a 14-pixel square.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        if (index.row() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString status = index.data().toString();
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QStyle *style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        if (status != QLatin1String("3") && status != QLatin1String("1"))
            return;
        const QIcon icon =
            style->standardIcon(status == QLatin1String("3") ? QStyle::SP_FileDialogDetailedView
                                                             : QStyle::SP_ArrowRight);
        const QRect box(option.rect.center() - QPoint(6, 6), QSize(14, 14));
        icon.paint(painter, box);
    }
};

bool beginsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Each grid has a title row and three columns: the tick, the status and the heading text. Column
// 0's object is the row's index in SelectedTexts (-1 when not chosen), column 1's is the
// occurrence and column 2's is the record's MFN.
TMyAdvStringGrid *makeGrid(QWidget *parent, const char *name) {
    auto *grid = new TMyAdvStringGrid(parent);
    grid->setObjectName(name);
    grid->setToolTip(QStringLiteral("@585"));
    grid->SetColCount(3);
    // Two rows, so that one data row is there even when nothing is listed.
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCellsKeepCurrent(true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setColumnWidth(0, 19);
    grid->setColumnWidth(1, 19);
    // The titles of the tick and status columns are pictures 44 and 50.
    grid->setItemDelegateForColumn(0, new TTitlePictureDelegate(grid, 44, new TTickDelegate(grid)));
    grid->setItemDelegateForColumn(1,
                                   new TTitlePictureDelegate(grid, 50, new TStatusDelegate(grid)));
    // Only the left button makes a row current: Insert, the full view and
    // Enter act on the current row. The form's own viewport filters, added
    // later, see every event first.
    new TLeftButtonSelectsFilter(grid);
    return grid;
}

} // namespace

// The list of chosen headings; its own button takes the current one to the dictionary page.
TAthrSelForm::TAthrSelForm(TAthrForm *picker)
    : TChosenListForm(picker, QStringLiteral("@800"), QStringLiteral("DicBitBtn")),
      picker_(picker) {
    setObjectName("AthrSelForm");
    DicBitBtn = ownButton();
    connect(DicBitBtn, &QPushButton::clicked, this, &TAthrSelForm::DicBitBtnClick);
}

const TStringList &TAthrSelForm::ChosenTexts() const {
    // This is the picker's list itself, so the form shows the choices as they stand.
    return picker_->SelectedTexts;
}

void TAthrSelForm::ForgetChosen(int row) {
    // Texts and values are deleted at the same row so they stay paired. Both grids' marks are then
    // synced, because the indexes held in their tick columns move down.
    picker_->SelectedTexts.Delete(row);
    picker_->SelectedValues.Delete(row);
    picker_->SyncGridMarks(picker_->TRMStringGrid);
    picker_->SyncGridMarks(picker_->FragStringGrid);
    picker_->UpdateSelectedCaption();
}

void TAthrSelForm::DicBitBtnClick() {
    QListWidgetItem *item = SelListBox->currentItem();
    if (!item)
        return;
    QString text = item->text();
    // A leading double quote is dropped from the key. Switching to the dictionary page, if it was
    // not on show, empties the key quietly; PutKey then sets the whole key and starts the key
    // timer, which fills the page from it.
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    picker_->AthrTabbedNotebook->setCurrentIndex(1);
    picker_->PutKey(text);
    accept();
}

TAthrForm::TAthrForm(QWidget *parent) : QDialog(parent) {
    setObjectName("AthrForm");
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(540);
    resize(560, 440);

    AthrTabbedNotebook = new QTabWidget(this);
    AthrTabbedNotebook->setObjectName("AthrTabbedNotebook");
    auto *fragPage = new QWidget;
    FragLabel = new QLabel(QStringLiteral("@91"), fragPage);
    FragLabel->setObjectName("FragLabel");
    FragComboBox = new THSHintTntComboBox(fragPage);
    FragComboBox->setObjectName("FragComboBox");
    FragComboBox->setEditable(true);
    FragComboBox->setInsertPolicy(QComboBox::NoInsert);
    FragComboBox->installEventFilter(this);
    // Enter reaches the editable box's line edit, so the filter watches both.
    FragComboBox->lineEdit()->installEventFilter(this);
    FragBitBtn = new QPushButton(QStringLiteral("@718"), fragPage);
    FragBitBtn->setObjectName("FragBitBtn");
    FragBitBtn->setAutoDefault(false);
    FragStringGrid = makeGrid(fragPage, "FragStringGrid");
    FragStringGrid->installEventFilter(this);
    auto *fragTop = new QHBoxLayout;
    fragTop->addWidget(FragLabel);
    fragTop->addWidget(FragComboBox, 1);
    fragTop->addWidget(FragBitBtn);
    auto *fragLayout = new QVBoxLayout(fragPage);
    fragLayout->addLayout(fragTop);
    fragLayout->addWidget(FragStringGrid, 1);

    auto *dictPage = new QWidget;
    // The paging buttons repeat while held, across the page's whole width.
    PrevTRMBitBtn = new TLoopSpeedButtonEx(dictPage);
    PrevTRMBitBtn->setText(QStringLiteral("@10"));
    PrevTRMBitBtn->setObjectName("PrevTRMBitBtn");
    PrevTRMBitBtn->setEnabled(false);
    NextTRMBitBtn = new TLoopSpeedButtonEx(dictPage);
    NextTRMBitBtn->setText(QStringLiteral("@13"));
    NextTRMBitBtn->setObjectName("NextTRMBitBtn");
    for (QToolButton *button : {PrevTRMBitBtn, NextTRMBitBtn})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TRMStringGrid = makeGrid(dictPage, "TRMStringGrid");
    // The rows on show are the whole page: there is no scroll bar, paging is done by the buttons
    // and keys, and LayoutTermGrid fits the row count to the height.
    TRMStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TRMStringGrid->installEventFilter(this);
    // The viewport gets its own filter, for resizes and wheel turns.
    TRMStringGrid->viewport()->installEventFilter(this);
    auto *dictLayout = new QVBoxLayout(dictPage);
    dictLayout->addWidget(PrevTRMBitBtn);
    dictLayout->addWidget(TRMStringGrid, 1);
    dictLayout->addWidget(NextTRMBitBtn);
    AthrTabbedNotebook->addTab(fragPage, QStringLiteral("@304"));
    AthrTabbedNotebook->addTab(dictPage, QStringLiteral("@9"));

    auto *keyLabel = new QLabel(QStringLiteral("@15"), this);
    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName("KeyEdit");
    // A chosen heading or a full view's key goes in whole, so that the
    // dictionary is positioned at the whole heading.
    KeyEdit->setValidator(new TTypedKeyLimit(KeyEdit, puttingKey_));
    KeyEdit->setToolTip(QStringLiteral("@382"));
    KeyEdit->installEventFilter(this);
    KeyEditTimer = new QTimer(this);
    KeyEditTimer->setObjectName("KeyEditTimer");
    KeyEditTimer->setInterval(300);
    CompleteBitBtn = new QPushButton(QStringLiteral("@227"), this);
    CompleteBitBtn->setObjectName("CompleteBitBtn");
    CompleteBitBtn->setAutoDefault(false);
    SelectedBitBtn = new QPushButton(this);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    SelectedBitBtn->setAutoDefault(false);
    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setAutoDefault(false);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(false);
    auto *keys = new QHBoxLayout;
    keys->addWidget(keyLabel);
    keys->addWidget(KeyEdit, 1);
    keys->addWidget(CompleteBitBtn);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(OKBitBtn);
    bottom->addWidget(SelectedBitBtn);
    bottom->addStretch();
    bottom->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AthrTabbedNotebook, 1);
    layout->addLayout(keys);
    layout->addLayout(bottom);

    AthrSelForm = new TAthrSelForm(this);
    AthrFullForm = new TAthrFullForm(this);

    connect(FragBitBtn, &QPushButton::clicked, this, &TAthrForm::FragBitBtnClick);
    // A text chosen from the drop-down list searches at once; Enter in the box
    // searches through the key filter.
    new TComboListPick(FragComboBox, [this] { FragBitBtnClick(); });
    connect(PrevTRMBitBtn, &QToolButton::clicked, this, &TAthrForm::PrevTRMBitBtnClick);
    connect(NextTRMBitBtn, &QToolButton::clicked, this, &TAthrForm::NextTRMBitBtnClick);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TAthrForm::SelectedBitBtnClick);
    connect(CompleteBitBtn, &QPushButton::clicked, this, &TAthrForm::CompleteBitBtnClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TAthrForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // start() restarts a running timer, so the page follows the key 300 ms after the last change.
    connect(KeyEdit, &QLineEdit::textChanged, this, [this] { KeyEditTimer->start(); });
    connect(KeyEditTimer, &QTimer::timeout, this, &TAthrForm::KeyEditTimerTimer);
    // A scanned barcode is searched at once.
    RegisterKeyEdit(KeyEdit, {{}, [this] { KeyEditTimerTimer(); }});
    for (TMyAdvStringGrid *grid : {FragStringGrid, TRMStringGrid}) {
        // A cell too narrow for its text shows it whole as the grid's hint.
        new TMouseMoveFilter(grid->viewport(),
                             [this, grid](int x, int y) { ShowClippedTextHint(grid, x, y, this); });
        connect(grid, &QTableWidget::cellClicked, this, [this, grid](int row, int column) {
            // A click in the tick column ticks or unticks the row.
            if (column == 0)
                ToggleRow(grid, row);
        });
        // A double click acts on the tick whatever column it hit; on the tick
        // itself its first click has toggled it already, so it ends as it was.
        new TLeftDoubleClick(
            grid, [this, grid](const QModelIndex &index) { ToggleRow(grid, index.row()); });
    }
    connect(AthrTabbedNotebook, &QTabWidget::currentChanged, this, [this](int page) {
        // The key is emptied without starting the key timer, so the page keeps its rows.
        ClearKeyEditQuietly();
        const int row = FragStringGrid->Row();
        // The fragment box gets the focus when the fragment page has no current heading; otherwise
        // the key edit does.
        if (page == 0 && (row < 1 || FragStringGrid->Cells(2, row).isEmpty()))
            FragComboBox->setFocus();
        else
            KeyEdit->setFocus();
    });
    // A localized font size other than 8 is given to the grids, the fragment box and the key edit.
    if (const int size = localizeLibraryForm(this); size != 8) {
        SetControlFontSize(FragStringGrid, size);
        SetControlFontSize(TRMStringGrid, size);
        SetControlFontSize(FragComboBox, size);
        SetControlFontSize(KeyEdit, size);
    }
    // The dictionary page is shown first.
    AthrTabbedNotebook->setCurrentIndex(1);
    UpdateSelectedCaption();
}

void TAthrForm::reject() {
    // Cancel, Escape and the close box end the dialog with result 2, not QDialog::Rejected (0).
    done(2);
}

void TAthrForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show made by the program activates the form; FormActivate is queued so that it runs
    // after the show event is done.
    if (!ShownByProgram(event))
        return;
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TAthrForm::setCaption() {
    // An empty heading type counts as "0". Types 0 to 3 give message 805 followed by one of
    // messages 806 to 809 in quotes, so "2" takes 808. Type 4 gives message 810, and any other
    // type leaves the title as it was.
    const char type = HeadingType.empty() ? '0' : HeadingType[0];
    if (type >= '0' && type <= '3')
        setWindowTitle(MessageTable().Message(805) + QStringLiteral(" - \"") +
                       MessageTable().Message(806 + (type - '0')) + QLatin1Char('"'));
    else if (type == '4')
        setWindowTitle(MessageTable().Message(810));
}

void TAthrForm::FormActivate() {
    // Choices never carry over from a previous show.
    SelectedTexts.Clear();
    SelectedValues.Clear();
    UpdateSelectedCaption();
    // The same parameter as last time keeps both pages and their positions; with the choices
    // cleared, the sync only unticks the rows.
    if (!InputParam.empty() && InputParam == LastParam) {
        SyncGridMarks(TRMStringGrid);
        SyncGridMarks(FragStringGrid);
        KeyEdit->setFocus();
        return;
    }
    // LastParam is taken before the reset, so the next show with this parameter skips it.
    LastParam = InputParam;
    const TAuthorityParameter parameter = ParseAuthorityParameter(InputParam);
    DbName = parameter.DbName;
    TermPrefix = parameter.TermPrefix;
    HeadingType = parameter.HeadingType;
    setCaption();
    AthrTabbedNotebook->setCurrentIndex(1);
    clearTermRows(1);
    AthrFullForm->LoadFormatMenu(DbName);
    const TAuthorityFormats formats = AuthorityFormatsOf(parameter.FormatPart, DbName);
    DisplayFormat = formats.Display;
    ValueFormat = formats.Value;
    KeyFormat = formats.Key;
    // The fragment grid is cut back to one empty row. Every fragment list, the dictionary portion
    // with its record cache, and the stack of earlier rows are emptied.
    FragStringGrid->SetRowCount(2);
    for (int c = 0; c < 3; ++c) {
        FragStringGrid->SetCellText(c, 1, QString());
        FragStringGrid->SetObject(c, 1, 0);
    }
    FragComboBox->setEditText(QString());
    FragKeys.Clear();
    FragTexts.Clear();
    FragStatus.Clear();
    PortionTerms.Clear();
    PortionPostings.Clear();
    RecordCache.Clear();
    PortionIndex = -1;
    PrevRowTexts.Clear();
    PrevRowStatus.Clear();
    PrevRowTags.clear();
    PrevTRMBitBtn->setEnabled(false);
    // Emptying the edit starts the key timer, which fills the page from the
    // start of the prefix; an empty edit starts it all the same.
    if (KeyEdit->text().isEmpty())
        KeyEditTimer->start();
    else
        KeyEdit->clear();
    KeyEdit->setFocus();
}

void TAthrForm::UpdateSelectedCaption() {
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(SelectedTexts.Count()) + QStringLiteral(")"));
}

void TAthrForm::PutKey(const QString &key) {
    // puttingKey_ is true only while the text is being set, so TTypedKeyLimit lets the whole key
    // in; textChanged still starts the key timer.
    puttingKey_ = true;
    KeyEdit->setText(key);
    puttingKey_ = false;
}

void TAthrForm::ClearKeyEditQuietly() {
    // Signals are blocked so that emptying the edit neither starts the key timer nor refills the
    // page.
    const QSignalBlocker blocker(KeyEdit);
    KeyEdit->clear();
}

void TAthrForm::SyncGridMarks(TMyAdvStringGrid *grid) {
    // Rows are read down to the first one without text. A row is ticked when its text is among
    // SelectedTexts, so equal texts are ticked together, and its tick column's object gets that
    // index or -1. Only cells that change are written.
    for (int r = 1; r < grid->RowCount(); ++r) {
        const QString text = grid->Cells(2, r);
        if (text.isEmpty())
            break;
        const int index = SelectedTexts.IndexOf(text.toStdString());
        const QString mark = index >= 0 ? QStringLiteral("1") : QStringLiteral("0");
        if (grid->Cells(0, r) != mark)
            grid->SetCellText(0, r, mark);
        if (grid->Objects(0, r) != index)
            grid->SetObject(0, r, index);
    }
}

int TAthrForm::GetCachedRecord(int mfn, TStringList &record) const {
    // Only records of the current portion are cached, found by MFN. An MFN of 0 or less, or one
    // not cached, gives a new empty record and -1; a cached one gives 0.
    const int at = RecordCache.IndexOfObject(mfn);
    if (at < 0 || mfn <= 0) {
        InitNewRecord(record);
        return -1;
    }
    AuthorityRecordFromHit(RecordCache[at], record);
    return 0;
}

void TAthrForm::readRecord(int mfn, TStringList &record) const {
    // An uncached record with a positive MFN is read from the server; with an MFN of 0 or less the
    // record stays empty.
    if (GetCachedRecord(mfn, record) < 0 && mfn > 0)
        RequestReadRecord(DbName, mfn, false, record);
}

std::string TAthrForm::rowKey(const THeadingRow &heading) const {
    // Without a key format the rows show their terms without the prefix, and
    // that text finds the term again.
    if (KeyFormat.empty())
        return heading.Text.toStdString();
    TStringList record;
    readRecord(heading.Mfn, record);
    // With a key format, the key comes from the row's record, tag and occurrence.
    return ApplyHeadingFormat(KeyFormat, record, DbName, heading.Tag, heading.Occurrence);
}

void TAthrForm::KeyEditTimerTimer() {
    if (IsRequestInProgressMy())
        return; // the timer stays on and tries again
    KeyEditTimer->stop();
    // On the fragment page the key only moves the current row, to the first key in FragKeys'
    // sorted order whose start, as long as the key, is not below it. Example: key "AB" against
    // "AA", "ABX", "B" stops at "ABX". A key beyond all keys leaves the row as it is. FragKeys'
    // index i is grid row i + 1.
    if (AthrTabbedNotebook->currentIndex() == 0) {
        const std::string key = UpperCaseUtf8(KeyEdit->text().toStdString());
        for (int i = 0; i < FragKeys.Count(); ++i) {
            if (FragKeys[i].substr(0, key.size()) >= key) {
                FragStringGrid->FocusCell(2, i + 1);
                return;
            }
        }
        return;
    }
    // On the dictionary page a new key starts a new page, so the rows that Prev would replay no
    // longer apply.
    PrevRowTexts.Clear();
    PrevRowStatus.Clear();
    PrevRowTags.clear();
    PrevTRMBitBtn->setEnabled(false);
    FillTermPage(TermPrefix + KeyEdit->text().toStdString());
}

std::string TAthrForm::SeekTerm(const std::string &rawKey) {
    // Keys are compared in upper case and without trailing blanks.
    std::string key = UpperCaseUtf8(rawKey);
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    const int count = PortionTerms.Count();
    // A key that lies from the portion's first term to its second-to-last is found without a
    // request, at the first term not below it.
    if (count > 1 && key >= PortionTerms[0] && key <= PortionTerms[count - 2]) {
        for (int i = 0; i < count; ++i) {
            if (PortionTerms[i] >= key) {
                PortionIndex = i;
                return PortionTerms[i];
            }
        }
    }
    // Otherwise the portion, its postings and the record cache are replaced by a fetch from the
    // key.
    PortionIndex = -1;
    PortionTerms.Clear();
    PortionPostings.Clear();
    RecordCache.Clear();
    TStringList answer;
    // Three times the grid's row count of terms is asked for: for example, 12 rows ask for 36. A
    // result other than 1, or an answer without terms, leaves the portion empty and returns an
    // empty string.
    if (RequestTerms(DbName, TDictionaryTerm::Of({}, key), 3 * TRMStringGrid->RowCount(), answer) !=
            1 ||
        answer.Count() < 2)
        return {};
    // Terms whose object is 0 or less are dropped.
    for (int i = 1; i < answer.Count(); ++i) {
        if (answer.Objects(i) > 0)
            PortionTerms.AddObject(answer[i], answer.Objects(i));
    }
    if (PortionTerms.IsEmpty())
        return {};
    std::vector<TDictionaryTerm> terms;
    for (const auto &term : PortionTerms)
        terms.push_back(TDictionaryTerm::FromServer(term.text));
    TStringList postings;
    // The postings must come one per kept term after the answer's first line; otherwise the
    // portion is dropped.
    if (RequestPostingsForTerms(DbName, terms, postings) != 1 ||
        postings.Count() != PortionTerms.Count() + 1) {
        PortionTerms.Clear();
        return {};
    }
    TStringList mfns;
    // The MFN list starts with its count, followed by the MFN from the first part of each posting,
    // in term order.
    mfns.Append(std::to_string(PortionTerms.Count()));
    for (int i = 1; i < postings.Count(); ++i) {
        PortionPostings.AddObject(postings[i], postings.Objects(i));
        mfns.Append(std::to_string(GetHashPartInt(postings[i], 0)));
    }
    TStringList records;
    // A failed format request drops the terms and postings, so a later SeekTerm fetches again.
    if (RequestFormatRecords(DbName, mfns, kHitFormat, records) != 1 || records.Count() < 2) {
        PortionTerms.Clear();
        PortionPostings.Clear();
        return {};
    }
    for (int i = 1; i < records.Count(); ++i)
        RecordCache.AddObject(records[i], records.Objects(i));
    PortionIndex = 0;
    return PortionTerms[0];
}

std::string TAthrForm::NextTerm() {
    const int count = PortionTerms.Count();
    // Inside the portion, the next term is taken without a request.
    if (PortionIndex >= 0 && PortionIndex < count - 1)
        return PortionTerms[++PortionIndex];
    if (count <= 1)
        return {};
    // At the portion's end, a new portion is fetched from its last term, which becomes the new
    // portion's first; the term after it is returned. A portion of one term yields nothing more.
    const std::string last = PortionTerms[count - 1];
    if (SeekTerm(last).empty())
        return {};
    return PortionIndex < PortionTerms.Count() - 1 ? PortionTerms[++PortionIndex] : std::string();
}

std::string TAthrForm::CurrentPosting() const {
    // The posting at PortionIndex, which runs parallel to PortionTerms; empty when there is no
    // current term.
    return PortionIndex < 0 || PortionIndex >= PortionPostings.Count()
               ? std::string()
               : PortionPostings[PortionIndex];
}

TAthrForm::THeadingRow TAthrForm::headingFromPosting(const std::string &term) {
    // The posting's three parts are the MFN, the tag and the occurrence; any occurrence below 1
    // counts as 1.
    const std::string posting = CurrentPosting();
    THeadingRow row;
    row.Mfn = static_cast<int>(GetHashPartInt(posting, 0));
    row.Tag = static_cast<int>(GetHashPartInt(posting, 1));
    row.Occurrence = std::max(1, static_cast<int>(GetHashPartInt(posting, 2)));
    TStringList record;
    readRecord(row.Mfn, record);
    row.Status = QString::fromStdString(HeadingStatus(record, row.Tag));
    std::string text;
    // Without a display format the row shows the term without the prefix and trailing blanks: for
    // example, prefix "T=" and term "T=SMITH " show "SMITH".
    if (DisplayFormat.empty()) {
        text = beginsWith(term, TermPrefix) ? term.substr(TermPrefix.size()) : term;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    } else {
        text = ApplyHeadingFormat(DisplayFormat, record, DbName, row.Tag, row.Occurrence);
    }
    row.Text = QString::fromStdString(text);
    return row;
}

TAthrForm::THeadingRow TAthrForm::rowAt(int row) const {
    // Reads back what setRow wrote: text and MFN from column 2, status and occurrence from column
    // 1, and the tag from column 1's role.
    THeadingRow heading;
    heading.Text = TRMStringGrid->Cells(2, row);
    heading.Mfn = TRMStringGrid->Objects(2, row);
    heading.Status = TRMStringGrid->Cells(1, row);
    heading.Occurrence = TRMStringGrid->Objects(1, row);
    if (QTableWidgetItem *item = TRMStringGrid->item(row, 1))
        heading.Tag = item->data(kTagRole).toInt();
    return heading;
}

void TAthrForm::setRow(int row, const THeadingRow &heading) {
    TRMStringGrid->SetCellText(2, row, heading.Text);
    TRMStringGrid->SetObject(2, row, heading.Mfn);
    TRMStringGrid->SetCellText(1, row, heading.Status);
    TRMStringGrid->SetObject(1, row, heading.Occurrence);
    TRMStringGrid->CellItem(1, row)->setData(kTagRole, heading.Tag);
    // An empty row gets no tick text and -1 as its index; a chosen text gets "1" and its index in
    // SelectedTexts.
    const int index =
        heading.Text.isEmpty() ? -1 : SelectedTexts.IndexOf(heading.Text.toStdString());
    TRMStringGrid->SetCellText(0, row,
                               heading.Text.isEmpty() ? QString()
                               : index >= 0           ? QStringLiteral("1")
                                                      : QStringLiteral("0"));
    TRMStringGrid->SetObject(0, row, index);
}

void TAthrForm::clearTermRows(int from) {
    // Every row from the given one to the end becomes an empty row.
    for (int r = from; r < TRMStringGrid->RowCount(); ++r)
        setRow(r, THeadingRow{});
}

std::string TAthrForm::shownTerm(std::string term, THeadingRow &heading) {
    // Terms whose heading shows no text are skipped. The walk ends with an empty result at the
    // first term outside the prefix or at the dictionary's end, and with an empty prefix only the
    // end stops it. heading keeps the last row built.
    while (!term.empty() && beginsWith(term, TermPrefix)) {
        heading = headingFromPosting(term);
        if (!heading.Text.isEmpty())
            return term;
        term = NextTerm();
    }
    return {};
}

void TAthrForm::FillTermPage(const std::string &key) {
    // Without a database the rows stay as they are.
    if (DbName.empty())
        return;
    TScopedWaitCursor wait;
    THeadingRow heading;
    std::string term = shownTerm(SeekTerm(key), heading);
    int row = 1;
    while (!term.empty() && row < TRMStringGrid->RowCount()) {
        setRow(row++, heading);
        // Stopping once the last row is set spares a NextTerm call, which at a portion's end would
        // fetch a new portion for a row that is not shown.
        if (row >= TRMStringGrid->RowCount())
            break;
        term = shownTerm(NextTerm(), heading);
    }
    clearTermRows(row);
    TRMStringGrid->FocusCell(2, 1);
    const int last = TRMStringGrid->RowCount() - 1;
    // Next is offered only when the page's last row is filled; whether another heading follows is
    // found out on the click.
    NextTRMBitBtn->setEnabled(last >= 1 && !TRMStringGrid->Cells(2, last).isEmpty());
}

void TAthrForm::NextTRMBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    ClearKeyEditQuietly();
    const int last = TRMStringGrid->RowCount() - 1;
    const THeadingRow lastRow = rowAt(last);
    if (last < 1 || lastRow.Text.isEmpty()) {
        NextTRMBitBtn->setEnabled(false);
        return;
    }
    // The dictionary is positioned at the last row's heading by its key, so NextTerm gives the
    // heading after it.
    SeekTerm(TermPrefix + rowKey(lastRow));
    THeadingRow heading;
    // When no heading follows, the page stays as it is and Next is turned off.
    if (shownTerm(NextTerm(), heading).empty()) {
        NextTRMBitBtn->setEnabled(false);
        return;
    }
    // The first row goes on the stack that Prev replays, the rows move up one, and the new heading
    // takes the last row: Next scrolls by one row.
    const THeadingRow first = rowAt(1);
    PrevRowTexts.AddObject(first.Text.toStdString(), first.Mfn);
    PrevRowStatus.AddObject(first.Status.toStdString(), first.Occurrence);
    PrevRowTags.push_back(first.Tag);
    PrevTRMBitBtn->setEnabled(true);
    for (int r = 1; r < last; ++r)
        setRow(r, rowAt(r + 1));
    setRow(last, heading);
}

void TAthrForm::PrevTRMBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    ClearKeyEditQuietly();
    if (PrevRowTexts.IsEmpty()) {
        PrevTRMBitBtn->setEnabled(false);
        return;
    }
    // The last row scrolled off is on top of the stack; refilling the page from its key moves the
    // page back by one row.
    const int top = PrevRowTexts.Count() - 1;
    THeadingRow former;
    former.Text = QString::fromStdString(PrevRowTexts[top]);
    former.Mfn = PrevRowTexts.Objects(top);
    former.Occurrence = PrevRowStatus.Objects(top);
    former.Tag = PrevRowTags.back();
    FillTermPage(TermPrefix + rowKey(former));
    PrevRowTexts.Delete(top);
    PrevRowStatus.Delete(top);
    PrevRowTags.pop_back();
    PrevTRMBitBtn->setEnabled(!PrevRowTexts.IsEmpty());
    NextTRMBitBtn->setEnabled(true);
}

void TAthrForm::FragBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    TStringList stopWords;
    // Stop words come from the database's own .STW file and are converted from 8-bit to UTF-8 to
    // match the text.
    GetServerTextFile("10", DbName, DbName + ".STW", stopWords);
    for (int i = 0; i < stopWords.Count(); ++i)
        stopWords.Put(i, AnsiToUtf8Text(stopWords[i]));
    const QString text = FragComboBox->currentText();
    TStringList words;
    SplitIntoWords(UpperCaseUtf8(text.toStdString()), {}, stopWords, true, &WsState().Alphabet,
                   words);
    // A new text is added to the drop-down list once, and the box shows the text again whether or
    // not it has words.
    if (!text.isEmpty() && FragComboBox->findText(text) < 0)
        FragComboBox->addItem(text);
    FragComboBox->setEditText(text);
    // A text made only of stop words searches nothing and leaves the grid as it was.
    if (words.IsEmpty())
        return;
    FragKeys.Clear();
    FragTexts.Clear();
    FragStatus.Clear();
    // A look-up that only shows: what cannot stand in a term is left out.
    TSearchQuery expression;
    for (int i = 0; i < words.Count(); ++i)
        expression *= TSearchQuery::Lenient("K=", words[i],
                                            WsState().Settings.Morphology ? TTermForm::Morphology
                                                                          : TTermForm::Truncated);
    TStringList answer;
    RequestSearch(DbName, expression, 0, 1, kHitFormat, answer);
    // An answer of two lines or fewer has no hits: the grid is cut to one empty row and a warning
    // is shown.
    if (answer.Count() <= 2) {
        FragStringGrid->SetRowCount(2);
        for (int c = 0; c < 3; ++c) {
            FragStringGrid->SetCellText(c, 1, QString());
            FragStringGrid->SetObject(c, 1, 0);
        }
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(154));
        return;
    }
    TScopedWaitCursor wait;
    const TAuthorityFormats formats{DisplayFormat, ValueFormat, KeyFormat};
    for (int i = 2; i < answer.Count(); ++i) {
        TStringList record;
        AuthorityRecordFromHit(answer[i], record);
        // A hit can give several rows. FragTexts and FragStatus keep them in the order found, with
        // MFN and occurrence as objects; FragKeys holds each row's key, with its index in those
        // lists as object.
        for (const TAuthorityRow &row :
             AuthorityFragmentRows(record, answer.Objects(i), DbName, formats)) {
            FragKeys.AddObject(row.Key, FragTexts.Count());
            FragTexts.AddObject(row.Text, row.Mfn);
            FragStatus.AddObject(row.Status, row.Occurrence);
        }
    }
    // Only the keys are sorted. fillFragGrid reaches the texts through the keys' objects, so the
    // grid lists the rows in key order.
    FragKeys.CustomSort(CompareUtf8ListItems);
    fillFragGrid();
    SyncGridMarks(FragStringGrid);
    FragStringGrid->FocusCell(2, 1);
    KeyEdit->setFocus();
}

void TAthrForm::fillFragGrid() {
    // At least one data row stays even without entries.
    FragStringGrid->SetRowCount(std::max(2, FragKeys.Count() + 1));
    // Hits whose headings all lack a text leave one empty row.
    if (FragKeys.IsEmpty()) {
        for (int c = 0; c < 3; ++c) {
            FragStringGrid->SetCellText(c, 1, QString());
            FragStringGrid->SetObject(c, 1, 0);
        }
    }
    // Row r shows the entry that FragKeys names at r - 1. Every tick starts off, and SyncGridMarks
    // then sets the chosen ones.
    for (int r = 1; r <= FragKeys.Count(); ++r) {
        const int entry = FragKeys.Objects(r - 1);
        FragStringGrid->SetCellText(0, r, QStringLiteral("0"));
        FragStringGrid->SetObject(0, r, -1);
        FragStringGrid->SetCellText(1, r, QString::fromStdString(FragStatus[entry]));
        FragStringGrid->SetObject(1, r, FragStatus.Objects(entry));
        FragStringGrid->SetCellText(2, r, QString::fromStdString(FragTexts[entry]));
        FragStringGrid->SetObject(2, r, FragTexts.Objects(entry));
    }
}

void TAthrForm::ToggleRow(TMyAdvStringGrid *grid, int row) {
    // Nothing is toggled while a request runs, on the title row, past the grid's end or on an
    // empty row.
    if (IsRequestInProgressMy() || row < 1 || row >= grid->RowCount() ||
        grid->Cells(2, row).isEmpty())
        return;
    grid->FocusCell(2, row);
    const int index = grid->Objects(0, row);
    // A ticked row whose index is in range loses its text and value at that index; any other row
    // is added.
    if (grid->Cells(0, row) == QStringLiteral("1") && index >= 0 && index < SelectedTexts.Count()) {
        SelectedTexts.Delete(index);
        SelectedValues.Delete(index);
    } else {
        // With AllowMultiple false, a second choice is refused with a warning and nothing changes.
        if (!AllowMultiple && SelectedTexts.Count() > 0) {
            msgbox::warning(MessageTable().Message(138), MessageTable().Message(147));
            return;
        }
        const int mfn = grid->Objects(2, row);
        const int occurrence = grid->Objects(1, row);
        int tag = StatusTag(grid->Cells(1, row).toStdString());
        // A heading of another field keeps the tag of its posting.
        if (tag == 0 && grid == TRMStringGrid)
            tag = rowAt(row).Tag;
        const std::string text = grid->Cells(2, row).toStdString();
        SelectedTexts.Append(text);
        // Without a value format the heading's value is the text its row shows.
        if (ValueFormat.empty()) {
            SelectedValues.Append(text);
        } else {
            TStringList record;
            readRecord(mfn, record);
            // The value format is applied to the row's record with its tag and occurrence.
            SelectedValues.Append(ApplyHeadingFormat(ValueFormat, record, DbName, tag, occurrence));
        }
    }
    // Both grids are synced, because the same heading can be listed in each and any addition or
    // removal shifts the indexes.
    SyncGridMarks(TRMStringGrid);
    SyncGridMarks(FragStringGrid);
    UpdateSelectedCaption();
}

void TAthrForm::CompleteBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    // The current row of the page on show is viewed whole; the title row, or an MFN of 0 or less,
    // opens nothing.
    TMyAdvStringGrid *grid =
        AthrTabbedNotebook->currentIndex() == 0 ? FragStringGrid : TRMStringGrid;
    const int row = grid->Row();
    const int mfn = row >= 1 ? grid->Objects(2, row) : 0;
    if (mfn <= 0)
        return;
    // The full view is given the MFN and the row's text before it is shown.
    AthrFullForm->RecordMfn = mfn;
    AthrFullForm->RowText = grid->Cells(2, row).toStdString();
    ShowModalForKeyboard(AthrFullForm, this);
}

void TAthrForm::SelectedBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    // With nothing chosen, the list is not shown.
    if (SelectedTexts.Count() > 0)
        ShowModalForKeyboard(AthrSelForm, this);
}

void TAthrForm::OKBitBtnClick() {
    // OK with nothing chosen keeps the dialog open.
    if (IsRequestInProgressMy() || SelectedValues.Count() == 0)
        return;
    // With a result format, every value is joined into one value that replaces the list, while
    // SelectedTexts keeps one entry per choice.
    if (!ResultFormat.empty()) {
        std::vector<std::string> values;
        for (int i = 0; i < SelectedValues.Count(); ++i)
            values.push_back(SelectedValues[i]);
        const std::string joined = JoinByResultFormat(values, ResultFormat, false);
        SelectedValues.Clear();
        SelectedValues.Append(joined);
    }
    accept();
}

void TAthrForm::LayoutTermGrid() {
    if (IsRequestInProgressMy())
        return;
    // A section's height includes its grid line.
    const int step = std::max(1, TRMStringGrid->verticalHeader()->defaultSectionSize());
    const int height = TRMStringGrid->viewport()->height();
    const int rows = height / step;
    // A viewport with room for the title row alone, or less, changes nothing.
    if (rows <= 1)
        return;
    const bool changed = rows != TRMStringGrid->RowCount();
    // The first and current headings are read before the row count changes, because the change can
    // drop their rows.
    const THeadingRow first = rowAt(1);
    const THeadingRow current =
        TRMStringGrid->Row() >= 1 ? rowAt(TRMStringGrid->Row()) : THeadingRow{};
    if (changed)
        TRMStringGrid->SetRowCount(rows);
    // The rows fill the grid exactly: the pixels left over go one each to the
    // rows from the top, starting again at the top while some are left.
    const int spare = height - rows * step;
    // The rows include the title row. Example: a 250-pixel viewport with 21-pixel rows takes 11
    // rows with 19 pixels spare, so each row gets 1 more pixel and the first 8 rows one more
    // again: 8 × 23 + 3 × 22 = 250.
    for (int r = 0; r < rows; ++r)
        TRMStringGrid->setRowHeight(r, step + spare / rows + (r < spare % rows ? 1 : 0));
    // Only a new row count refills the page, and then only when the first row has a heading and a
    // database is set.
    if (!changed)
        return;
    if (first.Text.isEmpty() || DbName.empty())
        return;
    // The refill starts a new page at the old first heading, so the stack of earlier rows is
    // dropped.
    PrevRowTexts.Clear();
    PrevRowStatus.Clear();
    PrevRowTags.clear();
    PrevTRMBitBtn->setEnabled(false);
    FillTermPage(TermPrefix + rowKey(first));
    if (current.Text.isEmpty())
        return;
    // The former current heading, found again by its text, stays current.
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r) {
        if (TRMStringGrid->Cells(2, r) == current.Text) {
            TRMStringGrid->FocusCell(2, r);
            return;
        }
    }
    // A page too short to show the current heading starts with it instead.
    FillTermPage(TermPrefix + rowKey(current));
}

// The dictionary grid's scrolling keys; emptyKey tells whether the key edit
// is emptied after them: after a scroll by Up or Down, and after Page Up or
// Page Down when every step of theirs was made.
bool TAthrForm::dictionaryKey(QKeyEvent *key, bool &emptyKey) {
    const int row = TRMStringGrid->Row();
    const int last = TRMStringGrid->RowCount() - 1;
    // A page step is the number of data rows less one, so Page Down at the last row brings that
    // row to the top. Example: 10 data rows make 9 Next steps.
    const int pageSteps = std::max(0, last - 1);
    int steps = 0;
    emptyKey = true;
    switch (key->key()) {
    case Qt::Key_Up:
        // Up at the first row scrolls back one row while there is an earlier row; otherwise the
        // grid moves the current row itself.
        if (row <= 1 && PrevTRMBitBtn->isEnabled()) {
            PrevTRMBitBtnClick();
            TRMStringGrid->FocusCell(2, 1);
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (row >= last && NextTRMBitBtn->isEnabled()) {
            NextTRMBitBtnClick();
            TRMStringGrid->FocusCell(2, last);
            return true;
        }
        return false;
    case Qt::Key_PageUp:
        if (row <= 1) {
            // The steps stop early when the stack of earlier rows runs out, and the key is then
            // kept.
            for (; steps < pageSteps && PrevTRMBitBtn->isEnabled(); ++steps)
                PrevTRMBitBtnClick();
            TRMStringGrid->FocusCell(2, 1);
            emptyKey = steps == pageSteps;
            return true;
        }
        return false;
    case Qt::Key_PageDown:
        if (row >= last) {
            for (; steps < pageSteps && NextTRMBitBtn->isEnabled(); ++steps)
                NextTRMBitBtnClick();
            TRMStringGrid->FocusCell(2, last);
            emptyKey = steps == pageSteps;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TAthrForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == TRMStringGrid->viewport() && event->type() == QEvent::Resize) {
        // The layout waits until the resize is done, and the event goes on as usual.
        QTimer::singleShot(0, this, [this] { LayoutTermGrid(); });
        return QDialog::eventFilter(watched, event);
    }
    // The wheel is Up or Down in the grid; a sideways turn (a tilt wheel, a
    // touchpad's swipe) has no vertical part and moves nothing.
    if (watched == TRMStringGrid->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0) {
            QKeyEvent copy(QEvent::KeyPress, delta < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            // Sent to the grid, the key passes through this filter again, so the wheel pages the
            // way the keys do.
            QCoreApplication::sendEvent(TRMStringGrid, &copy);
        }
        // The wheel event is consumed either way, so the grid never scrolls by itself.
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if ((watched == FragComboBox || watched == FragComboBox->lineEdit()) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter with an empty box is left to the box.
        if (!FragComboBox->currentText().isEmpty()) {
            FragBitBtnClick();
            return true;
        }
        return false;
    }
    if (watched == KeyEdit) {
        switch (key->key()) {
        // Enter in the key edit means OK.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OKBitBtnClick();
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Insert: {
            // With Alt, these keys do nothing.
            if (key->modifiers() & Qt::AltModifier)
                return true;
            QWidget *target = AthrTabbedNotebook->currentIndex() == 0
                                  ? static_cast<QWidget *>(FragStringGrid)
                                  : static_cast<QWidget *>(TRMStringGrid);
            // The moving keys and Insert act on the grid of the page on show, through this filter.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(target, &copy);
            return true;
        }
        default: {
            int hotkey = key->key();
            // The key is consumed only when HandleEditHotkey leaves hotkey at 0.
            HandleEditHotkey(KeyEdit, hotkey, key->modifiers());
            return hotkey == 0;
        }
        }
    }
    if (watched == FragStringGrid || watched == TRMStringGrid) {
        auto *grid = static_cast<TMyAdvStringGrid *>(watched);
        // While a request runs, every key sent to a grid is consumed.
        if (IsRequestInProgressMy())
            return true;
        switch (key->key()) {
        case Qt::Key_Insert:
            // Insert toggles the current row and empties the key, so the next typing starts a new
            // key.
            ToggleRow(grid, grid->Row());
            ClearKeyEditQuietly();
            return true;
        // A modifier key pressed alone empties the key edit.
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
            ClearKeyEditQuietly();
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            bool emptyKey = false;
            // The fragment grid moves by itself and its key is emptied. The dictionary grid
            // handles only the moves that page and lets the others through.
            const bool handled = grid == TRMStringGrid && dictionaryKey(key, emptyKey);
            if ((handled && emptyKey) || grid == FragStringGrid)
                ClearKeyEditQuietly();
            return handled;
        }
        case Qt::Key_Tab:
        // Tab and Backtab move the focus as usual.
        case Qt::Key_Backtab:
            return false;
        default: {
            // Every other key goes on to the key edit.
            KeyEdit->setFocus();
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(KeyEdit, &copy);
            return true;
        }
        }
    }
    return QDialog::eventFilter(watched, event);
}
