// Grouped search items: when the settings put search items of the university
// database under headings, the left pane shows its search types as a tree in
// place of ComboBoxSchType1. The combo stays the one place that holds the
// search type: a choice in the tree selects the same item in the combo and
// runs its handler, and the tree follows every change of the combo.
#include "FormBooks.h"
#include "SearchItemTreeBox.h"

#include "controls/HintComboBox.h"
#include "main/PaneDatabase.h"
#include "main/SearchItemTree.h"

#include <QGridLayout>

void TFormBooks::createSearchTree() {
    ComboBoxSchTree1 = new TSearchItemTreeBox(PanelLeftTop);
    ComboBoxSchTree1->setObjectName("ComboBoxSchTree1");
    ComboBoxSchTree1->hide();
    // The cell of ComboBoxSchType1: one of the two is shown.
    if (auto *grid = qobject_cast<QGridLayout *>(PanelLeftTop->layout()))
        grid->addWidget(ComboBoxSchTree1, 1, 1);
    connect(ComboBoxSchTree1, &TSearchItemTreeBox::SearchItemChosen, this,
            &TFormBooks::ComboBoxSchTree1Choose);
    connect(ComboBoxSchType1, &QComboBox::currentIndexChanged, this, &TFormBooks::showSearchTree);
}

void TFormBooks::groupSearchItems() {
    state_.SearchItemsGrouped = SearchItemsGrouped(state_.Settings);
    state_.Diction = BuildSearchItemTree(state_.Settings);
    ComboBoxSchTree1->SetEntries(state_.Diction);
    showSearchTree();
}

// The item numbers of the grouping are those of the university database's
// search items: with another database on the left the combo alone serves.
void TFormBooks::showSearchTree() {
    const bool tree =
        state_.SearchItemsGrouped &&
        DatabaseKind(state_.Settings, state_.Pane(kLeftPane).DbName) == TDatabaseKind::University;
    ComboBoxSchType1->setVisible(!tree);
    ComboBoxSchTree1->setVisible(tree);
    if (tree)
        ComboBoxSchTree1->ShowSearchItem(ComboBoxSchType1->currentIndex());
}

void TFormBooks::ComboBoxSchTree1Choose(int item) {
    if (item < 0 || item >= ComboBoxSchType1->count())
        return;
    ComboBoxSchType1->setCurrentIndex(item);
    ComboBoxSchType1Change();
}
