// What the thesaurus and authority full views share: the list of a record's
// headings and terms with tick boxes, grouped under heading lines that the
// selection steps over, and below it, behind a splitter, the whole record in
// a display format chosen from the database's format menu. The views keep no
// choice of their own: their ticks are set from the picker's chosen values.
#pragma once

#include "common/StringList.h"

#include <QDialog>
#include <string>

class QColor;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class RtfTextEdit;
class THSHintComboBox;

class TFullViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TFullViewForm(QWidget *picker);

    QListWidget *FullCheckListBox;
    QSplitter *FullSplitter;
    RtfTextEdit *FullRichEdit;
    THSHintComboBox *FullComboBox;
    QPushButton *CancelBitBtn;
    // Set by Down, cleared by Up: where a click on a heading line moves the
    // selection.
    bool MoveDown = true;

    // The display formats offered: the database's format menu ([Main]
    // PftMnu), as "code - description" items; the first one is chosen.
    void LoadFormatMenu(const std::string &database);
    bool IsHeadingLine(int row) const;
    // A row's heading or term as the record gives it (empty for heading lines).
    QString ItemText(int row) const;

public slots:
    // Cancel, Escape and closing the window: modal result 2.
    void reject() override;

protected:
    // A button of the view's own, before the ones added earlier and Cancel.
    QPushButton *addButton(int message, const char *name);
    // Called once the view is shown and active, and by a view that moves to
    // another record: refills the list and the formatted record.
    virtual void BuildView() = 0;
    // A tick the user set or cleared on a row.
    virtual void RowTicked(int row, bool ticked) = 0;
    // The selection moved (also over a heading line to the next row).
    virtual void RowSelected(int row) = 0;
    // The record in the format chosen.
    virtual void FullComboBoxChange() = 0;

    void clearList();
    void addHeadingLine(const QString &text, const QColor &colour, bool bold);
    // A row of the record; a tick box only when it can be chosen.
    void addRow(const QString &text, bool choosable);
    // Sets a row's tick without taking it for the user's.
    void setTicked(int row, bool ticked);
    bool isTicked(int row) const;
    // Reads a record without a lock; false, with the server's code shown,
    // when the server has no such record (a failed request has been shown by
    // the request window already).
    bool readRecord(const std::string &database, int mfn, TStringList &record);
    // Runs the format chosen over the record and shows the output: as rich
    // text when it begins with "{", as plain text otherwise.
    void showFormatted(const TStringList &record, const std::string &database);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentRowChanged(int row);
    void itemChanged(QListWidgetItem *item);

    QHBoxLayout *buttons_;
    // The format list's item the record is shown in.
    int formatEntry_ = -1;
    bool quiet_ = false;
    // The list is not to see the release of a double click kept from it.
    bool dropRelease_ = false;
};
