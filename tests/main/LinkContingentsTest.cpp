// The move command: values of marked contingents linked into marked textbooks
// on the test server, refused values, questions, follow-ups and the recompute offer.
#include "main/LinkContingents.h"
#include "main/Subsystems.h"
#include "tests/main/GlobalCorrectionFixture.h"

namespace {

class RecordingRecompute : public TLinkCorrection {
public:
    TLinkCorrectionEnd RunLinkCorrection(int tag, bool actualize, const std::string &academicYears,
                                         const TSearchQuery &query, const TStringList &mfns,
                                         const std::string &modeSpec, bool collectReaderKeys,
                                         TStringList &protocol) override {
        if (interrupted) {
            // Stopped after its first portion: the interruption line alone.
            protocol.Append(Utf8ToAnsiText("Задание  прервано!"));
            ++calls;
            return {true, true};
        }
        protocol.Append(Utf8ToAnsiText("Откорректировано записей ") + std::to_string(mfns.Count()));
        ++calls;
        this->tag = tag;
        this->actualize = actualize;
        years = academicYears;
        this->query = query.Text();
        this->mfns = mfns;
        this->modeSpec = modeSpec;
        collect = collectReaderKeys;
        return {};
    }
    void SetJobName(const std::string &) override {}
    bool interrupted = false;
    int calls = 0;
    int tag = 0;
    bool actualize = false;
    bool collect = true;
    std::string years, query, modeSpec;
    TStringList mfns;
};

class RecordingHost : public TMoveHost {
public:
    bool EditParameterWorksheet(const std::string &, const std::string &, const QString &,
                                std::string &) override {
        return false;
    }
    bool ChooseParameterFromMenu(const std::string &menu, const QString &,
                                 std::string &value) override {
        menus.push_back(menu);
        value = menuValue;
        return !menuValue.empty();
    }
    void ShowProtocol(const QString &caption, const QStringList &lines) override {
        protocolCaption = caption;
        protocol = lines;
    }
    bool AskRecompute(bool &remember) override {
        ++asked;
        remember = rememberAnswer;
        return recomputeAnswer;
    }
    TLinkCorrection *LinkCorrection() override { return engine; }
    void SetWaitCursor(bool) override {}
    void ClearTargetMarks() override { calls.push_back("target"); }
    void ClearSourceMarks(bool linkPane) override { calls.push_back(linkPane ? "link" : "search"); }
    void SelectSearchRowAgain() override { calls.push_back("select"); }
    void ActivateTargetPane() override { calls.push_back("activate"); }

    TLinkCorrection *engine = nullptr;
    bool recomputeAnswer = true;
    bool rememberAnswer = false;
    int asked = 0;
    std::string menuValue;
    std::vector<std::string> menus;
    QString protocolCaption;
    QStringList protocol;
    std::vector<std::string> calls;
};

// The contingents of records 23 and 24 as the sample's selection table puts
// them into field 691.
const std::string kFirst = "^AФИТ^C09.03.01^OД/О^VБ^F1^G";
const std::string kSecond = "^AФИТ^C09.03.01^OД/О^VБ^F2^G";

class MoveTest : public GlobalCorrectionServerTest {
protected:
    // Marked contingents 23 and 24 in the search pane's table, marked
    // textbooks 5, 6 and 7 in the transfer pane's table, the sample's
    // selection table and the job as the move files of the search item, and
    // the settings' lines.
    void prepare(const char *job, std::initializer_list<const char *> lines) {
        state_.Settings.Read(iniOf(lines));
        state_.Pane(kLeftPane).DbName = "VUZ";
        state_.Pane(kLinkPane).DbName = "KVCAT";
        state_.Pane(kRightPane).DbName = "KVCAT";
        state_.Views.LeftToRight = {"LinkKont", job};
        for (TPaneMarks &marks : state_.Marks)
            marks = TPaneMarks();
        state_.Marks[kLeftPane].MarkedMfns.Add(23);
        state_.Marks[kLeftPane].MarkedMfns.Add(24);
        for (int mfn : {5, 6, 7})
            state_.Marks[kRightPane].MarkedMfns.Add(mfn);
        host_.engine = &engine_;
    }
    // The move runs on a fixed day.
    bool run() { return MoveMarkedRecords(state_, host_, view_, QDate(2026, 12, 15)); }

    std::vector<std::string> links(int mfn) { return fieldTexts("KVCAT", mfn, 691); }

    TMoveView view_;
    RecordingHost host_;
    RecordingRecompute engine_;
};

} // namespace

// The server gets no empty line after the job's last statement.
TEST(MoveJobText, LinesJoinedByLineBreaksWithNoneAfterTheLast) {
    EXPECT_EQ(MoveJobText(linesOf({"0", "ADD", "991", "", "'a'", ""})),
              "!0\x1F\x1E"
              "ADD\x1F\x1E"
              "991\x1F\x1E\x1F\x1E'a'\x1F\x1E");
}

TEST_F(MoveTest, TwoContingentsIntoThreeTextbooks) {
    start();
    prepare("LinkKont", {"[MAIN]", "DefaultModeSpec=spec"});
    // A passed DatFinOs: the spring half-year in December.
    state_.HalfYearCode = "9";
    std::vector<std::vector<std::string>> before;
    for (int mfn = 5; mfn <= 8; ++mfn)
        before.push_back(links(mfn));
    msgbox::setNextAnswer(msgbox::No); // keep the marks

    EXPECT_TRUE(run());

    for (int mfn = 5; mfn <= 7; ++mfn) {
        SCOPED_TRACE(mfn);
        std::vector<std::string> expected = before[static_cast<std::size_t>(mfn - 5)];
        expected.push_back(kFirst);
        expected.push_back(kSecond);
        EXPECT_EQ(links(mfn), expected);
        for (int tag : {991, 992, 993, 994, 1001})
            EXPECT_TRUE(fieldTexts("KVCAT", mfn, tag).empty()) << tag;
    }
    EXPECT_EQ(links(8), before[3]);
    // One command over the three textbooks.
    EXPECT_EQ(correctionRecords(), (QStringList{"3 | 5 | 6 | 7"}));

    EXPECT_EQ(host_.protocolCaption, QStringLiteral("m1037"));
    EXPECT_TRUE(host_.protocol.contains(QStringLiteral("m67 KVCAT: MFN 6: m694")));
    EXPECT_TRUE(
        host_.protocol.contains(QStringLiteral("Добавлен контингент: ") +
                                QString::fromStdString(kFirst.substr(0, kFirst.size() - 2))));
    // The recompute offer, asked and taken: the three textbooks in field 693.
    EXPECT_EQ(host_.asked, 1);
    EXPECT_EQ(engine_.calls, 1);
    EXPECT_EQ(engine_.tag, 693);
    EXPECT_TRUE(engine_.actualize);
    // The academic year follows the half-year code, as in the batch recomputations.
    EXPECT_EQ(engine_.years, "2025/2026");
    EXPECT_EQ(engine_.mfns, linesOf({"5", "6", "7"}));
    EXPECT_EQ(engine_.modeSpec, "spec");
    EXPECT_FALSE(engine_.collect);
    EXPECT_TRUE(host_.protocol.contains(QStringLiteral("Откорректировано записей 3")));
    // The marks stay (No to the last question); the transfer pane is active.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"activate"}));
    EXPECT_EQ(state_.ActivePane, kRightPane);
    EXPECT_EQ(state_.CurrentPane, kLeftPane);
}

// A recomputation stopped by the batch interrupt flag puts its line at the
// top of the move's protocol, above the lines of the move itself.
TEST_F(MoveTest, AnInterruptedRecomputationLineTopsTheProtocol) {
    start();
    prepare("LinkKont", {"[MAIN]", "DefaultModeSpec=spec"});
    engine_.interrupted = true;
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_TRUE(run());
    EXPECT_EQ(engine_.calls, 1);
    ASSERT_GE(host_.protocol.size(), 2);
    EXPECT_EQ(host_.protocol.first(), QStringLiteral("Задание  прервано!"));
    EXPECT_TRUE(host_.protocol.contains(QStringLiteral("m67 KVCAT: MFN 6: m694")));
}

TEST_F(MoveTest, ValueWithAnApostropheIsRefused) {
    start();
    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", 24, false, record), 1);
    const int field = FindFieldOccurrence(record, 68, 1);
    SetFieldValue(record, field, "^AФ'ИТ^OД/О^F2^C09.03.01^VБ^Z25");
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    prepare("LinkKont", {"[PRIVATE]", "PrAskCalcKKO=2"});
    const std::vector<std::string> before = links(5);
    msgbox::setNextAnswer(msgbox::Yes); // clear the marks

    EXPECT_TRUE(run());

    std::vector<std::string> expected = before;
    expected.push_back(kFirst);
    EXPECT_EQ(links(5), expected);
    EXPECT_TRUE(host_.protocol.contains(
        QStringLiteral("Значение \"^AФ'ИТ^C09.03.01^OД/О^VБ^F2\" не передано серверу: апостроф "
                       "(') не может стоять в литерале задания.")))
        << host_.protocol.join(u'\n').toStdString();
    // Never recomputed with PrAskCalcKKO 2; Yes cleared both panes' marks.
    EXPECT_EQ(host_.asked, 0);
    EXPECT_EQ(engine_.calls, 0);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"target", "search", "select", "activate"}));
}

// The term of the search pane's current row chooses the contingents whose
// values the job writes. A term the query cannot hold as it is (one ending in
// "$" would take every contingent of the faculty) stops the command, named,
// before anything is sent.
TEST_F(MoveTest, ASourceTermTheQueryCannotHoldStopsTheCommand) {
    start();
    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", 24, false, record), 1);
    SetFieldValue(record, FindFieldOccurrence(record, 68, 1), "^AФИТ$^OД/О^F2^C09.03.01^VБ^Z25");
    TStringList answer;
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, answer), 1);
    prepare("LinkKont", {"[PRIVATE]", "PrAskCalcKKO=2"});
    state_.Views.LeftPrefix = "VFAK=";
    view_.SearchTermsVisible = true;
    view_.CurrentTerm = Utf8ToAnsiText("ФИТ$");
    const std::vector<std::string> before = links(5);

    EXPECT_FALSE(run());

    EXPECT_TRUE(correctionRecords().isEmpty());
    EXPECT_EQ(links(5), before);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("\"ФИТ$\"")))
        << msgbox::shown()[0].text.toStdString();
}

// Whose values or which targets a move writes is decided before anything is
// sent: a source search that fails, or a transfer pane all marked without a
// prefix (whose query would be every term), sends nothing, and the protocol
// says why.
TEST_F(MoveTest, AFailedSourceSearchOrATargetWithoutPrefixSendsNothing) {
    start();
    const std::vector<std::string> before = links(5);
    {
        SCOPED_TRACE("the link pane's query fails");
        prepare("LinkKont", {"[PRIVATE]", "PrAskCalcKKO=2"});
        state_.Marks[kLinkPane].AllMarked = 1;
        state_.Link.Query = TSearchQuery::FromSettings("(\"K=A\"");
        EXPECT_FALSE(run());
        EXPECT_TRUE(correctionRecords().isEmpty());
        EXPECT_TRUE(host_.protocol.contains(
            QStringLiteral("Перенос не выполнен: поиск записей не выполнен: (\"K=A\"")))
            << host_.protocol.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("all targets marked, no prefix");
        prepare("LinkKont", {"[PRIVATE]", "PrAskCalcKKO=2", "[MAIN]", "ShowMes=0"});
        state_.Marks[kRightPane].AllMarked = 1;
        state_.Views.RightPrefix.clear();
        EXPECT_TRUE(run());
        EXPECT_TRUE(correctionRecords().isEmpty());
        EXPECT_TRUE(host_.protocol.contains(QStringLiteral(
            "Перенос не выполнен: Значение \"\" не передано серверу: значение пусто.")))
            << host_.protocol.join(u'\n').toStdString();
    }
    EXPECT_EQ(links(5), before);
}

TEST_F(MoveTest, QuestionsOffSendNothing) {
    data_.writeFile("databases/VUZ/Ask.gbl",
                    "2\nПеренести?\nВопрос\nЕщё раз?\nВопрос\nADD\n9000\n\n'x'\n\n");
    start();
    struct Case {
        const char *yes;
        bool sent;
    };
    for (const Case c : {Case{"ShowMesYes=0", false}, Case{"ShowMesYes=1", true}}) {
        SCOPED_TRACE(c.yes);
        prepare("Ask", {"[MAIN]", "ShowMes=0", c.yes});
        EXPECT_EQ(run(), c.sent);
        EXPECT_EQ(correctionRecords().size(), c.sent ? 1 : 0);
        EXPECT_TRUE(msgbox::shown().isEmpty());
    }
    EXPECT_EQ(fieldTexts("KVCAT", 5, 9000), (std::vector<std::string>{"x"}));
}

// A one-parameter job's prompt is a format: its Cyrillic output is asked as
// the user reads it.
TEST_F(MoveTest, AFormattedPromptAsksItsCyrillicText) {
    data_.writeFile("databases/VUZ/AskText.gbl",
                    "1\n'Перенести контингенты?'\nВопрос\nADD\n9000\n\n'x'\n\n");
    start();
    prepare("AskText", {"[MAIN]", "ShowMes=1"});
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_TRUE(run());
    ASSERT_FALSE(msgbox::shown().isEmpty());
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("Перенести контингенты?"));
    EXPECT_EQ(correctionRecords().size(), 1);
}

TEST_F(MoveTest, FollowUpTaskRunsOnce) {
    data_.writeFile("databases/VUZ/AskOnce.gbl", "0\nPROT\n'LINKCORRTASK=Once%DBN=KVCAT%MFN=9%'\n");
    data_.writeFile("databases/KVCAT/Once.gbl", "0\nADD\n9002\n\n'once'\n\n");
    start();
    prepare("AskOnce", {"[PRIVATE]", "PrAskCalcKKO=2", "[MAIN]", "ShowMes=0", "ShowMesYes=0"});

    EXPECT_TRUE(run());

    EXPECT_EQ(correctionRecords(), (QStringList{"3 | 5 | 6 | 7", "1 | 9"}));
    EXPECT_EQ(fieldTexts("KVCAT", 9, 9002), (std::vector<std::string>{"once"}));
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"activate"}));
}

// A job whose repeat group writes a follow-up line per occurrence of a
// target's field: a target with two occurrences gets both lines run; one
// whose value holds "@@@" and a line of the same task and database adds none
// and runs nothing, named in the protocol.
TEST_F(MoveTest, ARepeatGroupsFollowUpsAreOnePerOccurrence) {
    data_.writeFile("databases/VUZ/EachOnce.gbl",
                    "0\nPROT\n(if p(v9004) then 'LINKCORRTASK=Once%DBN=KVCAT%MFN='v9004'%'/ fi)\n");
    data_.writeFile("databases/KVCAT/Once.gbl", "0\nADD\n9002\n\n'once'\n\n");
    start();
    const int two = addRecord("KVCAT", {{920, "PAZK"}, {9004, "10"}, {9004, "11"}});
    const int forged =
        addRecord("KVCAT", {{920, "PAZK"}, {9004, "8%@@@LINKCORRTASK=Once%DBN=KVCAT%MFN=9"}});
    prepare("EachOnce", {"[PRIVATE]", "PrAskCalcKKO=2", "[MAIN]", "ShowMes=0", "ShowMesYes=0"});
    state_.Marks[kRightPane].MarkedMfns.Clear();
    state_.Marks[kRightPane].MarkedMfns.Add(two);
    state_.Marks[kRightPane].MarkedMfns.Add(forged);

    EXPECT_TRUE(run());

    const std::string shown = host_.protocol.join(u'|').toStdString();
    for (const int mfn : {10, 11})
        EXPECT_EQ(fieldTexts("KVCAT", mfn, 9002), (std::vector<std::string>{"once"}))
            << mfn << ": " << shown;
    for (const int mfn : {8, 9})
        EXPECT_TRUE(fieldTexts("KVCAT", mfn, 9002).empty()) << mfn << ": " << shown;
    EXPECT_NE(shown.find("Запись MFN " + std::to_string(forged) +
                         " БД KVCAT: значение записи содержит разделитель"),
              std::string::npos)
        << shown;
}

// A follow-up line with a line break after it, as job files often end one:
// a target whose value holds "@@@" and a second line of the task is refused
// and runs nothing; the plain target beside it runs its own.
TEST_F(MoveTest, AFollowUpLineAValueAddsRunsNothing) {
    data_.writeFile("databases/VUZ/OnceSlash.gbl",
                    "0\nPROT\nif p(v9004) then 'LINKCORRTASK=Once%DBN=KVCAT%MFN='v9004'%'/ fi\n");
    data_.writeFile("databases/KVCAT/Once.gbl", "0\nADD\n9002\n\n'once'\n\n");
    start();
    const int plain = addRecord("KVCAT", {{920, "PAZK"}, {9004, "8"}});
    const int forged =
        addRecord("KVCAT", {{920, "PAZK"}, {9004, "8%@@@LINKCORRTASK=Once%DBN=KVCAT%MFN=9"}});
    prepare("OnceSlash", {"[PRIVATE]", "PrAskCalcKKO=2", "[MAIN]", "ShowMes=0", "ShowMesYes=0"});
    state_.Marks[kRightPane].MarkedMfns.Clear();
    state_.Marks[kRightPane].MarkedMfns.Add(plain);
    state_.Marks[kRightPane].MarkedMfns.Add(forged);

    EXPECT_TRUE(run());

    const std::string shown = host_.protocol.join(u'|').toStdString();
    EXPECT_EQ(fieldTexts("KVCAT", 8, 9002), (std::vector<std::string>{"once"})) << shown;
    EXPECT_TRUE(fieldTexts("KVCAT", 9, 9002).empty()) << shown;
    EXPECT_EQ(correctionRecords().last(), QStringLiteral("1 | 8"));
    EXPECT_NE(shown.find("Запись MFN " + std::to_string(forged) +
                         " БД KVCAT: значение записи содержит разделитель"),
              std::string::npos)
        << shown;
}

// A job whose follow-up reads what the command's job adds ahead of it (a
// literal of the job, a value moved into the target): its lines are those of
// the target read before the job with those values added, and the follow-up
// runs over the record the target names.
TEST_F(MoveTest, AFollowUpThatReadsAnAddedValueRuns) {
    data_.writeFile("databases/KVCAT/Once.gbl", "0\nADD\n9002\n\n'once'\n\n");
    data_.writeFile("databases/VUZ/ReadsLiteral.gbl",
                    "0\nADD\n9005\n\n'x'\n\n"
                    "PROT\n(if p(v9005) then 'LINKCORRTASK=Once%DBN=KVCAT%MFN='v9004'%'/ fi)\n");
    data_.writeFile(
        "databases/VUZ/ReadsMoved.gbl",
        "0\nPROT\nif v1001:'09.03.01' then 'LINKCORRTASK=Once%DBN=KVCAT%MFN='v9004'%' fi\n");
    start();
    const struct {
        const char *job;
        const char *named; // the record the target's 9004 names
    } cases[] = {{"ReadsLiteral", "12"}, {"ReadsMoved", "13"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.job);
        const int target = addRecord("KVCAT", {{920, "PAZK"}, {9004, c.named}});
        prepare(c.job, {"[PRIVATE]", "PrAskCalcKKO=2", "[MAIN]", "ShowMes=0", "ShowMesYes=0"});
        state_.Marks[kRightPane].MarkedMfns.Clear();
        state_.Marks[kRightPane].MarkedMfns.Add(target);

        EXPECT_TRUE(run());

        const std::string shown = host_.protocol.join(u'|').toStdString();
        EXPECT_EQ(fieldTexts("KVCAT", std::stoi(c.named), 9002), (std::vector<std::string>{"once"}))
            << shown;
        EXPECT_EQ(correctionRecords().last(), QStringLiteral("1 | ") + c.named) << shown;
        EXPECT_EQ(shown.find("строки задания по записи"), std::string::npos) << shown;
    }
}

TEST_F(MoveTest, ParameterFromAMenuGoesIntoField992) {
    data_.writeFile("databases/VUZ/AskMenu.gbl",
                    "1\n'fo.mnu'\nФорма обучения\nADD\n9003\n\n(v992/)\n\nDEL\n992\n*\n\n\n");
    start();
    prepare("AskMenu", {"[PRIVATE]", "PrAskCalcKKO=2", "[MAIN]", "ShowMes=0"});
    host_.menuValue = "З/О";
    EXPECT_TRUE(run());
    EXPECT_EQ(host_.menus, (std::vector<std::string>{"fo.mnu"}));
    EXPECT_EQ(fieldTexts("KVCAT", 6, 9003), (std::vector<std::string>{"З/О"}));
    EXPECT_TRUE(fieldTexts("KVCAT", 6, 992).empty());
}

TEST(MoveChecks, EachMissingPieceEndsTheCommandWithItsBox) {
    TStringList messages;
    for (int i = 0; i < 1100; ++i)
        messages.Append("m" + std::to_string(i));
    const std::string noRecords = Utf8ToAnsiText("Нет отмеченных записей и список записей пуст");
    messages.Put(1040, noRecords);
    MessageTable().SetLines(messages);
    struct Case {
        const char *name;
        bool format, target, source;
        QString text;
    };
    const Case cases[] = {
        {"no format file", false, true, true, QStringLiteral("m1041")},
        {"no target", true, false, true, QStringLiteral("m1043")},
        {"no source", true, true, false, AnsiToWide(noRecords.substr(0, 41))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::resetForTest();
        TBooksState state;
        state.Views.LeftToRight = {c.format ? "LinkKont" : "", "LinkKont"};
        state.Pane(kLeftPane).DbName = "VUZ";
        state.Pane(kRightPane).DbName = "KVCAT";
        state.CurrentPane = kLinkPane;
        if (c.target)
            state.Marks[kRightPane].MarkedMfns.Add(5);
        if (c.source)
            state.Marks[kLeftPane].MarkedMfns.Add(23);
        RecordingHost host;
        EXPECT_FALSE(MoveMarkedRecords(state, host, TMoveView()));
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_EQ(msgbox::shown()[0].text, c.text);
        EXPECT_EQ(state.CurrentPane, kLinkPane);
    }
    resetMessageTableForTest();
    msgbox::resetForTest();
}

TEST_F(MoveTest, RecomputeOfferFollowsTheRememberedChoice) {
    start();
    struct Case {
        const char *name;
        const char *ask;       // [PRIVATE] PrAskCalcKKO
        const char *target;    // the transfer pane's database
        const char *readers;   // [MAIN] ReaderMode
        bool answer, remember; // the question's answer
        int asked, recomputed, askAfter;
    };
    const Case cases[] = {
        {"asked, yes", "0", "KVCAT", "0", true, false, 1, 1, 0},
        {"asked, yes remembered", "0", "KVCAT", "0", true, true, 1, 1, 1},
        {"asked, no remembered", "0", "KVCAT", "0", false, true, 1, 0, 2},
        {"always", "1", "KVCAT", "0", false, false, 0, 1, 1},
        {"never", "2", "KVCAT", "0", true, false, 0, 0, 2},
        {"curriculum database", "0", "VUZ", "0", true, false, 0, 0, 0},
        {"reader mode", "0", "KVCAT", "1", true, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ask = std::string("PrAskCalcKKO=") + c.ask;
        const std::string readers = std::string("ReaderMode=") + c.readers;
        prepare("LinkKont",
                {"[PRIVATE]", ask.c_str(), "[MAIN]", "ShowMes=0", "ShowMesYes=0", readers.c_str()});
        state_.Pane(kRightPane).DbName = c.target;
        host_.recomputeAnswer = c.answer;
        host_.rememberAnswer = c.remember;
        host_.asked = 0;
        engine_.calls = 0;
        EXPECT_TRUE(run());
        EXPECT_EQ(host_.asked, c.asked);
        EXPECT_EQ(engine_.calls, c.recomputed);
        EXPECT_EQ(state_.Settings.Int(Key("PrAskCalcKKO")), c.askAfter);
    }
    // Without the provision engine the protocol says that nothing was recomputed.
    prepare("LinkKont", {"[MAIN]", "ShowMes=0", "ShowMesYes=0"});
    host_.engine = nullptr;
    host_.asked = 0;
    EXPECT_TRUE(run());
    EXPECT_EQ(host_.asked, 0);
    EXPECT_TRUE(host_.protocol.contains(
        QStringLiteral("Формирование ККО не выполнено: расчёт обеспеченности недоступен")));
}
