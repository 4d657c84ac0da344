// The curriculum tests: the request window beside the test server program
// (over a fresh copy of the sample data), logged in, the reference menus of
// the university database read.
#pragma once

#include "common/ClientConfig.h"
#include "curriculum/CurriculumTrees.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "services/MenuReading.h"
#include "tests/server/WaitFormFixture.h"

#include <optional>

class CurriculumTest : public TestServerWaitFormTest {
protected:
    void SetUp() override {
        TestServerWaitFormTest::SetUp();
        if (HasFatalFailure())
            return;
        // The contingents' numbers are counted by formats that ask the server.
        ResetFormatter();
        UseServerForFormats();
        logIn();
        for (const auto &[menu, name] : {std::pair{&menus_.FormOfStudy, "fo.mnu"},
                                         {&menus_.Faculty, "fak.mnu"},
                                         {&menus_.Department, "kafch.mnu"},
                                         {&menus_.Discipline, "Disc.mnu"},
                                         {&menus_.Speciality, "Spec.mnu"},
                                         {&menus_.Direction, "Napr.mnu"}})
            GetServerTextFile("10", "VUZ", name, *menu);
        ctx_.Db = "VUZ";
        ctx_.Menus = &menus_;
        ctx_.Marks = &marks_;
    }

    void TearDown() override {
        Formatter().server = nullptr;
        Formatter().files = nullptr;
        resetClientConfigurationForTest();
        TestServerWaitFormTest::TearDown();
    }

    static std::vector<std::string> labels(const std::vector<TCurriculumNode> &nodes) {
        std::vector<std::string> result;
        for (const TCurriculumNode &node : nodes)
            result.push_back(node.Label);
        return result;
    }
    static const TCurriculumNode *find(const std::vector<TCurriculumNode> &nodes,
                                       const std::string &label) {
        for (const TCurriculumNode &node : nodes)
            if (node.Label == label)
                return &node;
        return nullptr;
    }

    // The bachelors' speciality under the first semester of the first full-time
    // faculty of the sample curriculum; empty when the sample lacks it.
    std::optional<TCurriculumNode> firstSemesterBachelors() {
        const auto faculties = LoadFacultyNodes(ctx_, "Д/О");
        if (faculties.empty())
            return std::nullopt;
        const auto semesters = LoadSemesterNodes(ctx_, "Д/О", faculties[0].Fak);
        if (semesters.empty())
            return std::nullopt;
        const auto specialities = LoadSpecialityNodes(ctx_, semesters[0].Sem);
        const TCurriculumNode *bachelors = find(specialities, "09.03.01 - Б");
        return bachelors ? std::optional(*bachelors) : std::nullopt;
    }

    TCurriculumMenus menus_;
    TCurriculumMarks marks_;
    TTreeContext ctx_;
};
