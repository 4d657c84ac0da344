// The tree-menu multi-choice picker of the record-entry library: a tree menu
// file shown as a tree with a tick box before every node; the ticked nodes'
// texts, cut at the parameter's separator, are returned in ticking order,
// each its own value or joined by the line's result format.
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <string>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TMultiTreForm : public QDialog {
    Q_OBJECT
public:
    explicit TMultiTreForm(QWidget *parent = nullptr);

    // Set by the caller before each showing.
    std::string InputParam;
    std::string ResultFormat;
    TStringList SelectedValues; // 8-bit node texts in ticking order; after OK the result

    QTreeWidget *TreeView;
    QWidget *CntPanel;
    QPushButton *OKBitBtn, *CancelBitBtn;

    const std::string &TreeSeparator() const { return separator_; }
    // Toggles a node's tick, as a press on its box.
    void ToggleNode(QTreeWidgetItem *node);
    bool IsTicked(const QTreeWidgetItem *node) const;
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();

    std::string separator_;
};

extern TMultiTreForm *MultiTreForm;
