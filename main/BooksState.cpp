/*
 * Builds the shared state's fixed texts and lists, its long-text buffer and its upper-case table
 * when the state object is made, before any login.
 */
#include "BooksState.h"

#include "common/Codecs.h"

namespace {

// Clears the list before appending, so a second call replaces the lines rather than adding to
// them.
void fill(TStringList &list, std::initializer_list<const char *> lines) {
    list.Clear();
    for (const char *line : lines)
        list.Append(line);
}

} // namespace

// Index c-1 holds the upper case of character c for c from 1 to 255, so the table is 255
// characters long and byte 0 has no entry; e.g. 'a' (97) sits at index 96 as 'A'.
std::string DefaultUpperCaseTable() {
    std::string table;
    table.reserve(255);
    for (int c = 1; c <= 255; ++c)
        table += static_cast<char>(cp1251Upper(static_cast<unsigned char>(c)));
    return table;
}

TBooksState::TBooksState() {
    TFixedTexts &f = Fixed;
    f.SemesterNames = {QStringLiteral("Осенний семестр"), QStringLiteral(" (из архива)"),
                       QStringLiteral("Весенний семестр")};
    fill(f.QueryPrefixes,
         {"VFAK=",   "VFAKF=", "VFIL=", "VKAF=", "VFO=",     "VSPEC=", "VVO=",   "VNAPR=",
          "VSEM=",   "VKD=",   "VKS=",  "DISC=", "DISCFAK=", "CIKLD=", "DFAK=",  "DFAKF=",
          "DISCKH=", "KAFCH=", "DSS=",  "FFO=",  "IDD=",     "IDV=",   "DISCS=", "DISCNPR=",
          "DISCVO=", "FAK=",   "FO=",   "SEM=",  "SPEC=",    "GR="});
    fill(f.CurriculumFiles,
         {"NewFak.wss", "NewKaf.wss", "NewSem.wss", "NewSpec.wss", "MoveSpec.Wss", "MoveKaf.Wss",
          "RepMark1.gbl", "Disc83.ws", "MoveDisc.ws"});
    f.FirstFormOfStudy = QStringLiteral("Д/О");
    f.AllWord = QStringLiteral("ВСЕ");
    fill(f.QuotedPrefixes, {"\"FAK=\"", "\"SPEC=\"", "\"NAPR=\"", "\"VO=\"", "\"FO=\"", "\"SEM=\"",
                            "\"KAFCH=\"", "\"TL=\"", "\"CIKLD=\""});
    fill(f.ServiceDatabases,
         {"KVCAT", "RQST",  "HELP",  "BLANK", "TEZ",    "ATHRC", "ATHRS", "ATHRU", "ATHRA",
          "ATHRB", "ATHRT", "ATHRG", "POST",  "PODB",   "MESH",  "RSUDC", "RSBBK", "KZD",
          "URUB",  "IMAGE", "PAY",   "IRI",   "HLPINI", "MORPH", "GUAR",  "GURF",  "GUSK",
          "ARCH",  "COUNT", "RIGHT", "LICH",  "ZAPR",   "VKR"});
    // The reader-mode list starts as a copy of the service databases and then gets six more names
    // appended, so here it holds every service database.
    f.ReaderModeExclusions = f.ServiceDatabases;
    for (const char *name : {"", "RDR_Arh", "SK", "SK_EKZ", "SK_USER", "SK_NEW"})
        f.ReaderModeExclusions.Append(name);
    fill(f.CurriculumPrefixes, {"FAK=", "FO=", "VO=", "SPEC=", "NAPR=", "SEM="});
    fill(f.ContingentCaptions, {"v90^A: ", "v90^O: ", "v90^V: ", "v90^C: ", "v90^N: ", "v90^F: ",
                                "v68^A: ", "v68^O: ", "v68^V: ", "v68^C: ", "v68^N: ", "v68^F: "});

    // Reserving once up front lets the buffer grow to that size without reallocating.
    LongText.reserve(kLongTextSize + 1);
    UpperCaseTable = DefaultUpperCaseTable();
}
