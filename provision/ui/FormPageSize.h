// The page set-up dialog of printed tables: paper size and orientation, four
// margins and a font. Its creation makes numbers print with a decimal point
// throughout the program.
#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TUpDown;

class TFormPageSize : public QDialog {
    Q_OBJECT
public:
    explicit TFormPageSize(QWidget *parent = nullptr);

    QComboBox *ComboBoxPageSize;
    QLabel *LabelWidth, *LabelHeight;
    QLineEdit *EditWidth, *EditHeight;
    TUpDown *UpDownWidth, *UpDownHeight;
    QGroupBox *RadioGroupOr;
    QRadioButton *RadioGroupOrPortrait, *RadioGroupOrLandscape;
    QLabel *LabelUp, *LabelDown, *LabelLeft, *LabelRight;
    QLineEdit *EditUp, *EditDown, *EditLeft, *EditRight;
    TUpDown *UpDownUp, *UpDownDown, *UpDownLeft, *UpDownRight;
    QGroupBox *GroupBoxFont;
    QComboBox *ComboBoxFont;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonDefault;

    // 0 portrait, 1 landscape.
    int Orientation() const;

    void ResetPageDefaults();
    void ApplyPageSettings();
    void ComboBoxPageSizeChange();
    void RadioGroupOrClick();
    void FillFontList();

private:
    void FormCreate();
    void upDownClick(TUpDown *upDown, QLineEdit *edit, bool pageSize);
    void showDimensions(int width, int height);
};

extern TFormPageSize *FormPageSize;
