// The tree-menu picker: any number of nodes of a tree-menu file ticked for a
// field, each giving its text or the part before the parameter's delimiter,
// joined by the field's result format. The caller empties SelectedValues, sets
// the caption, InputParam, ResultFormat and the database, shows the picker
// modally and after OK reads line 0 of SelectedValues (all its lines without
// a format).
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TMultiTreFormMy : public QDialog {
    Q_OBJECT
public:
    explicit TMultiTreFormMy(QWidget *parent = nullptr);

    std::string InputParam;
    std::string ResultFormat;
    std::string DatabaseName;
    TStringList SelectedValues; // 8-bit node texts in ticking order

    QTreeWidget *TreeView;
    QWidget *CntPanel;
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *OKBitBtn, *CancelBitBtn, *SelectedBitBtn;

    // Ticks or unticks a node.
    void ToggleNode(QTreeWidgetItem *item);
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();

    std::string delimiter_;
};

extern TMultiTreFormMy *MultiTreFormMy;
