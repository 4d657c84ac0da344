// The databases of the three panes: choosing one in a pane's combo opens it in
// the pane, shows it in the pane's status bar and offers the search types of
// its kind. The search types' own views (dictionaries, tables) and the refill
// of the link pane join here with the pane views.
#include "FormBooks.h"
#include "StatusPanels.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "main/PaneDatabase.h"
#include "main/Startup.h"

#include <QAction>
#include <QToolButton>

namespace {

std::string comboDatabase(const QComboBox *combo) {
    return combo->currentIndex() < 0 ? std::string() : DatabaseOfItem(combo->currentText());
}

} // namespace

void TFormBooks::showPaneDatabase(TStatusPanels *statusBar, const TEntryContext &pane) {
    statusBar->ShowDesignText(0, AnsiToWide(pane.DbName));
    statusBar->ShowDesignText(1, QString::number(pane.MaxMfn));
}

// The combo lists the item names, the one chosen last (or the first) selected;
// the search type's own view is not loaded here.
void TFormBooks::fillSearchTypes(THSHintTntComboBox *combo, int pane) {
    const TWorkstationSettings &s = state_.Settings;
    const TDatabaseKind kind = DatabaseKind(s, state_.Pane(pane).DbName);
    const TStringList &names =
        pane == kRightPane ? TransferItemNames(s, kind) : SearchItemNames(s, kind);
    combo->clear();
    for (const auto &name : names)
        combo->addItem(AnsiToWide(name.text));
    if (combo->count() == 0)
        return;
    const int saved = pane == kLeftPane ? state_.LeftSearchItemIndex : -1;
    combo->setCurrentIndex(saved >= 0 && saved < combo->count() ? saved : 0);
    if (pane == kLeftPane)
        state_.LeftSearchItemIndex = combo->currentIndex();
}

void TFormBooks::ComboBoxDbName1Change() {
    TWorkstationSettings &s = state_.Settings;
    ToolButtonMove->setVisible(s.On(Key("AccessMove")));
    ToolButtonAnal->hide();
    ToolButtonElectro->hide();
    MenuServAnalog->setEnabled(false);
    MenuServElectro->setEnabled(false);
    const std::string left = comboDatabase(ComboBoxDbName1);
    const std::string link = comboDatabase(ComboBoxLink);
    if (left.empty())
        return;
    state_.CurrentPane = kLeftPane;
    OpenPaneDatabase(state_, left);
    showPaneDatabase(StatusBarLeft, state_.Pane(kLeftPane));

    // The link pane follows the left database: a catalogue or the readers
    // database links to itself; the university database links where the user
    // chooses (the first time to [Main] NameLinkStart).
    const TDatabaseKind kind = DatabaseKind(s, left);
    const int leftItem = ComboBoxDbName1->currentIndex();
    switch (kind) {
    case TDatabaseKind::Catalogue:
        ToolButtonXml->hide();
        ToolButtonConv->hide();
        MenuServImp->setEnabled(false);
        MenuServConv->setEnabled(false);
        ToolButtonAnal->setVisible(s.On(Key("AccessAnal")));
        ToolButtonElectro->setVisible(s.On(Key("AccessElectro")));
        MenuServAnalog->setEnabled(s.On(Key("AccessAnal")));
        MenuServElectro->setEnabled(s.On(Key("AccessElectro")));
        if (link != left)
            ComboBoxLink->setCurrentIndex(leftItem);
        ComboBoxLink->setEnabled(false);
        LoopSBdbn->hide();
        break;
    case TDatabaseKind::Readers:
        ToolButtonXml->setVisible(s.On(Key("AccessImport")));
        ToolButtonConv->setVisible(s.On(Key("AccessConv")));
        MenuServImp->setEnabled(s.On(Key("AccessImport")));
        MenuServConv->setEnabled(s.On(Key("AccessConv")));
        if (link != s.Text(Key("NameRdr")))
            ComboBoxLink->setCurrentIndex(leftItem);
        ComboBoxLink->setEnabled(false);
        LoopSBdbn->hide();
        break;
    case TDatabaseKind::University:
        ToolButtonXml->setVisible(s.On(Key("AccessImport")));
        ToolButtonConv->setVisible(s.On(Key("AccessConv")));
        MenuServImp->setEnabled(s.On(Key("AccessImport")));
        MenuServConv->setEnabled(s.On(Key("AccessConv")));
        ToolButtonTree->show();
        if (link == s.Text(Key("NameVUZ")) || !s.Text(Key("NameLinkStart")).empty())
            s.SetText(Key("NameLinkStart"), {});
        else
            ComboBoxLink->setCurrentIndex(leftItem);
        ComboBoxLink->setEnabled(true);
        break;
    }
    ToolButtonMove->hide();
    ToolButtonMove2->hide();
    SpeedButtonMove->hide();
    fillSearchTypes(ComboBoxSchType1, kLeftPane);

    if (!ReaderMode(s)) {
        const auto corrRight = [&s](TDatabaseKind k) {
            return k == TDatabaseKind::University ? s.On(Key("AccessCorrVuz"))
                   : k == TDatabaseKind::Readers  ? s.On(Key("AccessCorrRdr"))
                                                  : s.On(Key("AccessCorrCat"));
        };
        ToolButtonCorLeft->setVisible(s.On(Key("AccessCorrLt")) && corrRight(kind));
        ToolButtonCorLink->setVisible(s.On(Key("AccessCorrLink")) &&
                                      corrRight(DatabaseKind(s, comboDatabase(ComboBoxLink))));
    }
}

void TFormBooks::ComboBoxLinkChange() {
    const TWorkstationSettings &s = state_.Settings;
    ToolButtonBuf->hide();
    ToolButtonSelLink->setEnabled(true);
    const std::string link = comboDatabase(ComboBoxLink);
    state_.CurrentPane = kLinkPane;
    OpenPaneDatabase(state_, link);
    const TEntryContext &pane = state_.Pane(kLinkPane);
    showPaneDatabase(StatusBarLink, pane);
    StatusBarLink->ShowDesignText(3, s.On(Key("AccessRDR")) ? QStringLiteral("с БД студентов")
                                                            : QStringLiteral(" без БД студентов"));
    StatusBarLink->ShowDesignText(2);
    const std::string &dbn = s.Text(Key("DBN"));
    std::string privateText = dbn;
    const std::string yearEnd = WorkstationIni().ReadString("PRIVATE", "DatFinOs", "");
    if (!yearEnd.empty())
        privateText += (dbn.empty() ? "" : ", ") + yearEnd;
    QString text = AnsiToWide(privateText);
    if (ReaderMode(s))
        text += QStringLiteral(", сервис ограничен");
    StatusBarLink->ShowDesignText(4, text);
    LoopSBdbn->hide();
    ActivatePaneColours(kLinkPane);
}

void TFormBooks::ComboBoxDbName2Change() {
    const std::string right = comboDatabase(ComboBoxDbName2);
    if (right.empty())
        return;
    state_.CurrentPane = kRightPane;
    OpenPaneDatabase(state_, right);
    showPaneDatabase(StatusBarRight, state_.Pane(kRightPane));
    fillSearchTypes(ComboBoxSchType2, kRightPane);
}
