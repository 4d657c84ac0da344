// The panel of further catalogue databases beside the link database's combo:
// the ticked databases are searched together with the link database, and the
// commands that work on one database only are hidden meanwhile.
#include "FormBooks.h"
#include "PaneGridDelegate.h"
#include "StatusPanels.h"

#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/Startup.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column 0 of the data rows shows its tick ("1") as a check box, its title
// the title picture of the mark columns.
class TTickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (index.row() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            DrawMarkTitlePicture(painter, option.rect, option.palette.color(QPalette::ButtonText));
            return;
        }
        QStyleOptionButton box;
        const int side = std::min(option.rect.width(), option.rect.height()) - 4;
        box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2,
                         side, side);
        box.state =
            QStyle::State_Enabled |
            (index.data().toString() == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }
};

void toggle(TMyAdvStringGrid *grid, int row) {
    grid->SetCellText(0, row,
                      grid->Cells(0, row) == QLatin1String("1") ? QStringLiteral("0")
                                                                : QStringLiteral("1"));
}

} // namespace

void TFormBooks::createDatabasePanel() {
    auto *panel = new QVBoxLayout(VarPanel);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(1);
    MNUStringGrid = new TListStringGrid(VarPanel);
    MNUStringGrid->setObjectName("MNUStringGrid");
    MNUStringGrid->SetColCount(2);
    MNUStringGrid->SetRowCount(2);
    MNUStringGrid->SetFixedRows(1);
    // The title row is never the current row, so that Insert always has a
    // database to tick.
    MNUStringGrid->SetFixedCellsKeepCurrent(true);
    MNUStringGrid->setItemDelegateForColumn(0, new TTickDelegate(MNUStringGrid));
    MNUStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MNUStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MNUStringGrid->horizontalHeader()->hide();
    MNUStringGrid->verticalHeader()->hide();
    MNUStringGrid->installEventFilter(this);
    MNUStringGrid->viewport()->installEventFilter(this);
    panel->addWidget(MNUStringGrid, 1);

    CntPanel = new QFrame(VarPanel);
    CntPanel->setObjectName("CntPanel");
    OKBitBtn = new QPushButton(QStringLiteral("@311"), CntPanel);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("@381"));
    BitBtnCancel = new QPushButton(QStringLiteral("@92"), CntPanel);
    BitBtnCancel->setObjectName("BitBtnCancel");
    auto *bar = new QHBoxLayout(CntPanel);
    bar->setContentsMargins(5, 1, 5, 1);
    bar->addWidget(OKBitBtn);
    bar->addStretch();
    bar->addWidget(BitBtnCancel);
    panel->addWidget(CntPanel);
    VarPanel->setAutoFillBackground(true);
    VarPanel->resize(320, 160);

    connect(OKBitBtn, &QPushButton::clicked, this, &TFormBooks::OKBitBtnClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TFormBooks::BitBtnCancelClick);
    connect(LoopSBdbn, &QToolButton::clicked, this, &TFormBooks::LoopSBdbnClick);
    connect(MNUStringGrid, &QTableWidget::cellPressed, this,
            [this](int row, int column) { MNUStringGridMouseDown(column, row); });
    // A double click ticks its row once: on the tick cell the press of its
    // first click has toggled the tick already.
    new TLeftDoubleClick(MNUStringGrid, [this](const QModelIndex &index) {
        if (index.row() >= 1 && index.column() != 0)
            toggle(MNUStringGrid, index.row());
    });
}

// The panel and its buttons do nothing while a request of another window
// runs: the choice refills the link pane, the cancel reopens its database.
void TFormBooks::LoopSBdbnClick() {
    if (IsRequestInProgressMy())
        return;
    // Below the combo, or above it when the panel would leave the window.
    const QPoint below = ComboBoxLink->mapTo(this, QPoint(0, ComboBoxLink->height()));
    QPoint at = below;
    if (below.y() + VarPanel->height() > height())
        at.ry() -= ComboBoxLink->height() + VarPanel->height();
    VarPanel->move(at);
    MNUStringGrid->SetCellText(1, 0, QStringLiteral("  Дополнительные БД каталога"));
    const int items = ComboBoxLink->count();
    if (MNUStringGrid->RowCount() < items + 1)
        MNUStringGrid->SetRowCount(items + 1);
    for (int i = 0; i < items; ++i)
        MNUStringGrid->SetCellText(1, i + 1, ComboBoxLink->itemText(i));
    // The first opening starts on the first database; later ones keep the row.
    if (MNUStringGrid->Row() < 1)
        MNUStringGrid->FocusCell(0, 1);
    VarPanelResize();
    VarPanel->show();
    VarPanel->raise();
    MNUStringGrid->setFocus();
}

void TFormBooks::MNUStringGridMouseDown(int column, int row) {
    if (column == 0 && row >= 1) {
        MNUStringGrid->FocusCell(column, row);
        toggle(MNUStringGrid, row);
    }
}

bool TFormBooks::MNUStringGridKeyDown(QKeyEvent *event) {
    if (event->key() != Qt::Key_Insert || MNUStringGrid->Row() < 1)
        return false;
    toggle(MNUStringGrid, MNUStringGrid->Row());
    return true;
}

void TFormBooks::VarPanelResize() {
    MNUStringGrid->setColumnWidth(0, state_.Fixed.MarkColumnWidth);
    MNUStringGrid->setColumnWidth(1, MNUStringGrid->viewport()->width() -
                                         state_.Fixed.MarkColumnWidth - 2);
}

void TFormBooks::CntPanelResize() {
    // The bar's layout keeps OK at the left and Cancel at the right edge.
}

void TFormBooks::OKBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    TLinkPaneState &link = state_.Link;
    link.DatabaseList.Clear();
    link.BriefComplete = false;
    for (int r = 1; r < MNUStringGrid->RowCount(); ++r)
        if (StrToIntOrZero(WideToAnsi(MNUStringGrid->Cells(0, r))) > 0)
            link.DatabaseList.Append(DatabaseOfItem(MNUStringGrid->Cells(1, r)));
    if (link.DatabaseList.IsEmpty()) {
        ToolButtonBuf->show();
        ToolButtonKum->show();
        ToolButton693->show();
        showLinkDeleteButton(state_.Settings.On(Key("AccessDel")));
    } else {
        ToolButtonBuf->hide();
        showLinkDeleteButton(false);
        ToolButton693->hide();
        link.DatabaseList.Insert(0, DatabaseOfItem(ComboBoxLink->currentText()));
        state_.CurrentPane = kLinkPane;
        const TStringList databases = link.DatabaseList;
        FillLinkPane(StrgTab->isVisible() ? StrgTab : StrG1, &databases);
        LabelPanelForTotalDBN->setText(QStringLiteral("Список по БД: ") +
                                       AnsiToWide(link.DatabaseList.Join(",")) +
                                       QStringLiteral(". "));
        PanelForTotalLeft->setFixedWidth(LabelPanelForTotalDBN->sizeHint().width() + 2);
        PanelForTotalLeft->show();
        state_.CurrentPane = kLeftPane;
    }
    VarPanel->hide();
}

void TFormBooks::BitBtnCancelClick() {
    if (IsRequestInProgressMy())
        return;
    state_.Link.DatabaseList.Clear();
    for (int r = 1; r < MNUStringGrid->RowCount(); ++r)
        MNUStringGrid->SetCellText(0, r, {});
    VarPanel->hide();
    PanelForTotalLeft->hide();
    ComboBoxLinkChange();
    ToolButtonBuf->show();
    ToolButtonKum->show();
    ToolButton693->show();
    showLinkDeleteButton(state_.Settings.On(Key("AccessDel")));
}
