/*
 * Shows a tree-menu file as a tree whose nodes the user ticks, collecting the node texts in
 * SelectedValues in ticking order. After a show the program requests, FormActivate is queued: it
 * parses InputParam, reads the file from the server and builds the tree from parent indices,
 * keeping the parameter's separator in delimiter_. Ticks go through ToggleNode, from eventFilter
 * on a tick-box press or Insert; the tree's own check handling is switched off. OKBitBtnClick cuts
 * each value at the delimiter, may join the values with ResultFormat, and accepts.
 */
#include "entry/ui/MultiTreFormMy.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/ProgramShow.h"
#include "entry/ValueChoice.h"
#include "server/ServerFiles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

TMultiTreFormMy *MultiTreFormMy = nullptr;

TMultiTreFormMy::TMultiTreFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiTreFormMy");
    resize(480, 460);
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key presses on the tree come to eventFilter; mouse presses arrive through the viewport
    // below.
    TreeView->installEventFilter(this);
    // Only the left button selects a node, the one Insert ticks. The form's
    // own filter is installed after this one and so sees a press first: a
    // press of any button on a node's tick box still toggles the node.
    new TLeftButtonSelectsFilter(TreeView);
    TreeView->viewport()->installEventFilter(this);

    CntPanel = new QWidget(this);
    CntPanel->setObjectName("CntPanel");
    // The key field and the selection button belong to the form but are never shown.
    KeyLabel = new QLabel(QStringLiteral("@15"), CntPanel);
    KeyLabel->setObjectName("KeyLabel");
    KeyLabel->hide();
    KeyEdit = new QLineEdit(CntPanel);
    KeyEdit->setObjectName("KeyEdit");
    KeyEdit->setMaxLength(28);
    KeyEdit->hide();
    SelectedBitBtn = new QPushButton(QStringLiteral("@710"), CntPanel);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    SelectedBitBtn->hide();
    OKBitBtn = new QPushButton(QStringLiteral("@311"), CntPanel);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), CntPanel);
    CancelBitBtn->setObjectName("CancelBitBtn");
    auto *cnt = new QHBoxLayout(CntPanel);
    cnt->addWidget(OKBitBtn);
    cnt->addStretch();
    cnt->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeView, 1);
    layout->addWidget(CntPanel);

    connect(OKBitBtn, &QPushButton::clicked, this, &TMultiTreFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    localizeForm(this);
}

void TMultiTreFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        QTimer::singleShot(0, this, &TMultiTreFormMy::FormActivate);
}

// Loads the tree anew; every node starts unticked and the first is selected.
void TMultiTreFormMy::FormActivate() {
    TreeView->clear();
    // The parameter is parsed against DatabaseName, which the caller sets.
    const TTreeParameter tree = ParseMultiTreeParameter(DatabaseName, InputParam);
    delimiter_ = tree.Separator;
    TStringList lines;
    if (!tree.Name.empty())
        GetServerTextFile(tree.PathCode, tree.Database, tree.Name, lines);
    std::vector<TTreeMenuNode> nodes;
    std::string error;
    if (!ParseTreeMenu(lines, nodes, error))
        msgbox::error(MessageCaption(140, false), AnsiToWide(error));
    std::vector<QTreeWidgetItem *> items;
    for (const TTreeMenuNode &node : nodes) {
        // A negative parent makes a top-level node; otherwise the parent must be an earlier entry,
        // because it is looked up among the items built so far.
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(TreeView)
                                                : new QTreeWidgetItem(items[node.parent]);
        item->setText(0, AnsiToWide(node.text));
        // The picker ticks the node itself (eventFilter), not the tree.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // Giving the item a check state is what makes the view draw its tick box.
        item->setCheckState(0, Qt::Unchecked);
        items.push_back(item);
    }
    if (!items.empty())
        TreeView->setCurrentItem(items.front());
    // Focus is only taken while the tree is on screen.
    if (TreeView->isVisible())
        TreeView->setFocus();
}

void TMultiTreFormMy::ToggleNode(QTreeWidgetItem *item) {
    // A null item, e.g. Insert with no current node, is ignored.
    if (!item)
        return;
    const std::string text = WideToAnsi(item->text(0));
    if (item->checkState(0) == Qt::Checked) {
        item->setCheckState(0, Qt::Unchecked);
        const std::string upper = cp1251UpperCase(text);
        // Unticking removes the first value whose cp1251 upper-cased form matches the node's text.
        for (int i = 0; i < SelectedValues.Count(); ++i) {
            if (cp1251UpperCase(SelectedValues[i]) == upper) {
                SelectedValues.Delete(i);
                break;
            }
        }
    } else {
        item->setCheckState(0, Qt::Checked);
        SelectedValues.Append(text);
    }
}

void TMultiTreFormMy::OKBitBtnClick() {
    // With nothing ticked, OK leaves the dialog open.
    if (SelectedValues.Count() == 0)
        return;
    if (!delimiter_.empty()) {
        for (int i = 0; i < SelectedValues.Count(); ++i)
            SelectedValues.Put(i, TreeMenuNodeValue(SelectedValues[i], delimiter_));
    }
    if (!ResultFormat.empty()) {
        const std::string joined = JoinChosenValues(ResultFormat, SelectedValues);
        SelectedValues.Clear();
        SelectedValues.Append(joined);
    }
    accept();
}

bool TMultiTreFormMy::eventFilter(QObject *watched, QEvent *event) {
    // Every press of any mouse button on a node's tick box (its check
    // indicator) toggles the node, the second press of a double click
    // included; the releases and the tree's own handling of presses on the
    // box are swallowed.
    if (watched == TreeView->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonDblClick ||
                                            event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (QTreeWidgetItem *item = TreeView->itemAt(at)) {
            // The option describes the item's row with a check indicator, so the style reports
            // where that row's box is drawn.
            QStyleOptionViewItem option;
            option.initFrom(TreeView);
            option.rect = TreeView->visualItemRect(item);
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QRect box = TreeView->style()->subElementRect(
                QStyle::SE_ItemViewItemCheckIndicator, &option, TreeView);
            if (box.contains(at)) {
                // A release on the box is swallowed without a toggle; presses and double clicks
                // toggle.
                if (event->type() != QEvent::MouseButtonRelease)
                    ToggleNode(item);
                return true;
            }
        }
    } else if (watched == TreeView && event->type() == QEvent::KeyPress) {
        QTreeWidgetItem *item = TreeView->currentItem();
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Insert:
            ToggleNode(item);
            return true;
        case Qt::Key_Space:
            // Space opens or closes only nodes with children, and is consumed in every case so the
            // tree does no Space handling of its own.
            if (item && item->childCount() > 0)
                item->setExpanded(!item->isExpanded());
            return true;
        default:
            break;
        }
    }
    // Everything else, including clicks beside the box, reaches the tree as usual.
    return QDialog::eventFilter(watched, event);
}
