// The table view: what the link pane shows, copied into a list or a table,
// the tables kept earlier in the run to switch between, a title, and saving
// as a tab-, separator- or blank-separated text or as an HTML table.
#pragma once

#include "main/TableView.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TBooksState;
class TGridAdapter;
class TMyAdvStringGrid;
class TProgressDisplay;

class TFormShowTab : public QDialog {
    Q_OBJECT
public:
    TFormShowTab(TBooksState &state, QWidget *parent = nullptr);
    ~TFormShowTab() override;

    QWidget *PanelTopShowTab;
    QGroupBox *RadioGroup1;
    QRadioButton *RadioGroup1Item0, *RadioGroup1Item1;
    QLabel *Label3;
    TMyAdvStringGrid *StringGrid1;
    QWidget *PanelEdit;
    QLabel *Label1;
    QLineEdit *EditTitle;
    QWidget *Panel2;
    QPushButton *BitBtnSave;
    QLabel *Label2;
    QComboBox *ComboBoxTab;
    QPushButton *BitBtnCansel;

    // What the window reads of the link pane, at each use: it stays open
    // while the user chooses other records in the panes.
    struct TLinkPaneTexts {
        QString Title;          // LabelLinkTit
        QString TitleDop;       // LabelLinkTitDop, empty when hidden
        QString BriefHeader;    // the brief grid's header
        QString DatabasesLabel; // LabelPanelForTotalDBN when further databases are listed
    };
    std::function<TLinkPaneTexts()> LinkPaneTexts;
    TProgressDisplay *Progress = nullptr;

    TTableBuffer &Buffer() { return buffer_; }
    bool TableView() const;

    // Copies the source grid (or, without one, keeps the window's own grid)
    // and keeps it as a new table of the buffer. With a row format the rows
    // are every row of the link table, drawn with the link filter.
    void ShowGridTable(const TGridAccess *source, const std::string &rowFormat,
                       const QString &caption);
    // The table of field 691 by the worksheet; an empty name shows the brief list.
    void ShowWssTable(const QString &caption, const std::string &worksheet);
    void ShowBriefListTable(const QString &caption);

    void RadioGroup1Click();
    void ComboBoxTabChange();
    void BitBtnSaveClick();
    void BitBtnCanselClick();
    void Panel1Resize();
    // The whole text of a clipped cell under the mouse as the grid's hint.
    void StringGrid1MouseMove(int x, int y);

    // The first folder of the next save dialog: the folder of the last chosen
    // file; empty until then, when the dialog starts in the work folder.
    QString SaveFolder;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TLinkPaneTexts linkTexts() const;
    QString listTitle() const;
    TBooksState &state_;
    TTableBuffer buffer_;
    std::unique_ptr<TGridAdapter> grid_;
    // Whether the radio item last pressed was the chosen one already.
    bool chosenWhenPressed_ = false;
};

extern TFormShowTab *FormShowTab;

// The table view's heading of the field-691 table.
QString TableView691Caption();
