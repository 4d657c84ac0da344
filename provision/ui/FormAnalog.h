// The analogue window: the base textbook on the left with its field 691 as a
// table, the linked records and candidates with their statuses on the right,
// navigation through the base records and the two commands that tie and untie
// analogues or electronic resources. Its logic is TAnalogSession.
#pragma once

#include "provision/Analog.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QTextEdit;
class QToolButton;
class QFrame;
class QSplitter;
class RtfTextEdit;
class TBooksState;
class TMyAdvStringGrid;
class TRecordViewer;

// A group of radio buttons with an item index, as the window's three groups are.
class TAnalogRadioGroup : public QWidget {
    Q_OBJECT
public:
    TAnalogRadioGroup(const QString &objectName, const QString &caption, QWidget *parent);
    void SetItems(const QStringList &items);
    QStringList Items() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    QGroupBox *Box;

private:
    QButtonGroup *buttons_;
};

class TFormAnalog : public QWidget, private TAnalogHost {
    Q_OBJECT
public:
    explicit TFormAnalog(TBooksState &state, QWidget *parent = nullptr);
    ~TFormAnalog() override;

    // The record viewer the double clicks open (may be null).
    void SetRecordViewer(TRecordViewer *viewer) { viewer_ = viewer; }
    // Takes the launcher's hand-over and shows the window without waiting,
    // or only brings it to the front when it is already shown.
    void Launch(const TAnalogStart &start);
    // Gives the base records' panel half the width of the record panel again.
    void ResetPanelWidths();

    TAnalogSession &Session() { return *session_; }

    QFrame *PanelLeft, *PanelCenter, *PanelClient, *PanelBottom, *PanelBottomRG;
    QFrame *PanelTopRight, *PanelTopRight1, *PanelTopRight2;
    QLabel *LabelPanelLeftTopTop, *LabelPanelTopLeft1, *LabelDbnTopLeft, *LabelDbnTopRight,
        *LabelDbnTopRightEL, *LabelTopRight1;
    RtfTextEdit *EntryMemo;
    TMyAdvStringGrid *StringGrid1, *StringGrid2;
    QSplitter *SplitterAnalog;
    QWidget *ToolBar1;
    QToolButton *ToolButtonPrev, *ToolButtonNext, *ToolButtonMove, *ToolButtonDel, *ToolButtonURL;
    TAnalogRadioGroup *RadioGroup1, *RadioGroup2, *RadioGroup3;

    void FormShow();
    void ToolButtonPrevClick();
    void ToolButtonNextClick();
    void ToolButtonMoveClick();
    void ToolButtonDelClick();
    void ToolButtonURLClick();
    void StringGrid1MouseDown(int row, int column);
    void StringGrid2MouseDown(int row, int column);
    void StringGrid2DblClick(bool candidateGrid, int row);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowProtocol(const QString &caption, const QStringList &lines) override;
    // Draws the session's state into the controls.
    void render();
    void takeGroupChoices();
    void renderGrids();

    TBooksState &state_;
    std::unique_ptr<TAnalogSession> session_;
    TRecordViewer *viewer_ = nullptr;
    QTextEdit *scratch_;
    int savedPane_ = 0;
    // Set while renderGrids writes the session's rows into the grids.
    bool renderingGrids_ = false;
};

// The one analogue window, created by the start-up.
extern TFormAnalog *FormAnalog;
