// The record field buffer window TRecBufForm: whole fields copied from the
// record being edited, kept for as long as the program runs, viewed and
// edited in a grid, deleted, compared with the record and inserted into it or
// into another one. It is not modal: it stays usable while the modal record
// editor runs, and after it has closed.
#pragma once

#include "common/StringList.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class TMyAdvStringGrid;

class TRecBufForm : public QWidget {
public:
    explicit TRecBufForm(QWidget *parent = nullptr);

    // The buffer becomes the record's fields.
    void LoadFromRecord(const TStringList &record);
    // Adds the buffered fields that the record lacks.
    void InsertIntoRecord(TStringList &record) const;
    // Rebuilds the grid from the ordered text list.
    void RefillBufferGrid();
    bool IsEmpty() const;
    // The buffered fields in grid order, texts as edited (UTF-8, tag as object).
    TStringList Fields(bool marked, bool unmarked) const;

    void DelSelBitBtnClick();
    void DelExceptSelBitBtnClick();
    void DelAllBitBtnClick();
    void UnSelectBitBtnClick();
    void CompareBitBtnClick();
    // A press on the mark column of a row (Shift extends from the nearest mark).
    void MarkRow(int row, bool extend);

    TMyAdvStringGrid *RecBufStringGrid;
    QPushButton *DelSelBitBtn, *DelExceptSelBitBtn, *DelAllBitBtn, *UnSelectBitBtn, *CompareBitBtn,
        *ExitBitBtn;
    QCheckBox *StayOnTopCheckBox;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int dataRows() const;
    bool marked(int row) const;
    void updateButtons();
    void keepAsList(bool marked, bool unmarked);

    TStringList fields_;
    QString remembered_;
    bool restyling_ = false; // shown again for a new window flag
};

// The one buffer window, made on first use with the record editor as owner.
TRecBufForm *RecBufForm();
// True when the window exists and holds fields.
bool RecordBufferHasFields();
