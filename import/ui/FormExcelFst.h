// The dialog after a load that asks whether to keep the field selection
// table, under which names, and whether to add it to the import list.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

class TFormExcelFst : public QDialog {
    Q_OBJECT
public:
    explicit TFormExcelFst(QWidget *parent = nullptr);

    QLineEdit *Edit1; // the field selection table's file name
    QLineEdit *Edit2; // the comment in the import list
    QLineEdit *Edit3; // the correspondence table's file name
    QGroupBox *RadioGroup1;
    QRadioButton *RadioYes;
    QRadioButton *RadioNo;
    QPushButton *BitBtnOK;
    QPushButton *BitBtnNo;

    // "да" chosen in RadioGroup1.
    bool AddToList() const;
};
