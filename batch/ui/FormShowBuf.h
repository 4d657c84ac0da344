// The marked-records window in its list form: one row per record with a mark
// in column 0 (the record's MFN as the row's object) and the record's text in
// column 1. The contingent replacement uses it to pick the disciplines to
// change.
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class TMyAdvStringGrid;

class TFormShowBuf : public QDialog {
    Q_OBJECT
public:
    explicit TFormShowBuf(QWidget *parent = nullptr);

    TMyAdvStringGrid *StringGrid1;
    QPushButton *BitBtnOk;
    QPushButton *BitBtnAllDisc;
    QPushButton *BitBtnDelSelDisc;
    QPushButton *BitBtnCancel;

    // Set by the contingent replacement.
    bool PickReplacementMode = false;

    // Rows: text and MFN object, each shown marked.
    void FillList(const TStringList &rows, const QString &header);
    bool Marked(int row) const;
    void ToggleMark(int row);
    void BitBtnAllDiscClick();
    void BitBtnDelSelDiscClick();
};

// The disciplines of a contingent replacement picked in the window: marks
// gets 1 for each picked row. False on Cancel.
bool PickReplacementDisciplines(QWidget *parent, const TStringList &rows, std::vector<int> &marks);
