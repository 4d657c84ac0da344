/*
 * Shows a base record (its brief text and the table of its field 691) beside the records found for
 * it, and lets the user mark, link, unlink, sort, browse and open records or full texts.
 * TFormAnalog owns the widgets, and a TAnalogSession owns the state: the grid models, the radio
 * choices and the TAnalogControls that say what is visible and enabled. Each command first checks
 * that no other request is running. It then calls the session and copies the result back onto the
 * widgets with render() or renderGrids(). The grids' current-row changes flow back into the
 * session's models, except while renderGrids() is rewriting them. Launch() sets the start and
 * shows the window; closeEvent() restores the pane that FormShow() saved.
 */
#include "FormAnalog.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/DesktopHandler.h"
#include "controls/FormLog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/RtfTextEdit.h"
#include "entry/ui/RtfStream.h"
#include "main/BooksState.h"
#include "main/Subsystems.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>

// The window's global pointer; the destructor clears it only when it still points at the window
// being destroyed.
TFormAnalog *FormAnalog = nullptr;

namespace {

// Every command of the window does nothing while another request runs (the
// record viewer's, say): its own requests would be refused at once and leave
// the user with false messages.
bool analogRequestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

// The status pictures: 0 not marked, 1 marked, 3 linked, 5 electronic resource,
// 32 the header's mark sign.
QPixmap analogPicture(int which) {
    // A 14×14 picture on a transparent ground, drawn inside an 11×11 box inset by 1.5 pixels so
    // that 1-pixel pens fall on whole pixels.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1.5, 1.5, 11, 11);
    switch (which) {
    case 0:
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
        break;
    case 1:
    // The marked picture and the header's sign share the check mark and differ only in the fill:
    // pale yellow for a marked row, grey for the header.
    case 32:
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(which == 1 ? QColor(255, 255, 210) : QColor(230, 230, 230));
        p.drawRect(box);
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.drawPolyline(QPolygonF{QPointF(3.5, 7), QPointF(6, 10), QPointF(11, 3.5)});
        break;
    case 3:
        p.setPen(QPen(QColor(20, 60, 160), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 4, 7, 6));
        p.drawEllipse(QRectF(5.5, 4, 7, 6));
        break;
    // Any value other than 0, 1, 3 and 32 (5 included) draws the green "e" badge.
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 140, 90));
        p.drawRoundedRect(box, 2, 2);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, "e");
        break;
    }
    return pixmap;
}

// Maps a candidate's status text to a picture: "1", "3", "5" and "7" give the marked picture 1,
// "2" gives the linked picture 3, and "4" and "6" give the resource picture 5. Anything else,
// including an empty cell, gives the empty box 0.
int analogPictureOf(const QString &status) {
    if (status == "1" || status == "3" || status == "5" || status == "7")
        return 1;
    if (status == "2")
        return 3;
    if (status == "4" || status == "6")
        return 5;
    return 0;
}

// A colour number 0x02BBGGRR.
QColor analogColour(int value) {
    // The low byte is red, the next is green and the third is blue; the top byte is ignored. For
    // example, 0x02FF8000 gives red 0, green 128 and blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Draws the mark column's pictures and the linked electronic resources' colour.
class TAnalogGridDelegate : public QStyledItemDelegate {
public:
    // candidates chooses how column 0's status is read: through analogPictureOf for the candidate
    // grid, or as "1" marked and anything else unmarked for the field 691 grid.
    TAnalogGridDelegate(bool candidates, QColor resourceColour, QObject *parent)
        : QStyledItemDelegate(parent), candidates_(candidates), resourceColour_(resourceColour) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // Every column of a row reads the row's status from column 0, so both the mark picture and
        // the resource colour follow the same cell.
        const QString status = index.sibling(index.row(), 0).data().toString();
        if (index.column() == 0) {
            // The background is filled before the early return below, so a row without text still
            // shows a plain cell.
            painter->fillRect(option.rect, index.row() == 0 ? QColor(230, 230, 230) : Qt::white);
            int which = 0;
            if (index.row() == 0)
                which = 32;
            else if (candidates_)
                which = analogPictureOf(status);
            else
                which = status == "1" ? 1 : 0;
            // A data row with an empty column 1 gets no picture; this covers the blank row that
            // the grids keep when a model has no data rows.
            if (index.row() > 0 && index.sibling(index.row(), 1).data().toString().isEmpty())
                return;
            const QPixmap picture = analogPicture(which);
            painter->drawPixmap(option.rect.center() - QPoint(6, 6), picture);
            return;
        }
        // Candidate rows with status "4" are painted here in the resource colour with black text,
        // instead of by the default painter, so the row's own colour shows whatever its selection
        // state.
        if (candidates_ && index.column() == 1 && index.row() > 0 && status == "4") {
            painter->fillRect(option.rect, resourceColour_);
            painter->setPen(Qt::black);
            painter->drawText(option.rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data().toString());
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    bool candidates_;
    QColor resourceColour_;
};

QFrame *analogPanel(const char *name, QWidget *parent) {
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

QLabel *analogLabel(const char *name, const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QToolButton *analogButton(const char *name, const QString &text, QStyle::StandardPixmap icon,
                          QWidget *parent) {
    // Object names give each control a fixed name, and the tool buttons show their text beside a
    // standard style icon.
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Tool-bar buttons are for the mouse: Tab passes them by.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The full-text address the desktop did not open.
void fullTextNotOpened(const QString &address, const QString &reason) {
    // Caption message 138, with the desktop's reason added to the text after the address.
    msgbox::warning(
        MessageCaption(138, false),
        WithDesktopFailureReason(QStringLiteral("File open error - ") + address, reason));
}

} // namespace

TAnalogRadioGroup::TAnalogRadioGroup(const QString &objectName, const QString &caption,
                                     QWidget *parent)
    : QWidget(parent) {
    // The group box fills the whole widget with no margins. The box's own vertical layout is where
    // SetItems adds the buttons.
    setObjectName(objectName);
    Box = new QGroupBox(caption, this);
    Box->setObjectName(objectName + "Box");
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Box);
    new QVBoxLayout(Box);
    // The button group's ids are the item indexes, so ItemIndex() and SetItemIndex() work in
    // positions of the item list.
    buttons_ = new QButtonGroup(this);
}

void TAnalogRadioGroup::SetItems(const QStringList &items) {
    // Old buttons are removed from the group and deleted before the new ones are made, so ids
    // never mix lists.
    for (QAbstractButton *b : buttons_->buttons()) {
        buttons_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], Box);
        b->setObjectName(objectName() + "Item" + QString::number(i));
        buttons_->addButton(b, i);
        Box->layout()->addWidget(b);
    }
    // The first item is checked. An empty list leaves no button, so nothing is checked and
    // ItemIndex() gives -1.
    SetItemIndex(0);
}

// The texts in the order the button group holds them.
QStringList TAnalogRadioGroup::Items() const {
    QStringList items;
    for (QAbstractButton *b : buttons_->buttons())
        items.append(b->text());
    return items;
}

// -1 when no button is checked.
int TAnalogRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

// An index with no button is ignored, and the button checked before stays checked.
void TAnalogRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton *b = buttons_->button(index))
        b->setChecked(true);
}

// The session is built from the same state as the window. The whole layout is made here, and
// FormShow() fills the contents later.
TFormAnalog::TFormAnalog(TBooksState &state, QWidget *parent)
    : QWidget(parent, Qt::Window), state_(state),
      session_(std::make_unique<TAnalogSession>(state)) {
    setObjectName("FormAnalog");
    resize(1000, 560);

    PanelLeft = analogPanel("PanelLeft", this);
    PanelCenter = analogPanel("PanelCenter", this);
    PanelClient = analogPanel("PanelClient", PanelCenter);
    PanelBottom = analogPanel("PanelBottom", this);
    PanelBottomRG = analogPanel("PanelBottomRG", PanelBottom);
    PanelTopRight = analogPanel("PanelTopRight", PanelClient);
    PanelTopRight1 = analogPanel("PanelTopRight1", PanelClient);
    PanelTopRight2 = analogPanel("PanelTopRight2", PanelClient);

    // Left: the base record's brief text and the table of its field 691.
    LabelPanelLeftTopTop =
        analogLabel("LabelPanelLeftTopTop", QStringLiteral(" Базовый учебник"), PanelLeft);
    LabelDbnTopLeft = analogLabel("LabelDbnTopLeft", {}, PanelLeft);
    EntryMemo = new RtfTextEdit(PanelLeft);
    EntryMemo->setObjectName("EntryMemo");
    EntryMemo->setReadOnly(true);
    // A hidden editor whose only use is as the working editor passed to ShowCleanedRtf in
    // render().
    scratch_ = new QTextEdit(this);
    scratch_->hide();
    LabelPanelTopLeft1 = analogLabel("LabelPanelTopLeft1", QStringLiteral(" Поле 691"), PanelLeft);
    StringGrid1 = new TListStringGrid(PanelLeft);
    StringGrid1->setObjectName("StringGrid1");
    auto *leftLayout = new QVBoxLayout(PanelLeft);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    auto *leftTop = new QHBoxLayout;
    leftTop->addWidget(LabelPanelLeftTopTop);
    leftTop->addStretch();
    leftTop->addWidget(LabelDbnTopLeft);
    leftLayout->addLayout(leftTop);
    leftLayout->addWidget(EntryMemo, 2);
    leftLayout->addWidget(LabelPanelTopLeft1);
    leftLayout->addWidget(StringGrid1, 3);

    // Right: the headings of the three kinds of records and the candidate grid.
    auto *topRightLayout = new QHBoxLayout(PanelTopRight);
    topRightLayout->setContentsMargins(2, 2, 2, 2);
    topRightLayout->addWidget(analogLabel(
        "LabelTopRight", QStringLiteral(" Аналоги и предполагаемые аналоги"), PanelTopRight));
    topRightLayout->addStretch();
    LabelDbnTopRight = analogLabel("LabelDbnTopRight", {}, PanelTopRight);
    topRightLayout->addWidget(LabelDbnTopRight);
    auto *topRight1Layout = new QHBoxLayout(PanelTopRight1);
    topRight1Layout->setContentsMargins(2, 2, 2, 2);
    LabelTopRight1 =
        analogLabel("LabelTopRight1", QStringLiteral(" Базовый учебник аналога"), PanelTopRight1);
    topRight1Layout->addWidget(LabelTopRight1);
    topRight1Layout->addStretch();
    auto *topRight2Layout = new QHBoxLayout(PanelTopRight2);
    topRight2Layout->setContentsMargins(2, 2, 2, 2);
    topRight2Layout->addWidget(
        analogLabel("LabelTopRight2", QStringLiteral(" Электронные ресурсы"), PanelTopRight2));
    topRight2Layout->addStretch();
    LabelDbnTopRightEL = analogLabel("LabelDbnTopRightEL", {}, PanelTopRight2);
    topRight2Layout->addWidget(LabelDbnTopRightEL);
    ToolButtonURL = analogButton("ToolButtonURL", QStringLiteral("Полный текст"),
                                 QStyle::SP_DirLinkIcon, PanelTopRight2);
    topRight2Layout->addWidget(ToolButtonURL);
    StringGrid2 = new TListStringGrid(PanelClient);
    StringGrid2->setObjectName("StringGrid2");
    // The whole text of a clipped cell shows as the hint under the mouse.
    new TMouseMoveFilter(StringGrid2->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(StringGrid2, x, y, this); });
    auto *clientLayout = new QVBoxLayout(PanelClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->addWidget(PanelTopRight);
    clientLayout->addWidget(PanelTopRight1);
    clientLayout->addWidget(PanelTopRight2);
    clientLayout->addWidget(StringGrid2);
    auto *centerLayout = new QVBoxLayout(PanelCenter);
    centerLayout->setContentsMargins(2, 2, 2, 2);
    centerLayout->addWidget(PanelClient);

    // Bottom: the tool bar and the radio groups.
    ToolBar1 = new QWidget(PanelBottom);
    ToolBar1->setObjectName("ToolBar1");
    ToolButtonPrev =
        analogButton("ToolButtonPrev", QStringLiteral("Пред."), QStyle::SP_ArrowBack, ToolBar1);
    ToolButtonNext =
        analogButton("ToolButtonNext", QStringLiteral("След."), QStyle::SP_ArrowForward, ToolBar1);
    ToolButtonMove = analogButton("ToolButtonMove", QStringLiteral("Связать"),
                                  QStyle::SP_DialogApplyButton, ToolBar1);
    ToolButtonDel = analogButton("ToolButtonDel", QStringLiteral("Удалить связь"),
                                 QStyle::SP_DialogDiscardButton, ToolBar1);
    auto *toolLayout = new QHBoxLayout(ToolBar1);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {ToolButtonPrev, ToolButtonNext, ToolButtonMove, ToolButtonDel})
        toolLayout->addWidget(b);
    RadioGroup1 = new TAnalogRadioGroup("RadioGroup1", QStringLiteral("Связать"), PanelBottomRG);
    RadioGroup2 =
        new TAnalogRadioGroup("RadioGroup2", QStringLiteral("Удалить связь"), PanelBottomRG);
    RadioGroup2->SetItems({QStringLiteral("с удалением ВСЕХ данных КО"),
                           QStringLiteral("с удалением отмеченных данных КО"),
                           QStringLiteral("без удаления данных КО")});
    RadioGroup3 =
        new TAnalogRadioGroup("RadioGroup3", QStringLiteral("Удалить связь"), PanelBottomRG);
    RadioGroup3->SetItems(
        {QStringLiteral("с удалением данных КО"), QStringLiteral("без удаления данных КО")});
    auto *groupsLayout = new QHBoxLayout(PanelBottomRG);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->setSpacing(1);
    for (TAnalogRadioGroup *g : {RadioGroup1, RadioGroup2, RadioGroup3})
        groupsLayout->addWidget(g, 1);
    auto *bottomLayout = new QHBoxLayout(PanelBottom);
    bottomLayout->setContentsMargins(2, 2, 2, 2);
    bottomLayout->setSpacing(1);
    bottomLayout->addWidget(ToolBar1, 0, Qt::AlignTop);
    bottomLayout->addWidget(PanelBottomRG, 1);

    SplitterAnalog = new QSplitter(Qt::Horizontal, this);
    SplitterAnalog->setObjectName("SplitterAnalog");
    SplitterAnalog->addWidget(PanelLeft);
    SplitterAnalog->addWidget(PanelCenter);
    // The left panel is half as wide as the centre.
    SplitterAnalog->setStretchFactor(0, 1);
    SplitterAnalog->setStretchFactor(1, 2);
    SplitterAnalog->setSizes({330, 660});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(SplitterAnalog, 1);
    layout->addWidget(PanelBottom);

    // The resource colour comes from the setting ColorMoveEL, read as a number in analogColour's
    // byte order.
    const QColor resourceColour = analogColour(state_.Settings.Int(Key("ColorMoveEL")));
    StringGrid1->setItemDelegate(new TAnalogGridDelegate(false, resourceColour, StringGrid1));
    StringGrid2->setItemDelegate(new TAnalogGridDelegate(true, resourceColour, StringGrid2));
    // Both grids have no headers and no editing, and select one cell at a time. Each starts at two
    // columns and two rows, and row 0 is fixed as the grid's own header row.
    for (TMyAdvStringGrid *grid : {StringGrid1, StringGrid2}) {
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->SetColCount(2);
        grid->SetRowCount(2);
        grid->SetFixedRows(1);
        grid->setColumnWidth(0, state_.Fixed.MarkColumnWidth);
    }
    StringGrid2->horizontalHeader()->setStretchLastSection(true);
    // The row the user makes current in a grid, by a key or by a click in any
    // column, is the session's row of that grid too: redrawing both grids after
    // a mark, a status or a sort in one of them leaves each on its own row.
    for (TMyAdvStringGrid *grid : {StringGrid1, StringGrid2}) {
        // model is a reference to a member of the session, which lives as long as the window, so
        // the lambda may keep it. Row 0, the header, never becomes the session's row.
        TGridModel &model = grid == StringGrid1 ? session_->Table691 : session_->Candidates;
        connect(grid, &QTableWidget::currentCellChanged, this, [this, &model](int row) {
            if (!renderingGrids_ && row >= 1)
                model.SetRow(row);
        });
    }

    connect(ToolButtonPrev, &QToolButton::clicked, this, &TFormAnalog::ToolButtonPrevClick);
    connect(ToolButtonNext, &QToolButton::clicked, this, &TFormAnalog::ToolButtonNextClick);
    connect(ToolButtonMove, &QToolButton::clicked, this, &TFormAnalog::ToolButtonMoveClick);
    connect(ToolButtonDel, &QToolButton::clicked, this, &TFormAnalog::ToolButtonDelClick);
    connect(ToolButtonURL, &QToolButton::clicked, this, &TFormAnalog::ToolButtonURLClick);
    // Marks, statuses, sorting and the double click that shows a record answer
    // the left button.
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid2->viewport()->installEventFilter(this);
    // Only the left button chooses the row the move, the deletion and the
    // full text take.
    new TLeftButtonSelectsFilter(StringGrid1);
    new TLeftButtonSelectsFilter(StringGrid2);
    // A left double click anywhere in a grid shows a record: on a data row
    // that row's; on the header row or below the last row the current row's.
    // A press on the header row leaves the current row where it was.
    for (TMyAdvStringGrid *grid : {StringGrid1, StringGrid2}) {
        const bool candidateGrid = grid == StringGrid2;
        grid->SetFixedCellsKeepCurrent(true);
        // Rows below FixedRows() are data rows; a double click on the header row falls back to the
        // grid's current row.
        new TLeftDoubleClick(grid, [this, grid, candidateGrid](const QModelIndex &at) {
            StringGrid2DblClick(candidateGrid,
                                at.row() >= grid->FixedRows() ? at.row() : grid->Row());
        });
        new TFreeAreaDoubleClick(
            grid, [this, grid, candidateGrid] { StringGrid2DblClick(candidateGrid, grid->Row()); });
    }

    // localizeForm returns the form's point size. Only a size other than 8 changes the fonts of
    // the two grids and the memo.
    const int pointSize = localizeForm(this);
    if (pointSize != 8)
        for (QWidget *w : std::initializer_list<QWidget *>{StringGrid1, StringGrid2, EntryMemo})
            SetControlFontSize(w, pointSize);
}

TFormAnalog::~TFormAnalog() {
    if (FormAnalog == this)
        FormAnalog = nullptr;
}

// The left panel is set to half the centre's width while the centre keeps its own. For example,
// sizes {400, 600} become {300, 600}.
void TFormAnalog::ResetPanelWidths() {
    QList<int> sizes = SplitterAnalog->sizes();
    if (sizes.size() < 2)
        return;
    sizes[0] = sizes[1] / 2;
    SplitterAnalog->setSizes(sizes);
}

// A launch while the window is on screen only brings it to the front and ignores the new start.
void TFormAnalog::Launch(const TAnalogStart &start) {
    // A window on screen keeps the records it was shown with.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // The start must be set before FormShow(), which reads it back from the session.
    session_->SetStart(start);
    FormShow();
    show();
}

void TFormAnalog::FormShow() {
    // While another request runs, nothing is refreshed, but Launch() still shows the window with
    // its previous contents.
    if (analogRequestRunning())
        return;
    const TAnalogStart &start = session_->Start();
    // The current pane is saved here and written back by closeEvent(), whatever the session does
    // with it in between.
    savedPane_ = state_.CurrentPane;
    // Start.Databases must hold the indexes BasePane, CandidatePane and kRightPane; each label
    // names the database of its side.
    LabelDbnTopLeft->setText(AnsiToWide(start.Databases[static_cast<std::size_t>(start.BasePane)]));
    LabelDbnTopRight->setText(
        AnsiToWide(start.Databases[static_cast<std::size_t>(start.CandidatePane)]));
    LabelDbnTopRightEL->setText(AnsiToWide(start.Databases[kRightPane]));
    // Show() fills the session's Controls, which are read only after it returns.
    session_->Show();
    const TAnalogControls &c = session_->Controls;
    // SetItems resets RadioGroup1 to its first item; render() then applies the session's own
    // Group1Item.
    RadioGroup1->SetItems(c.Group1Items);
    PanelBottom->setMinimumHeight(c.BottomHeight);
    ToolButtonMove->setToolTip(c.MoveHint);
    ToolButtonDel->setToolTip(c.DelHint);
    render();
}

void TFormAnalog::closeEvent(QCloseEvent *event) {
    state_.CurrentPane = savedPane_;
    QWidget::closeEvent(event);
}

void TFormAnalog::renderGrids() {
    // While the cells are rewritten the grids' rows follow the session's, not
    // the other way round.
    const QScopedValueRollback rendering(renderingGrids_, true);
    auto copy = [](const TGridModel &model, TMyAdvStringGrid *grid) {
        // An empty model still gets two rows and two columns: the header and one blank row, which
        // the delegate draws without a picture.
        grid->SetColCount(std::max(2, model.ColCount()));
        grid->SetRowCount(std::max(2, model.RowCount()));
        for (int row = 0; row < grid->RowCount(); ++row)
            for (int col = 0; col < grid->ColCount(); ++col) {
                grid->SetCellText(col, row, model.Cells(col, row));
                grid->SetObject(col, row, model.Objects(col, row));
            }
        // Only a session row inside the grid moves the focus. It always goes to column 1 of that
        // row, and otherwise the grid's current cell stays.
        if (model.Row() >= 1 && model.Row() < grid->RowCount())
            grid->FocusCell(1, model.Row());
    };
    copy(session_->Table691, StringGrid1);
    // The mark column is set before and after fitting the other columns to their contents, so the
    // fitting never widens or narrows it.
    StringGrid1->setColumnWidth(0, state_.Fixed.MarkColumnWidth);
    StringGrid1->resizeColumnsToContents();
    StringGrid1->setColumnWidth(0, state_.Fixed.MarkColumnWidth);
    copy(session_->Candidates, StringGrid2);
    StringGrid2->setColumnWidth(0, state_.Fixed.MarkColumnWidth);
}

void TFormAnalog::render() {
    TAnalogSession &s = *session_;
    const TAnalogControls &c = s.Controls;
    if (!s.Caption.isEmpty())
        setWindowTitle(s.Caption);
    const QString brief = utf8ToWide(s.BriefText);
    // A brief text that begins with "{" is shown as RTF. Anything else, such as "Title / Author",
    // is shown as plain text.
    if (s.BriefText.rfind("{", 0) == 0)
        ShowCleanedRtf(brief, scratch_, EntryMemo);
    else
        EntryMemo->setPlainText(brief);
    LabelPanelTopLeft1->setText(c.LabelTopLeft1);
    LabelPanelLeftTopTop->setVisible(c.LeftTopTopVisible);
    // TopRightPanel 0, 1 or 2 shows exactly one of the three headings; any other value hides all
    // three.
    PanelTopRight->setVisible(c.TopRightPanel == 0);
    PanelTopRight1->setVisible(c.TopRightPanel == 1);
    PanelTopRight2->setVisible(c.TopRightPanel == 2);
    ToolButtonMove->setVisible(c.MoveVisible);
    ToolButtonDel->setVisible(c.DelVisible);
    RadioGroup1->setVisible(c.Group1Visible);
    RadioGroup2->setVisible(c.Group2Visible);
    RadioGroup3->setVisible(c.Group3Visible);
    // CommandsEnabled switches the link and unlink commands and all three radio groups together,
    // while Prev and Next follow their own flags.
    for (QWidget *w : std::initializer_list<QWidget *>{ToolButtonDel, ToolButtonMove, RadioGroup1,
                                                       RadioGroup2, RadioGroup3})
        w->setEnabled(c.CommandsEnabled);
    // Choices are applied after the visibility and enabling, so a group hidden now still keeps the
    // session's index for when it shows again.
    RadioGroup1->SetItemIndex(s.Group1Item);
    RadioGroup2->SetItemIndex(s.Group2Item);
    RadioGroup3->SetItemIndex(s.Group3Item);
    ToolButtonPrev->setEnabled(c.PrevEnabled);
    ToolButtonNext->setEnabled(c.NextEnabled);
    renderGrids();
}

void TFormAnalog::ToolButtonPrevClick() {
    if (analogRequestRunning())
        return;
    session_->Previous();
    render();
    // The record viewer, when there is one, is brought back in front after the window moves to
    // another record.
    if (viewer_)
        viewer_->Raise();
}

void TFormAnalog::ToolButtonNextClick() {
    if (analogRequestRunning())
        return;
    session_->Next();
    render();
    if (viewer_)
        viewer_->Raise();
}

void TFormAnalog::takeGroupChoices() {
    // The choices the user made stay on screen after a command that ends
    // without a job; showing a record again resets them.
    session_->Group1Item = RadioGroup1->ItemIndex();
    session_->Group2Item = RadioGroup2->ItemIndex();
    session_->Group3Item = RadioGroup3->ItemIndex();
}

void TFormAnalog::ToolButtonMoveClick() {
    if (analogRequestRunning())
        return;
    takeGroupChoices();
    // The link gets the window itself and RadioGroup1's choice; render() then shows whatever the
    // session changed.
    session_->Link(*this, RadioGroup1->ItemIndex());
    render();
}

void TFormAnalog::ToolButtonDelClick() {
    if (analogRequestRunning())
        return;
    takeGroupChoices();
    // The session learns which deletion group is actually on screen. isVisibleTo(this) answers
    // this even while the window itself is hidden.
    session_->Controls.Group2Visible = RadioGroup2->isVisibleTo(this);
    session_->Controls.Group3Visible = RadioGroup3->isVisibleTo(this);
    session_->Unlink(*this);
    render();
}

void TFormAnalog::ToolButtonURLClick() {
    if (analogRequestRunning())
        return;
    const int row = StringGrid2->Row();
    // The address is taken from the candidate grid's current row even when LINKINNEWWINDOW is off,
    // in which case nothing is opened.
    const std::string address = session_->FullTextAddress(row);
    if (!state_.Settings.On(Key("LINKINNEWWINDOW")))
        return;
    const QString text = utf8ToWide(address);
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme != "http" && scheme != "https") {
        msgbox::warning(MessageCaption(138, false),
                        QStringLiteral("Открываются только адреса http и https: ") + text);
        return;
    }
    // When the desktop cannot open it, the callback shows the address with the desktop's reason.
    OpenWithDesktopHandler(url, [text](const QString &reason) { fullTextNotOpened(text, reason); });
}

bool TFormAnalog::eventFilter(QObject *watched, QEvent *event) {
    // The second press of a double click reaches the grid as the double
    // click: it is a press too, so that a double click on a mark or a status
    // changes it twice and leaves it as it was, while the viewer opens.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    // Both grids' viewports are watched, and the loop picks the grid whose viewport received a
    // left-button event.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    for (TMyAdvStringGrid *grid : {StringGrid1, StringGrid2}) {
        if (watched != grid->viewport() || mouse->button() != Qt::LeftButton)
            continue;
        int column = -1, row = -1;
        const QPoint at = mouse->position().toPoint();
        grid->MouseToCell(at.x(), at.y(), column, row);
        // Presses outside any cell, such as below the last row, are ignored here and left to the
        // free-area double click.
        if (column < 0 || row < 0)
            continue;
        if (grid == StringGrid1)
            StringGrid1MouseDown(row, column);
        else
            StringGrid2MouseDown(row, column);
    }
    // The event is always passed on, so the grid still selects the cell and sees the double click.
    return QWidget::eventFilter(watched, event);
}

void TFormAnalog::StringGrid1MouseDown(int row, int column) {
    // In the field 691 grid only column 0 of a data row does anything: it toggles that occurrence,
    // and only the grids are redrawn.
    if (column != 0 || row < 1 || analogRequestRunning())
        return;
    session_->ClickOccurrence(row);
    renderGrids();
}

void TFormAnalog::StringGrid2MouseDown(int row, int column) {
    if (analogRequestRunning())
        return;
    // A press on the header row sorts the candidates under a wait cursor. A press in column 0
    // changes the row's status, and a press in any other column only makes the row current.
    if (row == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        session_->SortByHeader();
        QApplication::restoreOverrideCursor();
    } else if (column == 0)
        session_->ClickStatus(row);
    else
        session_->Candidates.SetRow(row);
    renderGrids();
}

void TFormAnalog::StringGrid2DblClick(bool candidateGrid, int row) {
    if (analogRequestRunning())
        return;
    // Nothing happens when the session cannot prepare the row for viewing or no viewer is
    // attached; otherwise the viewer shows records in that grid's database.
    if (!session_->PrepareView(candidateGrid, row) || !viewer_)
        return;
    viewer_->ShowRecordsIn(session_->GridDatabase(candidateGrid), 1);
}

// Shows the lines, joined by newlines, in the log window as a modal dialog under the given
// caption; does nothing without a log window.
void TFormAnalog::ShowProtocol(const QString &caption, const QStringList &lines) {
    if (!FormLog)
        return;
    FormLog->LogMemo->setPlainText(lines.join('\n'));
    FormLog->setWindowTitle(caption);
    FormLog->exec();
}
