// The rubricator picker's three companions: the key terms of a fragment
// search, the see-also rubrics of one rubric, and the rubrics chosen so far
// (the picker's one selection).
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TRubFragForm : public QDialog {
    Q_OBJECT
public:
    explicit TRubFragForm(QWidget *parent = nullptr);
    QLabel *KeyLabel;
    QLineEdit *KeyEdit;
    QPushButton *RunBitBtn, *CancelBitBtn;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The one key-terms dialog of the library, made on first use and kept until
// the application ends: the rubricator picker and the value-choice window's
// rubricator page both show it, so the terms typed stay for the next fragment
// search, whichever of them asks.
TRubFragForm *SharedRubFragForm();

// The selection: display texts (wide) with the rubrics' MFNs, in the order
// they were ticked.
class TRubSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TRubSelectForm(QWidget *parent = nullptr);
    QListWidget *SelectedRubListBox;
    QPushButton *BitBtn1, *DeleteBitBtn;

    void Clear();
    int Count() const;
    QString Text(int index) const;
    int Mfn(int index) const;
    bool Contains(int mfn) const;
    void Add(const QString &text, int mfn);
    void RemoveMfn(int mfn);
    // Called after DeleteBitBtn removed the item of that MFN.
    std::function<void(int mfn)> OnDeleted;
    void DeleteBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
};

class TRubSeeAlsoForm : public QDialog {
    Q_OBJECT
public:
    TRubSeeAlsoForm(TRubSelectForm *selection, QWidget *parent = nullptr);
    QLabel *RubLabel;
    QListWidget *RubSeeAlsoCheckListBox;
    QPushButton *OKBitBtn;

    std::string Database;
    int RubricMfn = 0;
    TStringList RubricRecord;
    // Called after a tick changed the selection.
    std::function<void(int mfn, bool ticked)> OnTicked;

    void FormActivate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TRubSelectForm *selection_;
    bool filling_ = false;
    std::string recordDatabase_; // the database RubricRecord was read from
};
