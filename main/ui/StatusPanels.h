// A status bar of panels, each a sunken text field with the text it had when
// its window was made (its design text), from which the window rebuilds it.
#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;

class TStatusPanels : public QFrame {
    Q_OBJECT
public:
    // One panel per design text; a panel of width 0 takes what the others leave.
    TStatusPanels(const QStringList &designTexts, const QList<int> &widths,
                  QWidget *parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QLabel *Panel(int index) const { return panels_.value(index); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    // The panel's design text, and the panel set back to it or to it followed by a value.
    QString DesignText(int index) const { return designTexts_.value(index); }
    void ShowDesignText(int index, const QString &value = {});

private:
    QList<QLabel *> panels_;
    QStringList designTexts_;
};
