// The rubricator page of the value-choice window: the rubric list read one
// level at a time, the jump by code, the see-also and fragment-search table.
#include "worksheet/ui/AdvEntryForm.h"

#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "entry/ui/EntryGridLook.h"
#include "server/Commands.h"
#include "worksheet/ValueToolLogic.h"
#include "worksheet/WsLibrary.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The rubricator's whole record in its one-line wire form.
const char *const kRubFormat = "mpl,&UNIFOR('+0')";
// One step of the rubric list's layout in pixels: each level's indentation, the state cell and the
// see-also cell are this wide, and it is also the least height of a list row.
constexpr int kRubIndent = 14;
// The least width the rubric list scrolls over sideways.
constexpr int kRubListExtent = 1000;

// A function-local static, so the stored dialog exists before first use and the setter and the
// rubricator page share it; it stays empty until SetRubricatorFragmentDialog gives one, and while
// empty the fragment button is hidden and its click does nothing.
std::function<bool(QWidget *, QString &)> &fragmentDialog() {
    static std::function<bool(QWidget *, QString &)> dialog;
    return dialog;
}

// The item's packed object, which RubCount, RubState and RubSeeAlso read and RubObject,
// RubWithState and RubWithCount build; an item with no data gives 0.
long long itemObject(const QListWidgetItem *item) {
    return item->data(Qt::UserRole).toLongLong();
}

// Draws a rubric item: its count, the indentation of its level with the
// tree's connectors, its state, the see-also mark and its text.
class TRubItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lays a row out left to right: the count in a box of width w, the tree lines over (level - 1)
    // steps, the state cell at w + level * 14, then the mark, then the text. For example, with w =
    // 40 at level 2, the state is at 68 and the mark at 82. The text starts at 96 with a mark, or
    // at 82 without one.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          selected ? option.palette.highlight() : option.palette.base());
        const QString text = index.data(Qt::DisplayRole).toString();
        const long long object = index.data(Qt::UserRole).toLongLong();
        // Clamped to 1, so a text whose level reads as 0 is drawn like a top-level rubric and its
        // tree column never falls left of the count box.
        const int level = std::max(1, RubItemLevel(text.toStdString()));
        const int w = countWidth(option);
        const QRect r = option.rect;
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        painter->drawText(QRect(r.left(), r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::number(RubCount(object)));
        // The ancestors' indentation is repainted white on a selected row, so the grey tree lines
        // drawn next stay visible instead of sitting on the highlight.
        if (selected)
            painter->fillRect(QRect(r.left() + w, r.top(), (level - 1) * kRubIndent, r.height()),
                              Qt::white);
        // Only the left edge, top and bottom of this rectangle are used, so its zero width does
        // not matter.
        drawTreeLines(painter, index, level, QRect(r.left() + w, r.top(), 0, r.height()));
        int x = r.left() + w + level * kRubIndent;
        const QString state = RubState(object) == 0   ? QStringLiteral("·")
                              : RubState(object) == 1 ? QStringLiteral("+")
                                                      : QStringLiteral("−");
        painter->drawText(QRect(x, r.top(), kRubIndent, r.height()), Qt::AlignCenter, state);
        x += kRubIndent;
        if (RubSeeAlso(object)) {
            painter->drawText(QRect(x, r.top(), kRubIndent, r.height()), Qt::AlignCenter,
                              QStringLiteral("»"));
            x += kRubIndent;
        }
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }
    // The lines of the ancestors that go on below the item, and the item's
    // own connector: on to its next sibling, or ending at it.
    static void drawTreeLines(QPainter *painter, const QModelIndex &index, int level,
                              const QRect &start) {
        const QAbstractItemModel *model = index.model();
        // RubTreeLines is given the row, the number of rows beside it and a way to read any row's
        // level. From these it gives the ancestor levels whose line runs on past this row, and
        // whether the row has a later sibling.
        const TRubTreeLines lines =
            RubTreeLines(index.row(), model->rowCount(index.parent()), [&](int row) {
                return std::max(1, RubItemLevel(model->index(row, 0, index.parent())
                                                    .data(Qt::DisplayRole)
                                                    .toString()
                                                    .toStdString()));
            });
        painter->save();
        painter->setPen(QPen(QColor(128, 128, 128), 1));
        const int top = start.top(), bottom = start.bottom(), middle = start.center().y();
        // The left edge of the indentation cell of a level: level 1 starts right after the count
        // box, and each deeper level is one step further right.
        const auto column = [&](int of) { return start.left() + (of - 1) * kRubIndent; };
        for (const int h : lines.Continuing) {
            const int x = column(h) + kRubIndent / 2;
            painter->drawLine(x, top, x, bottom);
        }
        const int x = column(level) + kRubIndent / 2;
        // With a later sibling the connector runs the full row height; for the last child it stops
        // at the middle, so it turns into the corner of an L.
        painter->drawLine(x, top, x, lines.HasNext ? bottom : middle);
        // The horizontal stub runs from the cell's middle to its right edge, just short of the
        // state cell that follows.
        painter->drawLine(x, middle, column(level) + kRubIndent - 1, middle);
        painter->restore();
    }

    // As wide as the count, the indentation, the state, the see-also mark and
    // the text together, and never under the list's 1000 pixels, so that the
    // list scrolls sideways to the end of its widest item.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), kRubIndent));
        const QString text = index.data(Qt::DisplayRole).toString();
        const long long object = index.data(Qt::UserRole).toLongLong();
        const int level = std::max(1, RubItemLevel(text.toStdString()));
        const int textLeft =
            countWidth(option) + (level + 1 + (RubSeeAlso(object) ? 1 : 0)) * kRubIndent;
        // The text's left edge is worked out the same way paint places it: (level + 1) steps, plus
        // one more for the mark. For example, with a count box of 42, level 1 and no mark, a
        // 100-pixel text gives 42 + 28 + 100 + 4 = 174, which is then raised to 1000.
        const int width = textLeft + QFontMetrics(option.font).horizontalAdvance(text) + 4;
        size.setWidth(std::max(width, kRubListExtent));
        return size;
    }

private:
    // Room for six digits in the item's font, so the count boxes of all rows are the same width
    // and the tree columns line up.
    static int countWidth(const QStyleOptionViewItem &option) {
        return QFontMetrics(option.font).horizontalAdvance(QStringLiteral("999999"));
    }
};

// The see-also column of the table: the title cell, and every cell that holds
// the mark, shows the look button's glyph centred in the cell.
class TSeeAlsoCellDelegate : public TPictureCellDelegate {
public:
    // The button is only read for its text at paint time; the delegate neither owns it nor keeps a
    // copy of the glyph, so changing the button's text changes the column.
    TSeeAlsoCellDelegate(QObject *parent, const QToolButton *button)
        : TPictureCellDelegate(parent), button_(button) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // Data cells without the mark get the ordinary painting, so an empty see-also cell looks
        // like any other cell.
        if (index.row() != 0 && index.data().toString().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell's background is painted through the base class without its own text, so the
        // glyph drawn next is the only text in the cell.
        paintWithoutText(painter, option, index);
        painter->save();
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        painter->setClipRect(cell);
        // The title row takes the button-text colour, and a selected data row takes the
        // highlight's text colour; every other cell uses the normal text colour.
        painter->setPen(index.row() == 0 ? option.palette.color(QPalette::ButtonText)
                        : option.state & QStyle::State_Selected
                            ? option.palette.color(QPalette::HighlightedText)
                            : option.palette.color(QPalette::Text));
        painter->drawText(cell, Qt::AlignCenter, button_->text());
        painter->restore();
    }

private:
    const QToolButton *button_;
};

} // namespace

// Replaces any earlier dialog. An empty function takes effect at the next prepareRubricatorPage,
// which hides the fragment button, and RubFragBitBtnClick refuses at once.
void SetRubricatorFragmentDialog(std::function<bool(QWidget *owner, QString &keyTerms)> dialog) {
    fragmentDialog() = std::move(dialog);
}

void TAdvEntryForm::buildRubricatorPage() {
    // Page 0 of RubNotebook is the rubric list and page 1 the see-also or fragment table;
    // RubOutBitBtn switches between them.
    RubNotebook = new QStackedWidget(RUB);
    RubNotebook->setObjectName(QStringLiteral("RubNotebook"));
    RubListBox = new QListWidget;
    RubListBox->setObjectName(QStringLiteral("RubListBox"));
    RubListBox->setToolTip(QStringLiteral("@21"));
    RubListBox->setItemDelegate(new TRubItemDelegate(RubListBox));
    RubListBox->installEventFilter(this);
    // Only the left button makes a rubric current, the one OK gives.
    new TLeftButtonSelectsFilter(RubListBox);
    RubNotebook->addWidget(RubListBox);

    auto *tablePage = new QWidget;
    tablePage->setObjectName(QStringLiteral("RubGridPage"));
    auto *tableBox = new QVBoxLayout(tablePage);
    tableBox->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    RubLabel = new QLabel(QStringLiteral("@19"), tablePage);
    RubLabel->setObjectName(QStringLiteral("RubLabel"));
    RubEdit = new QLineEdit(tablePage);
    RubEdit->setObjectName(QStringLiteral("RubEdit"));
    RubEdit->setToolTip(QStringLiteral("@20"));
    RubEdit->setReadOnly(true);
    head->addWidget(RubLabel);
    head->addWidget(RubEdit, 1);
    // A typed character moves no row: Enter and OK take the rubric the user
    // made current.
    RubGrid = new TListStringGrid(tablePage);
    RubGrid->setObjectName(QStringLiteral("RubGrid"));
    RubGrid->setToolTip(QStringLiteral("@21"));
    // Column 0 holds the record count, 1 the code, 2 the see-also mark and 3 the name; row 0 is
    // the fixed title row, so data rows start at 1 everywhere below.
    RubGrid->SetColCount(4);
    // Two rows give the fixed title row one data row under it before any table has been filled.
    RubGrid->SetRowCount(2);
    RubGrid->SetFixedRows(1);
    // A click on a title leaves the chosen heading current for OK.
    RubGrid->SetFixedCellsKeepCurrent(true);
    RubGrid->verticalHeader()->hide();
    RubGrid->horizontalHeader()->hide();
    RubGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RubGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RubGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RubGrid->verticalHeader()->setDefaultSectionSize(16);
    RubGrid->horizontalHeader()->setStretchLastSection(true);
    // The count, code and mark columns get fixed widths of 48, 64 and 16, while the name column
    // stretches over the rest; ShowRubricTable later widens the code column to fit its codes.
    for (int c = 0; c < 3; ++c)
        RubGrid->setColumnWidth(c, c == 0 ? 48 : c == 1 ? 64 : 16);
    RubGrid->installEventFilter(this);
    // Only the left button makes a row of the table current, the one OK gives.
    new TLeftButtonSelectsFilter(RubGrid);
    tableBox->addLayout(head);
    tableBox->addWidget(RubGrid, 1);
    RubNotebook->addWidget(tablePage);
    pageLayout(2)->addWidget(RubNotebook, 1);

    auto *bottom = new QWidget(RUB);
    bottom->setObjectName(QStringLiteral("RubBottom"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(QStringLiteral("@25"), bottom);
    RubNavigatBox = box;
    RubNavigatBox->setObjectName(QStringLiteral("RubNavigatBox"));
    auto *buttons = new QHBoxLayout(RubNavigatBox);
    RubUpDownBitBtn = new QToolButton(RubNavigatBox);
    RubUpDownBitBtn->setObjectName(QStringLiteral("RubUpDownBitBtn"));
    RubUpDownBitBtn->setText(QStringLiteral("±"));
    RubUpDownBitBtn->setToolTip(QStringLiteral("@22"));
    RubLookBitBtn = new QToolButton(RubNavigatBox);
    RubLookBitBtn->setObjectName(QStringLiteral("RubLookBitBtn"));
    RubLookBitBtn->setText(QStringLiteral("»"));
    RubLookBitBtn->setToolTip(QStringLiteral("@23"));
    // The mark column draws the look button's own glyph, so a row's mark looks like the button
    // that opens its see-also table.
    RubGrid->setItemDelegateForColumn(2, new TSeeAlsoCellDelegate(RubGrid, RubLookBitBtn));
    RubFragBitBtn = new QToolButton(RubNavigatBox);
    RubFragBitBtn->setObjectName(QStringLiteral("RubFragBitBtn"));
    RubFragBitBtn->setText(QStringLiteral("…"));
    RubFragBitBtn->setToolTip(QStringLiteral("@24"));
    for (QToolButton *button : {RubUpDownBitBtn, RubLookBitBtn, RubFragBitBtn})
        buttons->addWidget(button);
    RubOutBitBtn = new QToolButton(bottom);
    RubOutBitBtn->setObjectName(QStringLiteral("RubOutBitBtn"));
    RubOutBitBtn->setText(QStringLiteral("@26"));
    RubOutBitBtn->setToolTip(QStringLiteral("@27"));
    RubOutBitBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Disabled until ShowRubricTable has filled a table, since before that there is nothing to
    // switch to.
    RubOutBitBtn->setEnabled(false);
    bottomRow->addWidget(RubNavigatBox);
    bottomRow->addStretch();
    bottomRow->addWidget(RubOutBitBtn);
    pageLayout(2)->addWidget(bottom);

    // fromList is true here, so a double click on a rubric without sub-rubrics (state 0) accepts
    // it through OK, while a double click on any other rubric opens or closes it.
    new TLeftDoubleClick(RubListBox, [this](const QModelIndex &) { RubListBoxDblClick(true); });
    // Only data rows accept; a double click on the title row does nothing.
    new TLeftDoubleClick(RubGrid, [this](const QModelIndex &index) {
        if (index.row() >= 1)
            OKBitBtnClick();
    });
    // A click on the mark of a row that has both a code and a mark opens that rubric's see-also
    // table, just like the look button.
    connect(RubGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 2 && row >= 1 && !RubGrid->Cells(1, row).isEmpty() &&
            !RubGrid->Cells(2, row).isEmpty())
            RubLookBitBtnClick();
    });
    // On the list page this opens or closes the current rubric, but never accepts it, because
    // fromList is false. On the table page it copies the current row's code into the key edit.
    connect(RubUpDownBitBtn, &QToolButton::clicked, this, [this] {
        if (IsRequestInProgressMy())
            return;
        if (RubNotebook->currentIndex() == 0) {
            RubListBoxDblClick(false);
            RubListBox->setFocus();
        } else if (RubGrid->Row() >= 1) {
            KeyEdit->setText(RubGrid->Cells(1, RubGrid->Row()));
        }
    });
    // Scrolled, the table keeps its current row among the rows it shows.
    connect(RubGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Works out the last row that is shown in full. rowAt at the viewport's bottom pixel gives
        // the row there, or -1 when the rows end above it, in which case the final row is used. If
        // that row is cut off, the one before it is taken. For example, with 16-pixel rows, a
        // 100-pixel viewport and a row at 96, 96 + 16 = 112 > 100, so the row before it is the
        // last.
        const int row = RubGrid->Row();
        const int height = RubGrid->viewport()->height();
        const int first = RubGrid->TopRow();
        int last = RubGrid->rowAt(height - 1);
        if (last < 0)
            last = RubGrid->RowCount() - 1;
        else if (RubGrid->rowViewportPosition(last) + RubGrid->rowHeight(last) > height)
            --last;
        // With no data row current, or no row shown in full, the current row is left where it is.
        if (row < 1 || first > last)
            return;
        if (row < first)
            RubGrid->FocusCell(1, first);
        else if (row > last)
            RubGrid->FocusCell(1, last);
    });
    connect(RubLookBitBtn, &QToolButton::clicked, this, &TAdvEntryForm::RubLookBitBtnClick);
    connect(RubFragBitBtn, &QToolButton::clicked, this, &TAdvEntryForm::RubFragBitBtnClick);
    connect(RubOutBitBtn, &QToolButton::clicked, this, &TAdvEntryForm::RubOutBitBtnClick);
}

void TAdvEntryForm::prepareRubricatorPage() {
    // The key-terms dialog belongs to the rubricator picker; without it there is no fragment
    // search.
    RubFragBitBtn->setVisible(static_cast<bool>(fragmentDialog()));
    // Reads the rubricator's database and term prefix from InputParam; every search and count on
    // this page uses these two values.
    RubricatorSettings(InputParam, RubricatorDatabase, RubricatorPrefix);
    RubNotebook->setCurrentIndex(0);
    RubListBox->clear();
    RubOutBitBtn->setEnabled(false);
    RubOutBitBtn->setText(MessageTable().Message(26));
    KeyEdit->show();
    KeyLabel->show();
    // -1 loads the top level into the list, which was just emptied.
    ExpandRubric(-1);
    if (RubListBox->count() > 0)
        RubListBox->setCurrentRow(0);
    // Limited to 255 characters. When the edit already holds this text, setText would not signal a
    // change, so KeyEditChange is called directly and the current value is still followed.
    const QString value = QString::fromStdString(CurrentValue).left(255);
    if (KeyEdit->text() == value)
        KeyEditChange();
    else
        KeyEdit->setText(value);
}

void TAdvEntryForm::ExpandRubric(int index) {
    // index -1 means the top level: there is no parent, and the code searched for is empty.
    QListWidgetItem *parent = index >= 0 ? RubListBox->item(index) : nullptr;
    if (index >= 0 && !parent)
        return;
    const std::string code = parent ? RubItemCode(parent->text().toStdString()) : std::string();
    RubListBox->setUpdatesEnabled(false);
    // The scroll position is kept so that inserting the children leaves the view where it was; it
    // is restored after the insertion.
    const int top = RubListBox->verticalScrollBar() ? RubListBox->verticalScrollBar()->value() : 0;
    TStringList answer;
    RequestSearch(RubricatorDatabase, TSearchQuery::Lenient("G=", code), 0, 1, kRubFormat, answer);
    // Records are read from the third line of the answer onwards, and only when the first line
    // reads "0". Otherwise the parent is set to state 0, drawn "·", and a later double click
    // accepts it instead of searching again.
    if (answer.Count() < 3 || answer[0] != "0") {
        if (parent)
            parent->setData(Qt::UserRole, RubWithState(itemObject(parent), 0));
        RubListBox->setUpdatesEnabled(true);
        return;
    }
    // Children go in right under the parent, in answer order, and each item's text is its code, a
    // blank and its name. For example, with index 4 and three records, they land at rows 5 to 7,
    // and the counts are then asked for rubCounts(5, 3).
    int at = index + 1;
    for (int i = 2; i < answer.Count(); ++i) {
        TStringList record;
        TextToRecord(record, answer[i]);
        const std::string text = RubHitField(record, 3) + " " + RubHitField(record, 2);
        auto *item = new QListWidgetItem(QString::fromStdString(text));
        // A non-empty field 20 gives the item its see-also mark.
        item->setData(Qt::UserRole, RubObject(0, !RubHitField(record, 20).empty(), 1));
        RubListBox->insertItem(at++, item);
    }
    if (parent)
        parent->setData(Qt::UserRole, RubWithState(itemObject(parent), 2));
    RubListBox->verticalScrollBar()->setValue(top);
    rubCounts(index + 1, at - index - 1);
    RubListBox->setUpdatesEnabled(true);
}

void TAdvEntryForm::rubCounts(int first, int count) {
    if (count <= 0)
        return;
    // One dictionary term per item, made from the prefix and the rubric's code. The counts come
    // from the current worksheet database, not from the rubricator.
    std::vector<TDictionaryTerm> terms;
    for (int i = first; i < first + count; ++i)
        terms.push_back(TDictionaryTerm::Of(
            RubricatorPrefix, RubItemCode(RubListBox->item(i)->text().toStdString())));
    TStringList answer;
    RequestPostingsForTerms(WsState().CurrentDatabase, terms, answer);
    for (int i = 0; i < count && i + 1 < answer.Count(); ++i) {
        QListWidgetItem *item = RubListBox->item(first + i);
        // The answer's reader keeps each term's record count as the line's object.
        item->setData(Qt::UserRole, RubWithCount(itemObject(item), answer.Objects(i + 1)));
    }
}

void TAdvEntryForm::CollapseRubric(int index) {
    QListWidgetItem *item = RubListBox->item(index);
    if (!item)
        return;
    const QString code = QString::fromStdString(RubItemCode(item->text().toStdString()));
    RubListBox->setUpdatesEnabled(false);
    // Every following item whose text starts with this rubric's code is removed, so all its
    // descendants, at any depth, go away in one pass.
    while (index + 1 < RubListBox->count() && RubListBox->item(index + 1)->text().startsWith(code))
        delete RubListBox->takeItem(index + 1);
    // State 1 lets the rubric be opened again; opening it asks the server for its children and
    // their counts once more.
    item->setData(Qt::UserRole, RubWithState(itemObject(item), 1));
    RubListBox->setUpdatesEnabled(true);
}

void TAdvEntryForm::RubListBoxDblClick(bool fromList) {
    // While another request runs, the click is ignored, so no rubric gets opened by a search that
    // would be refused.
    if (IsRequestInProgressMy())
        return;
    const int index = RubListBox->currentRow();
    QListWidgetItem *item = RubListBox->currentItem();
    if (!item)
        return;
    switch (RubState(itemObject(item))) {
    case 0:
        // Only a double click on the list itself accepts a rubric; the up/down button passes false
        // and leaves a rubric without sub-rubrics alone.
        if (fromList)
            OKBitBtnClick();
        break;
    case 1:
        ExpandRubric(index);
        break;
    default:
        CollapseRubric(index);
        break;
    }
}

void TAdvEntryForm::rubJumpByCode(const QString &text) {
    // Opening a rubric on the way is a search: while another request runs it
    // would be refused and the rubric left looking as if it had no
    // sub-rubrics. The edit keeps the code; a later change jumps.
    if (IsRequestInProgressMy() || !RubJumpApplies(text.toStdString()))
        return;
    RubNotebook->setCurrentIndex(0);
    RubListBox->setUpdatesEnabled(false);
    const auto codes = [this] {
        std::vector<std::string> list;
        for (int i = 0; i < RubListBox->count(); ++i)
            list.push_back(RubItemCode(RubListBox->item(i)->text().toStdString()));
        return list;
    };
    bool equal = false;
    // RubJumpScan gives the index of the row the code reaches in the list's codes, or -1, and sets
    // equal when that row's code matches exactly.
    int reached = RubJumpScan(codes(), text.toStdString(), equal);
    // Each pass opens one closed rubric on the way; the codes are at most three levels deep.
    for (int pass = 0;
         pass < 8 && !equal && reached >= 0 && RubState(itemObject(RubListBox->item(reached))) == 1;
         ++pass) {
        ExpandRubric(reached);
        reached = RubJumpScan(codes(), text.toStdString(), equal);
    }
    // Without an exact match, the row after the one reached is made current, or the reached row
    // itself when it is the last row. For example, reached = -1 in a non-empty list gives row 0,
    // and reached = 9 in a ten-row list stays 9.
    if (reached >= 0 || RubListBox->count() > 0) {
        int current = reached;
        if (!equal)
            current = reached + 1 < RubListBox->count() ? reached + 1 : std::max(reached, 0);
        RubListBox->setCurrentRow(current);
        RubListBox->scrollToItem(RubListBox->currentItem());
    }
    RubListBox->setUpdatesEnabled(true);
}

void TAdvEntryForm::ShowRubricTable(int kind, const std::string &code, const std::string &name,
                                    const TStringList &fragmentHits) {
    {
        // The key edit is emptied with its signals blocked, so emptying it does not start its own
        // change handling while the table is being filled.
        const QSignalBlocker quiet(KeyEdit);
        KeyEdit->clear();
    }
    TStringList hits;
    bool filled = false;
    if (kind == 2) {
        RubLabel->setText(MessageTable().Message(19));
        RubEdit->setText(QString::fromStdString(code + " " + name));
        TStringList answer;
        // Kind 2 first fetches the rubric's own record by its code. The see-also query is then
        // built from that record, and the search runs only when the query is not empty.
        RequestSearch(RubricatorDatabase, TSearchQuery::Lenient({}, code), 1, 1, kRubFormat,
                      answer);
        if (answer.Count() >= 3 && answer[0] == "0") {
            TStringList record;
            TextToRecord(record, answer[2]);
            const TSearchQuery expression = RubSeeAlsoExpression(record);
            TStringList seeAlso;
            if (!expression.IsEmpty())
                RequestSearch(RubricatorDatabase, expression, 0, 1, kRubFormat, seeAlso);
            for (int i = 2; i < seeAlso.Count(); ++i)
                hits.Add(seeAlso[i]);
            filled = true;
        }
    } else {
        RubLabel->setText(MessageTable().Message(304));
        RubEdit->setText(QString::fromStdString(code));
        hits = fragmentHits;
        filled = true;
    }
    // When the rubric's own record is not found, the rows are left as they were, but the table is
    // still enabled and shown.
    if (filled) {
        if (hits.Count() > 0) {
            RubGrid->SetRowCount(hits.Count() + 1);
            for (int i = 0; i < hits.Count(); ++i) {
                TStringList record;
                TextToRecord(record, hits[i]);
                RubGrid->SetCellText(0, i + 1, QString());
                RubGrid->SetCellText(1, i + 1, QString::fromStdString(RubHitField(record, 3)));
                RubGrid->SetCellText(
                    2, i + 1, !RubHitField(record, 20).empty() ? QStringLiteral("»") : QString());
                RubGrid->SetCellText(3, i + 1, QString::fromStdString(RubHitField(record, 2)));
            }
        }
        int longest = 0;
        for (int r = 1; r < RubGrid->RowCount(); ++r)
            longest = std::max(longest, static_cast<int>(RubGrid->Cells(1, r).size()));
        const int s = std::clamp(WsState().Settings.FontSize, 8, 12);
        // The code column is widened to the longest code (or title) in characters, times the font
        // size clamped to 8..12. For example, 7 characters at size 10 give 70 pixels, and at size
        // 14 they give 7 * 12 = 84.
        RubGrid->setColumnWidth(
            1, std::max(longest, static_cast<int>(RubGrid->Cells(1, 0).size())) * s);
        std::vector<TDictionaryTerm> terms;
        for (int r = 1; r < RubGrid->RowCount(); ++r)
            terms.push_back(
                TDictionaryTerm::Of(RubricatorPrefix, RubGrid->Cells(1, r).toStdString()));
        TStringList answer;
        RequestPostingsForTerms(WsState().CurrentDatabase, terms, answer);
        for (int r = 1; r < RubGrid->RowCount(); ++r)
            RubGrid->SetCellText(0, r,
                                 r < answer.Count() ? QString::number(answer.Objects(r))
                                                    : QStringLiteral("0"));
        if (RubGrid->RowCount() > 1)
            RubGrid->FocusCell(1, 1);
    }
    RubOutBitBtn->setEnabled(true);
    // RubOutBitBtnClick toggles between the pages, so it is called only while the list is showing;
    // this switches to the table, and its button label changes with it.
    if (RubNotebook->currentIndex() != 1)
        RubOutBitBtnClick();
    RubGrid->setFocus();
}

void TAdvEntryForm::RubLookBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    if (RubNotebook->currentIndex() == 0) {
        QListWidgetItem *item = RubListBox->currentItem();
        if (item && RubSeeAlso(itemObject(item))) {
            const std::string text = item->text().toStdString();
            // On the list, the rubric's name is what follows the first blank of its text; the code
            // comes from RubItemCode.
            const std::size_t blank = text.find(' ');
            ShowRubricTable(2, RubItemCode(text),
                            blank == std::string::npos ? std::string() : text.substr(blank + 1));
        }
    } else {
        // On the table, a row's see-also table replaces the table itself; the row needs its mark
        // in column 2.
        const int row = RubGrid->Row();
        if (row >= 1 && !RubGrid->Cells(2, row).isEmpty())
            ShowRubricTable(2, RubGrid->Cells(1, row).toStdString(),
                            RubGrid->Cells(3, row).toStdString());
    }
    if (RubNotebook->currentIndex() == 0)
        RubListBox->setFocus();
    else
        RubGrid->setFocus();
}

void TAdvEntryForm::RubFragBitBtnClick() {
    if (IsRequestInProgressMy() || !fragmentDialog())
        return;
    QString keyTerms;
    // The dialog returns true when OK was pressed, and then keyTerms holds the text. On Cancel
    // nothing is searched and the table stays as it was.
    if (fragmentDialog()(this, keyTerms))
        RubFragmentSearch(keyTerms);
    if (RubNotebook->currentIndex() == 0)
        RubListBox->setFocus();
    else
        RubGrid->setFocus();
}

void TAdvEntryForm::RubFragmentSearch(const QString &keyTerms) {
    const bool morphology = WsState().Settings.Morphology;
    // The query is built from the key terms and the worksheet's morphology setting.
    const TSearchQuery expression = RubFragmentExpression(keyTerms.toStdString(), morphology);
    TStringList answer;
    RequestSearch(RubricatorDatabase, expression, 100, 1, kRubFormat, answer);
    TStringList hits;
    for (int i = 2; i < answer.Count(); ++i)
        hits.Add(answer[i]);
    // When there are no hits, a warning is shown and the table, its page and the out button are
    // all left unchanged.
    if (hits.Count() == 0) {
        msgbox::warning(MessageCaption(138, false), MessageTable().Message(154));
        return;
    }
    ShowRubricTable(4, keyTerms.toStdString(), std::string(), hits);
}

void TAdvEntryForm::RubOutBitBtnClick() {
    if (RubNotebook->currentIndex() == 0) {
        RubNotebook->setCurrentIndex(1);
        // The table page's label gets a leading blank; switching back restores the list's label,
        // message 26, which prepareRubricatorPage also sets.
        RubOutBitBtn->setText(QStringLiteral(" ") + MessageTable().Message(298));
        RubGrid->setFocus();
    } else {
        RubNotebook->setCurrentIndex(0);
        RubOutBitBtn->setText(MessageTable().Message(26));
        RubListBox->setFocus();
    }
}
