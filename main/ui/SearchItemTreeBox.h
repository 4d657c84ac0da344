// The left pane's search types as a tree: a combo box whose drop-down is a
// tree of headings with their member items under them and the ungrouped items
// at the top level. It shows the item the pane searches by; a heading only
// groups and cannot be chosen.
#pragma once

#include "main/SearchItemTree.h"

#include <QComboBox>
#include <QModelIndex>
#include <vector>

class QStandardItemModel;
class QTreeView;

class TSearchItemTreeBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSearchItemTreeBox(QWidget *parent = nullptr);

    // Makes the tree of the entries (names 8-bit), headings expanded.
    void SetEntries(const std::vector<TSearchTreeEntry> &entries);
    // Shows the entry of the search item as the current one (none when no
    // entry has it); announces nothing.
    void ShowSearchItem(int item);
    // The search item shown, -1 for none.
    int SearchItem() const;
    // The entry of a search item in the tree's model (invalid when none has it).
    QModelIndex IndexOfSearchItem(int item) const;
    QTreeView *TreeView() const { return tree_; }

    void showPopup() override;

signals:
    // The user chose an item of the tree (never a heading).
    void SearchItemChosen(int item);

protected:
    // Up and Down step through the items in the tree's order, Home and End go
    // to the first and last; the wheel does not change the item.
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The item entries in display order, headings left out.
    std::vector<QModelIndex> itemEntries() const;
    void chosen();

    QStandardItemModel *model_;
    QTreeView *tree_;
    int shown_ = -1;
};
