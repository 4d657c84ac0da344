/*
 * Looks up documents similar to a term and shows them in the link pane. It loads the "like this"
 * print format and worksheet for the left pane's database from the server. The worksheet sets the
 * link table's column titles, and the link-state flags mark the table as a similar-records table.
 * FillFollowUpTable then fills the rows, and the collected follow-up queries become the caption in
 * cell (1,0).
 */
#include "SimilarDocs.h"

#include "common/Codecs.h"
#include "common/ServerValues.h"
#include "main/BooksState.h"
#include "main/GridAccess.h"
#include "main/PaneChoice.h"
#include "main/TableBuilders.h"
#include "server/ServerFiles.h"

std::string LikeThisFormatText(const TStringList &lines) {
    std::string text;
    for (int i = 0; i < lines.Count(); ++i)
        if (lines[i].rfind("/*", 0) != 0)
            text += lines[i];
    return text;
}

TSimilarDocuments FindSimilarDocuments(TBooksState &state, TGridAccess &linkTable,
                                       const std::string &termUtf8) {
    TSimilarDocuments result;
    state.CurrentPane = kLeftPane;
    TEntryContext &search = state.Pane(kLeftPane);
    // The similar documents are only read and shown: what cannot stand in a
    // term is left out of it.
    const TSearchQuery query =
        TSearchQuery::Lenient(AnsiToUtf8Text(state.Views.LeftPrefix), termUtf8);

    std::string formatName = state.Settings.Text(Key("PftLikeThis"));
    // Without a PftLikeThis setting the result keeps Ran false, but CurrentPane has already been
    // switched to the left pane.
    if (formatName.empty())
        return result;
    formatName = WithFileExtension(formatName, ".pft", ".PFT");
    TStringList formatLines;
    GetServerTextFile("10", search.DbName, formatName, formatLines);
    const std::string format = LikeThisFormatText(formatLines);
    state.Link.BriefFormat = format;
    result.Ran = true;

    // When DBNLike is empty, the right pane's database becomes the target.
    result.TargetDatabase = state.Settings.Text(Key("DBNLike"));
    if (result.TargetDatabase.empty())
        result.TargetDatabase = state.Pane(kRightPane).DbName;
    search.BriefLines.Clear();
    state.FollowUpQueries.Clear();

    const std::string worksheet =
        WithFileExtension(state.Settings.Text(Key("WssLike")), ".wss", ".WSS");
    TStringList lines;
    GetServerTextFile("10", search.DbName, worksheet, lines);
    // The result table's columns are this worksheet's, not the link item's
    // table's: its names fit the table to the pane.
    state.Link.SimilarColumns = ReadTableWorksheet(lines);
    if (!lines.IsEmpty()) {
        const int count = StrToIntOrZero(lines[0]);
        linkTable.SetColCount(std::max(0, count) + 1);
        for (int c = 1; c <= count; ++c) {
            const int at = 10 * (c - 1) + 2;
            linkTable.SetCell(c, 0, at < lines.Count() ? AnsiToWide(lines[at]) : QString());
        }
        linkTable.SetCell(0, 0, {});
    }
    state.Link.SpecialTable = true;
    state.Link.SimilarRecords = true;

    state.Pane(kLinkPane).HitTotal = 1;
    // Cleared right before filling, so the caption lists only the queries that this fill adds.
    state.FollowUpQueries.Clear();
    FillFollowUpTable(state, linkTable, query, state.Link.KeyPrefix + format, nullptr, 1);
    // Each query gets two leading spaces, and LinkFull chooses between the full-text and the
    // bibliographic label before the target database name.
    if (!state.FollowUpQueries.IsEmpty()) {
        std::string text;
        for (int i = 0; i < state.FollowUpQueries.Count(); ++i)
            text += "  " + state.FollowUpQueries[i];
        linkTable.SetCell(1, 0,
                          (state.Settings.Int(Key("LinkFull")) != 0
                               ? QStringLiteral("Полнотекстовый запрос по БД ")
                               : QStringLiteral("Библиографический запрос по БД ")) +
                              AnsiToWide(result.TargetDatabase) + QStringLiteral(":  ") +
                              utf8ToWide(text));
    }
    state.CurrentPane = kLinkPane;
    return result;
}
