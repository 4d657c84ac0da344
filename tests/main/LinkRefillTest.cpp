// The link pane's refill against the test server program.
#include "LinkFixture.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "main/LinkTotals.h"

namespace {

// The left pane's disciplines linked to their textbooks in the catalogue.
class TextbookLinks : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        setting("SearchKO", "ItemNumb", "1");
        setting("SearchKO", "ItemName0", "Дисциплины");
        setting("SearchKO", "ItemPref0", "DISCN=");
        setting("SearchKO", "ItemSec991Cat0", "v3^0");
        setting("SearchKO", "ItemSecSchCat0", "'DISC=',v3^A");
        setting("SearchKO", "ItemSecNameCat0", "'Учебники: ',v3^A");
    }
};

} // namespace

TEST_F(TextbookLinks, DisciplineShowsItsTextbooksAsBriefList) {
    start();
    refillFor(QStringLiteral("Математический анализ"));
    for (const QString &l : logged("K"))
        std::cerr << l.toStdString() << "\n";
    EXPECT_EQ(view_.title, QStringLiteral("Учебники: Математический анализ"));
    EXPECT_EQ(state_.Link.KeyAnsi, Utf8ToAnsiText("Д01"));
    EXPECT_EQ(state_.Link.Query, "\"DISC=Математический анализ\"");
    EXPECT_GT(state_.Link.HitCount, 0);
    EXPECT_FALSE(view_.tableMode);
    EXPECT_FALSE(view_.brief.Cells(1, 1).isEmpty());
    EXPECT_GT(view_.brief.Objects(0, 1), 0);
}
