// The reference-list editor's rules without a window: the lists offered, the
// rows of a copy and the file written from them, row operations with the
// buffer, sorting, key search, the save targets and the saving itself.
#include "import/ReferenceLists.h"
#include "common/Codecs.h"
#include "main/WorkstationSettings.h"

#include <gtest/gtest.h>

namespace {

TReferenceRows rowsOf(std::initializer_list<std::pair<const char *, const char *>> pairs) {
    TReferenceRows rows;
    for (const auto &[code, text] : pairs)
        rows.push_back({QString::fromUtf8(code), QString::fromUtf8(text)});
    return rows;
}

QStringList codes(const TReferenceRows &rows) {
    QStringList result;
    for (const TReferenceRow &row : rows)
        result << row.Code;
    return result;
}

TStringList ansiLines(std::initializer_list<const char *> lines) {
    TStringList result;
    for (const char *line : lines)
        result.Append(Utf8ToAnsiText(line));
    return result;
}

} // namespace

TEST(ReferenceLists, ListsNeedACaptionAndAFileNameAndTheCatalogueListGetsMnu) {
    TWorkstationSettings s;
    std::vector<TReferenceList> lists = ConfiguredReferenceLists(s);
    // List 13 has no file name by default.
    ASSERT_EQ(lists.size(), 12u);
    EXPECT_EQ(lists[0].Caption, QStringLiteral("Формы обучения"));
    EXPECT_EQ(lists[11].FileName, "NaznCatDelim.mnu");

    s.SetText(Key("DbNameForKKO"), "otherdb");
    s.SetText(Key("SpravName2"), "");
    lists = ConfiguredReferenceLists(s);
    ASSERT_EQ(lists.size(), 12u);
    EXPECT_EQ(lists[1].Number, 3);
    EXPECT_EQ(lists.back().Number, kCatalogueDbList);
    EXPECT_EQ(lists.back().FileName, "otherdb.mnu");
}

TEST(ReferenceLists, CopiesShowAsRowsAndRowsWriteTheFile) {
    // A line after the end line is lost, the following ones read as a pair, a
    // last code without explanation gets an empty one; quotes and markup stay text.
    const TReferenceRows rows = MenuRowsFromCopy(
        ansiLines({"Д/О", "Очная", "*****", "lost", "<b>\"x\"</b>", "&amp;", "ЗАО"}), 1);
    EXPECT_EQ(rows, rowsOf({{"Д/О", "Очная"}, {"<b>\"x\"</b>", "&amp;"}, {"ЗАО", ""}}));
    EXPECT_EQ(MenuLinesFromRows(rows).Join("|"),
              Utf8ToAnsiText("Д/О|Очная|<b>\"x\"</b>|&amp;|ЗАО|"));
    // A cell holding a line break writes its first line: every later code
    // and explanation keeps its place in the file.
    EXPECT_EQ(MenuLinesFromRows(
                  rowsOf({{"Д/ОX\r\nY", "Очная"}, {"З/О", "Заочная\nx"}, {"В/О\rz", "Вечерняя"}}))
                  .Join("|"),
              Utf8ToAnsiText("Д/ОX|Очная|З/О|Заочная|В/О|Вечерняя"));

    // The category identifiers are kept upper-cased in UTF-8 and shown as such.
    const TStringList kept = CopyFromSavedLines(ansiLines({"ук", "учебная"}), kCategoryIdList);
    EXPECT_EQ(kept.Join("|"), "УК|УЧЕБНАЯ");
    EXPECT_EQ(MenuRowsFromCopy(kept, kCategoryIdList), rowsOf({{"УК", "УЧЕБНАЯ"}}));

    // Deleting the only row leaves one empty row, which writes an empty file.
    TReferenceRows one = rowsOf({{"A", "a"}});
    EXPECT_EQ(DeleteRow(one, 0), 0);
    EXPECT_EQ(one, TReferenceRows{TReferenceRow{}});
    EXPECT_TRUE(MenuLinesFromRows(one).IsEmpty());

    EXPECT_EQ(CharactersLostInMenu(rowsOf({{"Ω", "αβα"}, {"Ж", "€"}})), QStringLiteral("Ωαβ"));
}

TEST(ReferenceLists, RowOperationsAndTheBuffer) {
    TReferenceRows rows = rowsOf({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    EXPECT_EQ(InsertRowAfter(rows, 0), 1);
    EXPECT_EQ(codes(rows), QStringList({"1", "", "2", "3"}));
    EXPECT_EQ(InsertRowBefore(rows, 0), 0);
    EXPECT_EQ(codes(rows), QStringList({"", "1", "", "2", "3"}));
    EXPECT_EQ(DeleteRow(rows, 4), 3); // the last row: the one above becomes current
    EXPECT_EQ(codes(rows), QStringList({"", "1", "", "2"}));

    // Three buffered rows appear after the current row in buffer order.
    TReferenceRows list = rowsOf({{"A", "a"}, {"B", "b"}});
    const TReferenceRows buffer = rowsOf({{"x", "1"}, {"y", "2"}, {"z", "3"}});
    EXPECT_EQ(PasteRows(list, 0, buffer), 3);
    EXPECT_EQ(codes(list), QStringList({"A", "x", "y", "z", "B"}));
    EXPECT_EQ(list[2].Text, "2");
}

TEST(ReferenceLists, SortingKeepsPairsAndReversesOnTheSecondClick) {
    const TReferenceRows rows =
        rowsOf({{"b", "Зета"}, {"A", "бета"}, {"c?????d", "альфа"}, {"a", "я"}});
    struct Case {
        int column;
        int state;
        QStringList codes;
    };
    const Case cases[] = {
        {0, 1, {"A", "a", "b", "c?????d"}}, // case ignored, the explanation decides ties
        {0, 2, {"c?????d", "b", "a", "A"}},
        {1, 1, {"c?????d", "A", "b", "a"}},
        {1, 2, {"a", "b", "A", "c?????d"}},
    };
    for (const Case &c : cases) {
        TReferenceRows sorted = rows;
        SortMenuRows(sorted, c.column, c.state);
        EXPECT_EQ(codes(sorted), c.codes) << c.column << " " << c.state;
        // Every code keeps its explanation, a separator in a code included.
        for (const TReferenceRow &row : sorted)
            EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end());
    }
    EXPECT_EQ(NextSortState(0), 1);
    EXPECT_EQ(NextSortState(1), 2);
    EXPECT_EQ(NextSortState(2), 1);
    EXPECT_FALSE(HasNonEmptyRow(TReferenceRows(2)));
}

TEST(ReferenceLists, KeySearchFollowsTheSortDirection) {
    const TReferenceRows up = rowsOf({{"АБВ", ""}, {"БАР", ""}, {"ВАЗ", ""}, {"ГОР", ""}});
    const TReferenceRows down = rowsOf({{"ГОР", ""}, {"ВАЗ", ""}, {"БАР", ""}, {"АБВ", ""}});
    struct Case {
        const TReferenceRows *rows;
        int state;
        const char *key;
        int row;
    };
    const Case cases[] = {
        {&up, 1, "б", 1},   {&up, 1, "ба", 1},  {&up, 1, "бб", 2}, {&up, 1, "я", 3},
        {&up, 1, "", 0},    {&up, 0, "в", 0},   {&up, 1, "0", 0},  {&down, 2, "в", 1},
        {&down, 2, "д", 0}, {&down, 2, "0", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeySearchRow(*c.rows, 0, QString::fromUtf8(c.key), c.state), c.row)
            << c.key << " " << c.state;
    EXPECT_EQ(KeySearchRow(rowsOf({{"x", "Бета"}, {"y", "Вега"}}), 1, QStringLiteral("в"), 1), 1);
}

TEST(ReferenceLists, SaveTargetsFollowWhereTheFileIs) {
    TSaveTargets t = InitialSaveTargets(true, false);
    EXPECT_TRUE(t.Vuz && t.VuzEnabled && t.Cat && t.CatEnabled);
    EXPECT_FALSE(t.Rdr || t.RdrEnabled || t.DepositEnabled);
    EXPECT_TRUE(InitialSaveTargets(true, true).Rdr);

    SetDepositChecked(t, true, true);
    EXPECT_FALSE(t.Vuz || t.Cat || t.VuzEnabled || t.CatEnabled || t.RdrEnabled);
    SetDepositChecked(t, false, true);
    EXPECT_TRUE(t.VuzEnabled && t.CatEnabled && t.RdrEnabled);

    // A list found only in DEPOSIT is saved only there.
    t = InitialSaveTargets(false, true);
    EXPECT_TRUE(t.Deposit && t.DepositEnabled);
    EXPECT_FALSE(t.VuzEnabled || t.RdrEnabled || t.CatEnabled);

    TWorkstationSettings s;
    TSaveTargets all{true, true, true, true, true, true, true, true};
    const std::vector<TSaveTarget> targets = ChosenSaveTargets(all, s, "KVCAT");
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[0].Database, "VUZ");
    EXPECT_EQ(targets[0].Report, QString::fromUtf8("C") + QStringLiteral("охранен в БД VUZ. "));
    EXPECT_EQ(targets[1].Report, QStringLiteral("Сохранено в БД RDR. "));
    EXPECT_EQ(targets[2].Report, QStringLiteral("Сохранено в БД KVCAT."));
    EXPECT_EQ(targets[3].Database, "");
    all.CatEnabled = false; // checked but disabled: not saved
    EXPECT_EQ(ChosenSaveTargets(all, s, "KVCAT").size(), 3u);
}

TEST(ReferenceLists, ARefusedTargetIsNamedWithTheServersCode) {
    TWorkstationSettings s;
    TSaveTargets t{true, false, true, false, true, false, true, false};
    std::vector<std::string> stored;
    const TSaveOutcome outcome = SaveReferenceList(
        "fo.mnu", ansiLines({"A", "a"}), ChosenSaveTargets(t, s, "KVCAT"),
        [&stored](const std::string &db, const std::string &, TStringList &lines) {
            stored.push_back(db);
            lines.Append("read back");
            return db == "VUZ" ? QStringLiteral("-1013") : QString();
        });
    EXPECT_EQ(stored, (std::vector<std::string>{"VUZ", "KVCAT"}));
    EXPECT_EQ(outcome.Report, QStringLiteral("Сохранено в БД KVCAT."));
    ASSERT_EQ(outcome.Failures.size(), 1);
    EXPECT_EQ(outcome.Failures[0],
              QStringLiteral("Файл fo.mnu не сохранен в БД VUZ: код сервера -1013"));
    EXPECT_EQ(outcome.SavedLines.Join("|"), "A|a|read back");
}
