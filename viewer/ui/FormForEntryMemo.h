// The record viewer: shows records one at a time as a server or client format
// makes them, as rich text when the formatted text begins with "{" and as an
// HTML page otherwise, pages through them both ways and changes the display
// format. Callers open it with ShowRecordViewer (viewer/ui/RecordViewerEntry.h).
#pragma once

#include "viewer/RecordViewer.h"
#include "viewer/ViewerEdit.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTextEdit;
class QWidget;
class TFormLookRead;
struct TViewerList;
class TTntRichEditLink;
class TViewerBrowser;

class TFormForEntryMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFormForEntryMemo(QWidget *parent = nullptr);
    ~TFormForEntryMemo() override;

    // What the next showing reads (the caller's lists copied).
    void SetInput(const TViewerInput &input) { input_ = input; }
    const TRecordViewerEngine &Engine() const { return engine_; }

    QWidget *PanelClient;
    QTextEdit *EntryMemo;
    TViewerBrowser *DisplayWebBrowser;
    TTntRichEditLink *DisplayRichEdit;
    QWidget *PanelBottom;
    QPushButton *NextRecordBitBtn;
    QPushButton *PreviousBitBtn;
    QPushButton *CancelBitBtn;
    QLabel *LabelFormat;
    QComboBox *FormatComboBox;
    QCheckBox *CheckBoxMark;
    // The curriculum lists: students, textbooks used, disciplines of a reader.
    QPushButton *BitBtnReader;
    QPushButton *BitBtnBook;
    QPushButton *BitBtnDisc;

    // The edit panel, over the bottom panel while the add-contingent command
    // shows a record: contingents, department, Apply and Cancel.
    QWidget *PanelForAdd;
    QPushButton *BitBtnCont;
    QPushButton *BitBtnKaf;
    QPushButton *BitBtnDo;
    QPushButton *BitBtnExit;

    // The main window beside which the second viewer is placed.
    QWidget *MainWindow = nullptr;

    // Shows the engine's current record: a deleted record's notice, rich text,
    // or an HTML page; then looks up its analogue textbooks.
    void ShowViewerRecord();
    // Writes an HTML text into a browser after the viewer's post-processing.
    void RenderViewerPage(TViewerBrowser *browser, const QString &html);

    void FormShow();
    void NextRecordBitBtnClick();
    void PreviousBitBtnClick();
    void FormatComboBoxChange(int entry);
    void CancelBitBtnClick();
    void CheckBoxMarkClick(bool checked);
    bool DisplayWebBrowserBeforeNavigate2(const QString &address);
    void BitBtnReaderClick();
    void BitBtnBookClick();
    void BitBtnDiscClick();
    // The student query of the shown record (UTF-8, upper case).
    const std::string &StudentQuery() const { return studentQuery_; }
    void DisplayRichEditClickLink(const QString &link);

    // Puts the edit panel over the bottom panel and lays out its buttons
    // (shown), or returns the bottom panel's own controls (hidden).
    void ShowEditPanel(bool shown);
    bool EditPanelShown() const;
    void PanelForAddResize();
    void BitBtnContClick();
    void BitBtnKafClick();
    void BitBtnDoClick();
    void BitBtnExitClick();
    const TViewerEditQueue &EditQueue() const { return queue_; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void fillFormats();
    void setButtons();
    // One record on (or back), the buttons set for the new position.
    void stepRecord(bool forward);
    void bringToFront(QWidget *display);
    void showAnalogues(int mfn, const std::string &database);
    // Shows or hides the list buttons by the pane's database.
    void setActionButtons();
    // Computes the shown record's student query (mfn: the caller's, or 0).
    void computeStudentQuery(int mfn = 0);
    void showList(const TViewerList &list);
    // The second viewer, its links routed by this viewer's settings.
    class TFormLookRead *secondViewer();
    // Shows the records of a link from the first. A record link (keepFormat)
    // reads them in the format it names, else in the one chosen; a search link
    // starts from the optimised display and takes a named format from the next
    // portion read.
    void openMfns(const std::string &database, const TStringList &mfns, const std::string &format,
                  bool keepFormat);

    void createEditPanel();
    // The edit panel's part of closing the viewer with the result.
    void leaveEditPanel(int result);
    // Shows what the edit panel made of the record, formatted by the format file.
    void showEditedRecord(const std::string &format);

    TViewerInput input_;
    TRecordViewerEngine engine_;
    QStackedLayout *stack_;
    QStackedLayout *bottomStack_;
    QWidget *bottomRow_;
    TViewerEditQueue queue_;
    TStringList savedMarks_;
    QString baseCaption_;
    bool filling_ = false;
    std::string studentQuery_;
};

extern TFormForEntryMemo *FormForEntryMemo;
