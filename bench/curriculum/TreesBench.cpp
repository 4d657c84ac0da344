// The curriculum editor against the test server over the large data set
// (2,000 disciplines, 20,000 contingents, 50,000 readers, seed 1), on loopback
// with the server on its own thread:
//   - opening the department with the most disciplines (its count reported);
//   - opening a faculty (its semesters) and a speciality (its disciplines);
//   - the same for a faculty "BIG" added with 500 disciplines in one
//     contingent and a department "BIG" with 500 discipline records;
//   - the student counts of a semester node, from the readers and from the
//     contingents' numbers.
// Each iteration is one user action; the p95 is printed beside the mean.
#include "bench/provision/LargeServerFixture.h"
#include "common/RecordList.h"
#include "curriculum/CurriculumTrees.h"
#include "curriculum/StudentCounts.h"
#include "server/Commands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace provision_bench;

Fixture &fixture() {
    static Fixture f;
    return f;
}

TCurriculumMenus &menus() {
    static TCurriculumMenus m;
    return m;
}

TTreeContext context() {
    TTreeContext ctx;
    ctx.Db = "VUZ";
    ctx.Menus = &menus();
    return ctx;
}

// Runs the action per iteration and reports its 95th percentile in ms.
template <typename Action> void timed(benchmark::State &state, Action action) {
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        action();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

// The faculty and department with 500 disciplines, written once.
bool addLargeNode() {
    static const bool added = [] {
        TStringList answer;
        TStringList contingent;
        InitNewRecord(contingent);
        AddField(contingent, 920, 0, "VUZ");
        AddField(contingent, 68, 0, "^ABIG^OД/О^F1^C01.01^VБ^Z25");
        for (int d = 1; d <= 500; ++d) {
            const std::string code = "BIG" + std::to_string(d);
            AddField(contingent, 69, 0, "^D" + code);
            TStringList discipline;
            InitNewRecord(discipline);
            AddField(discipline, 920, 0, "DISC");
            AddField(discipline, 3, 0, "^0" + code + "^AДисциплина " + std::to_string(d));
            AddField(discipline, 5, 0, "BIG");
            if (RequestWriteRecord("VUZ", false, true, discipline, answer) != 1)
                return false;
        }
        return RequestWriteRecord("VUZ", false, true, contingent, answer) == 1;
    }();
    return added;
}

void BM_OpenNodesWithFiveHundredDisciplines(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.problem.empty() || !addLargeNode()) {
        state.SkipWithError(f.problem.empty() ? "the records were not written" : f.problem.c_str());
        return;
    }
    const TTreeContext ctx = context();
    std::size_t count = 0;
    if (state.range(0) == 0)
        timed(state, [&] { count = LoadDepartmentDisciplineNodes(ctx, "BIG").size(); });
    else
        timed(state, [&] {
            const auto semesters = LoadSemesterNodes(ctx, "Д/О", TFakRec{"BIG", "", ""});
            const auto specialities = LoadSpecialityNodes(ctx, semesters.front().Sem);
            count = LoadDisciplineNodes(ctx, specialities.front().Spec).size();
        });
    state.counters["disciplines"] = static_cast<double>(count);
}

void BM_OpenLargestDepartment(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    const TTreeContext ctx = context();
    std::string largest;
    std::size_t most = 0;
    for (const TCurriculumNode &department : LoadDepartmentNodes(ctx)) {
        const std::size_t n = LoadDepartmentDisciplineNodes(ctx, department.Department).size();
        if (n > most) {
            most = n;
            largest = department.Department;
        }
    }
    timed(state, [&] { benchmark::DoNotOptimize(LoadDepartmentDisciplineNodes(ctx, largest)); });
    state.counters["disciplines"] = static_cast<double>(most);
}

void BM_OpenFacultyAndSpeciality(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    const TTreeContext ctx = context();
    const auto faculties = LoadFacultyNodes(ctx, "Д/О");
    if (faculties.empty()) {
        state.SkipWithError("no faculty");
        return;
    }
    std::size_t disciplines = 0;
    timed(state, [&] {
        const auto semesters = LoadSemesterNodes(ctx, "Д/О", faculties[0].Fak);
        const auto specialities = LoadSpecialityNodes(ctx, semesters.front().Sem);
        disciplines = LoadDisciplineNodes(ctx, specialities.front().Spec).size();
    });
    state.counters["disciplines"] = static_cast<double>(disciplines);
}

void BM_SemesterStudentCount(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.problem.empty()) {
        state.SkipWithError(f.problem.c_str());
        return;
    }
    const TTreeContext ctx = context();
    const auto faculties = LoadFacultyNodes(ctx, "Д/О");
    if (faculties.empty()) {
        state.SkipWithError("no faculty");
        return;
    }
    const auto semesters = LoadSemesterNodes(ctx, "Д/О", faculties[0].Fak);
    TCountSettings settings;
    settings.AccessRDR = state.range(0) == 0;
    TStudentCounter counter(settings);
    timed(state, [&] { benchmark::DoNotOptimize(counter.Count(semesters.front(), "Д/О")); });
}

} // namespace

BENCHMARK(BM_OpenLargestDepartment)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenFacultyAndSpeciality)->Unit(benchmark::kMillisecond)->Iterations(20);
// 0: the department, 1: the faculty down to the speciality's disciplines.
BENCHMARK(BM_OpenNodesWithFiveHundredDisciplines)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// 0: from the readers, 1: from the contingents' numbers.
BENCHMARK(BM_SemesterStudentCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
