#include "curriculum/ui/FormEntryTab.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "curriculum/CurriculumDeletion.h"
#include "curriculum/GlobalAnswer.h"
#include "server/Commands.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

TFormEntryTab *FormEntryTab = nullptr;

TFormEntryTab::TFormEntryTab(QWidget *parent) : QDialog(parent) {
    setObjectName("FormEntryTab");
    auto *layout = new QVBoxLayout(this);
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto *grid = new QVBoxLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    StrgTabEdit = new TMyAdvStringGrid(Panel2);
    StrgTabEdit->setObjectName("StrgTabEdit");
    StrgTabEdit->horizontalHeader()->setStretchLastSection(true);
    // Every column but the last is fixed, so only the numbers are typed in:
    // a key, F2, a double click or a click on the current cell opens its editor.
    StrgTabEdit->SetEditing(true);
    StrgTabEdit->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Enter in a cell's editor keeps the number and moves on like Enter in
    // the grid.
    connect(StrgTabEdit->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    nextRow();
            });
    StrgTabEdit->installEventFilter(this);
    // Only the left button moves the current cell, the one a typed number goes into.
    new TLeftButtonSelectsFilter(StrgTabEdit);
    grid->addWidget(StrgTabEdit);
    layout->addWidget(Panel2, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto *buttons = new QHBoxLayout(Panel1);
    ButtonSave = new QPushButton(MessageTable().Message(344), Panel1);
    ButtonSave->setObjectName("ButtonSave");
    ButtonCancel = new QPushButton(MessageTable().Message(90), Panel1);
    ButtonCancel->setObjectName("ButtonCancel");
    // Enter belongs to the grid: it never presses a button of the window.
    ButtonSave->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonSave);
    buttons->addStretch(1);
    buttons->addWidget(ButtonCancel);
    layout->addWidget(Panel1);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormEntryTab::ButtonSaveClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    localizeForm(this);
    resize(640, 360);
}

void TFormEntryTab::SetRows(const TNumbersColumns &columns, const std::vector<TNumbersRow> &rows) {
    const int count = static_cast<int>(columns.Titles.size());
    StrgTabEdit->SetColCount(count + 1);
    StrgTabEdit->SetRowCount(static_cast<int>(rows.size()) + 1);
    StrgTabEdit->SetFixedRows(1);
    StrgTabEdit->SetFixedCols(count);
    StrgTabEdit->setColumnWidth(0, 0);
    for (int c = 0; c < count; ++c)
        StrgTabEdit->SetCellText(c + 1, 0, AnsiToWide(columns.Titles[static_cast<std::size_t>(c)]));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TNumbersRow &row = rows[static_cast<std::size_t>(r)];
        StrgTabEdit->SetObject(0, r + 1, row.Mfn);
        for (int c = 0; c < count && c < static_cast<int>(row.Cells.size()); ++c)
            StrgTabEdit->SetCellText(c + 1, r + 1,
                                     AnsiToWide(row.Cells[static_cast<std::size_t>(c)]));
    }
    if (!rows.empty())
        StrgTabEdit->FocusCell(count, 1);
}

std::vector<TNumbersRow> TFormEntryTab::Rows() const {
    std::vector<TNumbersRow> rows;
    for (int r = 1; r < StrgTabEdit->RowCount(); ++r) {
        TNumbersRow row;
        row.Mfn = StrgTabEdit->Objects(0, r);
        for (int c = 1; c < StrgTabEdit->ColCount(); ++c)
            row.Cells.push_back(WideToAnsi(StrgTabEdit->Cells(c, r).trimmed()));
        rows.push_back(std::move(row));
    }
    return rows;
}

void TFormEntryTab::ButtonSaveClick() {
    if (IsRequestInProgressMy())
        return;
    const std::vector<TNumbersRow> rows = Rows();
    for (const TNumbersRow &row : rows)
        if (row.Mfn > 0 && !row.Cells.empty() && !IsStudentNumber(row.Cells.back())) {
            msgbox::error(MessageCaption(140),
                          "Количество студентов пишется цифрами: " + AnsiToWide(row.Cells.back()));
            return;
        }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList lines{"Добавление в поле " + QString::fromStdString(Tag + "^" + Delimiter) +
                      " количества студентов"};
    TStringList mfns;
    const TStringList job = NumbersJob(rows, Tag, Delimiter, mfns);
    std::string refusal;
    if (!mfns.IsEmpty()) {
        TStringList answer;
        const int result =
            RequestGlobalCorrection(Context.Db, Context.Actualize, CurriculumJobText(job), {}, 0, 0,
                                    "", mfns, false, false, answer);
        TStringList protocol;
        ParseGlobalCorrectionAnswer(answer, &protocol, nullptr, true, false);
        if (GlobalCorrectionRefused(result, answer, refusal))
            lines.append(QStringLiteral("Количество студентов не записано: ") +
                         AnsiToWide(refusal));
        for (const auto &line : protocol)
            lines.append(AnsiToWide(line.text));
    }
    QApplication::restoreOverrideCursor();
    // The log entry is message 726's; a refused job wrote nothing: the box
    // says so, and so does the log entry's text.
    QString logText = QStringLiteral("@726");
    if (!refusal.empty()) {
        msgbox::error(MessageCaption(140),
                      QStringLiteral("Количество студентов не записано: ") + AnsiToWide(refusal));
        logText =
            MessageTable().Message(726) + QStringLiteral(" - не записано: ") + AnsiToWide(refusal);
    }
    if (PresentProtocol)
        PresentProtocol(MessageTable().Message(726), lines, logText);
    accept();
}

bool TFormEntryTab::eventFilter(QObject *watched, QEvent *event) {
    if (watched == StrgTabEdit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // From an open editor the key comes on to the grid after the editor
            // has taken it; its closing moves on then.
            if (StrgTabEdit->hasFocus())
                nextRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormEntryTab::nextRow() {
    // Enter moves to the next row unless the current row is the last.
    if (StrgTabEdit->Row() < StrgTabEdit->RowCount() - 1)
        StrgTabEdit->FocusCell(StrgTabEdit->Col(), StrgTabEdit->Row() + 1);
}
