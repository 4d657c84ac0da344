/*
 * Builds a benchmark data folder. It copies the sample's server, system, databases and DEPOSIT
 * folders and a few record files, then writes VUZ.txt, RDR.txt and KVCAT.txt. The specialities are
 * fixed by formula, and the contingents are drawn first. The university, readers and catalogue
 * records then take values from the same Draw in a fixed order, so adding, removing or reordering
 * any draw changes every record written after it. disciplinesOf uses no draws, which keeps the
 * curriculum lines, the contingents' 69 fields and the readers' 69 fields in agreement for the
 * same speciality and semester. Writer collects each file's text in a buffer and writes it out in
 * chunks.
 */
#include "LargeDataSet.h"

#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace kvts {

namespace {

// kWords holds 30 entries, matching the d % 30 and (d / 30) % 30 used for discipline names. Any
// other count would change the names or leave words unused.
constexpr std::array kWords = {
    "Основы",      "теории",       "практикум",     "анализ",         "систем",
    "методы",      "управления",   "введение",      "математики",     "программирования",
    "экономики",   "учёта",        "сетей",         "данных",         "проектирования",
    "финансов",    "статистики",   "моделирования", "информационных", "технологий",
    "алгебры",     "геометрии",    "права",         "логистики",      "маркетинга",
    "менеджмента", "безопасности", "вычислений",    "алгоритмов",     "языков"};
constexpr std::array kTitleStarts = {"Основы", "Теория", "Практикум:", "Введение:", "Методы:"};
constexpr std::array kSurnames = {"Иванов",  "Смирнов", "Кузнецов", "Попов",   "Васильев",
                                  "Петров",  "Соколов", "Михайлов", "Новиков", "Фёдоров",
                                  "Морозов", "Волков",  "Алексеев", "Лебедев", "Семёнов"};
constexpr std::array kNames = {"Александр", "Мария", "Дмитрий", "Анна",  "Сергей",
                               "Елена",     "Илья",  "Ольга",   "Павел", "Наталья"};
constexpr std::array kPatronymics = {"Андреевич", "Ивановна", "Петрович", "Сергеевна",
                                     "Олегович",  "Юрьевна",  "Игоревич", "Викторовна"};
constexpr std::array kPublishers = {"Лань", "Юрайт", "Питер", "ИНФРА-М", "КноРус", "Физматлит"};
constexpr std::array kCities = {"Москва", "Санкт-Петербург", "Новосибирск"};
constexpr std::array kForms = {"Д/О", "З/О", "О-З"};
constexpr std::array kLevels = {"Б", "М", "С"};
constexpr std::array kCycles = {"Б1.О", "Б1.В", "Б2.О", "ФТД"};
// Together these give 80 departments, and a discipline's department is its index modulo that
// product.
constexpr int kFaculties = 20;
constexpr int kDepartmentsPerFaculty = 4;
constexpr int kSpecialities = 250;
constexpr int kSemesters = 8;
constexpr int kDisciplinesPerSemester = 5;

// A deterministic generator: the engine is fixed by the standard, and numbers
// are taken by remainder (the standard's distributions differ between libraries).
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    // n must be at least 1, or the remainder divides by zero. writeLargeDataSet checks every size
    // before it draws.
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    template <typename A> const char *from(const A &items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

private:
    std::mt19937 engine_;
};

// Zero-pads on the left to width and leaves longer values whole: pad(7, 3) is "007" and pad(1234,
// 2) is "1234".
std::string pad(int value, int width) {
    std::string text = std::to_string(value);
    return std::string(width > static_cast<int>(text.size()) ? width - text.size() : 0, '0') + text;
}

// Codes are one-based: facultyCode(0) is "Ф01", departmentCode(0) is "К001", and
// disciplineCode(1999) is "Д2000".
std::string facultyCode(int f) {
    return "Ф" + pad(f + 1, 2);
}
std::string departmentCode(int d) {
    return "К" + pad(d + 1, 3);
}
std::string disciplineCode(int d) {
    return "Д" + pad(d + 1, 4);
}

// faculty indexes the faculty codes, code has the shape "NN.0X.NN", and level comes from kLevels.
struct Speciality {
    int faculty = 0;
    std::string code;
    const char *level = "Б";
};

// A contingent: a speciality's students of one form and semester, maybe at a branch.
struct Contingent {
    int speciality = 0;
    const char *form = "Д/О";
    int semester = 1;
    std::string branch;
    int students = 0;
};

// Each record's text ends with "\n", and endRecord adds a blank line after it. The buffer is
// written out once it passes 1 MiB, and close writes what remains. A failed write leaves the
// stream failed, which close reports through its result.
class Writer {
public:
    explicit Writer(const QString &path) : out_(path.toStdString(), std::ios::binary) {}
    bool ok() const { return static_cast<bool>(out_); }
    std::string &buffer() { return buffer_; }
    void endRecord() {
        buffer_ += '\n';
        if (buffer_.size() > (1 << 20))
            flush();
    }
    bool close() {
        flush();
        out_.close();
        return static_cast<bool>(out_);
    }

private:
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    std::ofstream out_;
    std::string buffer_;
};

// Faculty 0, day form, semester 3, code "01.03.01", level Б gives "^AФ01^OД/О^F3^C01.03.01^VБ".
// "^L" and the branch are appended only for a branch contingent.
std::string contingentField(const std::vector<Speciality> &specialities, const Contingent &k) {
    const Speciality &s = specialities[static_cast<std::size_t>(k.speciality)];
    std::string field = "^A" + facultyCode(s.faculty) + "^O" + k.form + "^F" +
                        std::to_string(k.semester) + "^C" + s.code + "^V" + s.level;
    if (!k.branch.empty())
        field += "^L" + k.branch;
    return field;
}

// The disciplines of a speciality's semester, the same for every form.
std::vector<int> disciplinesOf(int speciality, int semester, int disciplines) {
    // Each of the five indices is a sum of multiples of large primes, taken modulo disciplines.
    // With speciality 0, semester 1 and 2000 disciplines, j = 0 gives 729 and j = 1 gives 1404438
    // % 2000 = 438. Indices can repeat, and always do when there is one discipline. With 250
    // specialities and 8 semesters the unsigned sums stay far below overflow.
    std::vector<int> out;
    for (int j = 0; j < kDisciplinesPerSemester; ++j)
        out.push_back(static_cast<int>((static_cast<unsigned>(speciality) * 7919u +
                                        static_cast<unsigned>(semester) * 104729u +
                                        static_cast<unsigned>(j) * 1299709u) %
                                       static_cast<unsigned>(disciplines)));
    return out;
}

} // namespace

bool writeLargeDataSet(const QString &sampleFolder, const QString &target, std::uint32_t seed,
                       const LargeDataSizes &sizes, QString &error) {
    // Every later loop and remainder relies on these sizes being at least 1.
    if (sizes.textbooks < 1 || sizes.disciplines < 1 || sizes.contingents < 1 ||
        sizes.readers < 1) {
        error = "every size must be at least 1";
        return false;
    }
    // Each folder is cleared before copying, so files left over from an earlier run do not
    // survive.
    for (const char *part : {"/server", "/system", "/databases", "/DEPOSIT"}) {
        QDir(target + part).removeRecursively();
        if (!copyFolder(sampleFolder + part, target + part)) {
            error = "cannot copy " + sampleFolder + part + " to " + target;
            return false;
        }
    }
    QDir().mkpath(target + "/records");
    // These records files are carried over from the sample. Each is removed first because
    // QFile::copy does not overwrite an existing file.
    for (const char *kept : {"EBS.txt", "KVLOG.txt", "HELP.txt", "TEZ.txt", "ATHRA.txt"}) {
        QFile::remove(target + "/records/" + kept);
        QFile::copy(sampleFolder + "/records/" + kept, target + "/records/" + kept);
    }
    QFile::remove(target + "/records/WORK.txt");
    // Journals of a server that ran on the folder before would replace the new records.
    for (const QString &journal : QDir(target + "/records").entryList({"*.journal"}, QDir::Files))
        QFile::remove(target + "/records/" + journal);

    Draw draw(seed);
    std::vector<Speciality> specialities;
    // Specialities come from s alone, with no draws. For s = 46 the faculty is 6 and the code is
    // "02" + ".04" + ".02", i.e. "02.04.02", at level kLevels[1], "М".
    for (int s = 0; s < kSpecialities; ++s)
        specialities.push_back(
            {s % kFaculties,
             pad(1 + s % 45, 2) + ".0" + std::to_string(3 + s % 3) + "." + pad(1 + s / 45, 2),
             kLevels[static_cast<std::size_t>(s % 3)]});
    std::vector<Contingent> contingents;
    // Each contingent always takes five draws in this order: speciality, form, semester, branch (1
    // in 20), and a student count from 8 to 30.
    for (int k = 0; k < sizes.contingents; ++k) {
        Contingent c;
        c.speciality = draw.below(kSpecialities);
        c.form = draw.from(kForms);
        c.semester = 1 + draw.below(kSemesters);
        if (draw.below(20) == 0)
            c.branch = "КФ";
        c.students = 8 + draw.below(23);
        contingents.push_back(c);
    }

    // University: faculties, disciplines with their curriculum lines, contingents.
    Writer vuz(target + "/records/VUZ.txt");
    if (!vuz.ok()) {
        error = "cannot write " + target + "/records/VUZ.txt";
        return false;
    }
    // The MFN counts up across all three record kinds of VUZ.txt, so the discipline records follow
    // the 80 faculty records.
    int mfn = 0;
    std::string &v = vuz.buffer();
    v += "# Generated university database (seed " + std::to_string(seed) + ").\n\n";
    // A faculty record per faculty and form, and one for the branch, as the
    // curriculum trees read them.
    for (int f = 0; f < kFaculties; ++f)
        for (std::size_t form = 0; form <= kForms.size(); ++form) {
            // The loop runs one step past the last form. That step writes the branch record, which
            // has day form and field 91. Field 92 groups five faculties per value: f = 7 gives
            // "И02".
            const bool branch = form == kForms.size();
            v += "MFN=" + std::to_string(++mfn) + "\n920#FAK\n93#" + facultyCode(f) + "\n98#" +
                 (branch ? "Д/О" : kForms[form]) + "\n" + (branch ? "91#КФ\n" : "") + "92#И" +
                 pad(f / 5 + 1, 2) + "\n1#Факультет " + std::to_string(f + 1) + "\n";
            for (int d = 0; d < kDepartmentsPerFaculty; ++d)
                v += "5#" + departmentCode(f * kDepartmentsPerFaculty + d) + "\n";
            vuz.endRecord();
        }
    // Each discipline collects up to six curriculum lines, always in day form, from the first
    // (speciality, semester) pairs in loop order that list it.
    std::vector<std::vector<std::string>> curriculum(static_cast<std::size_t>(sizes.disciplines));
    for (int s = 0; s < kSpecialities; ++s)
        for (int sem = 1; sem <= kSemesters; ++sem)
            for (const int d : disciplinesOf(s, sem, sizes.disciplines)) {
                auto &lines = curriculum[static_cast<std::size_t>(d)];
                if (lines.size() < 6)
                    lines.push_back("^A" + facultyCode(specialities[std::size_t(s)].faculty) +
                                    "^OД/О^V" + specialities[std::size_t(s)].level + "^F" +
                                    std::to_string(sem) + "^C" + specialities[std::size_t(s)].code);
            }
    std::vector<std::string> disciplineNames;
    for (int d = 0; d < sizes.disciplines; ++d) {
        // d = 931 gives kWords[1] twice and the suffix 2, i.e. "теории теории 2". The suffix
        // separates names that repeat every 900 disciplines.
        std::string name = std::string(kWords[std::size_t(d % 30)]) + " " +
                           kWords[std::size_t((d / 30) % 30)] + " " + std::to_string(d / 900 + 1);
        disciplineNames.push_back(name);
        v += "MFN=" + std::to_string(++mfn) + "\n920#DISC\n3#^0" + disciplineCode(d) + "^A" + name +
             "\n4#" + kCycles[std::size_t(d % 4)] + "\n5#" +
             departmentCode(d % (kFaculties * kDepartmentsPerFaculty)) + "\n";
        for (const std::string &line : curriculum[std::size_t(d)])
            v += "84#" + line + "\n";
        vuz.endRecord();
    }
    for (const Contingent &k : contingents) {
        // The student count follows the shared contingent field as subfield Z, so the readers'
        // copy of the field has no count.
        v += "MFN=" + std::to_string(++mfn) + "\n920#VUZ\n68#" + contingentField(specialities, k) +
             "^Z" + std::to_string(k.students) + "\n";
        for (const int d : disciplinesOf(k.speciality, k.semester, sizes.disciplines))
            v += "69#^D" + disciplineCode(d) + "\n";
        vuz.endRecord();
    }
    if (!vuz.close()) {
        error = "cannot write " + target + "/records/VUZ.txt";
        return false;
    }

    // Readers: one contingent each, in fields 68 and 90, with its disciplines.
    Writer rdr(target + "/records/RDR.txt");
    std::string &r = rdr.buffer();
    r += "# Generated readers database (seed " + std::to_string(seed) + ").\n\n";
    for (int i = 1; i <= sizes.readers; ++i) {
        // Readers pick contingents uniformly by index, and their MFNs restart at 1 because RDR is
        // a separate database.
        const Contingent &k = contingents[std::size_t(draw.below(sizes.contingents))];
        const std::string field = contingentField(specialities, k);
        // Every draw in its own statement: the order of operands is not fixed.
        const char *surname = draw.from(kSurnames);
        const char *name = draw.from(kNames);
        const char *patronymic = draw.from(kPatronymics);
        // One reader in 50 gets an extra subfield 2 in field 90 only, so that reader's fields 68
        // and 90 differ.
        const bool left = draw.below(50) == 0;
        r += "MFN=" + std::to_string(i) + "\n920#RDR\n10#" + surname + "\n11#" + name + "\n12#" +
             patronymic + "\n30#" + pad(i, 7) + "\n50#Студент\n68#" + field + "\n90#" + field +
             (left ? "^220250630" : "") + "\n";
        for (const int d : disciplinesOf(k.speciality, k.semester, sizes.disciplines))
            r += "69#^D" + disciplineCode(d) + "\n";
        rdr.endRecord();
    }
    if (!rdr.close()) {
        error = "cannot write " + target + "/records/RDR.txt";
        return false;
    }

    // Catalogue: each textbook serves one discipline for up to four contingents
    // of its curriculum, with copies, and now and then stored values, an
    // analogue or a full text.
    Writer cat(target + "/records/KVCAT.txt");
    std::string &c = cat.buffer();
    c += "# Generated catalogue (seed " + std::to_string(seed) + ").\n\n";
    // Inventory numbers run on through the whole catalogue, so each copy field has its own number.
    // The first copy gets 100001.
    int inventory = 100000;
    std::string previousShelf;
    for (int i = 1; i <= sizes.textbooks; ++i) {
        const int d = draw.below(sizes.disciplines);
        const std::string author = draw.from(kSurnames);
        // The shelf code joins the discipline code and the record number, as in "Д0001/1", and is
        // never repeated.
        const std::string shelf = disciplineCode(d) + "/" + std::to_string(i);
        const char *start = draw.from(kTitleStarts);
        std::string title = start;
        for (int w = 0; w < 3; ++w)
            title += std::string(" ") + draw.from(kWords);
        const char *city = draw.from(kCities);
        const char *publisher = draw.from(kPublishers);
        // The years fall between 2000 and 2025, the pages between 100 and 599, and the ISBN group
        // number between 0 and 9999. The last ISBN group and digit come from i.
        const int year = 2000 + draw.below(26);
        const int pages = 100 + draw.below(500);
        const int isbn = draw.below(10000);
        c += "MFN=" + std::to_string(i) + "\n920#PAZK\n101#rus\n700#^A" + author +
             "^BИ. О.\n200#^A" + title + ". Часть " + std::to_string(1 + i % 3) +
             "^Eучебник^FИ. О. " + author + "\n210#^A" + city + "^C" + publisher + "^D" +
             std::to_string(year) + "\n215#^A" + std::to_string(pages) + "\n903#" + shelf +
             "\n10#^A978-5-" + pad(isbn, 4) + "-" + pad(i % 10000, 4) + "-" +
             std::to_string(i % 10) + "\n";
        const auto &lines = curriculum[std::size_t(d)];
        // The kind is drawn before the loop, so all of a textbook's 691 lines share it.
        const char *kind = draw.below(3) == 0 ? "дополнительная" : "основная";
        // At most four of the discipline's six curriculum lines are used, so a textbook can have
        // no 691 field when its discipline appears in no curriculum.
        for (std::size_t l = 0; l < lines.size() && l < 4; ++l)
            c += "691#" + lines[l] + "^D" + disciplineNames[std::size_t(d)] + "^I" +
                 disciplineCode(d) + "^S" + kCycles[std::size_t(d % 4)] + "^G" + kind + "\n";
        // Every textbook gets one lending copy with 5 to 40 items. Each further copy field draws
        // its quantity only when its condition draws true, so the number of draws per record
        // varies.
        c += "910#^AU^B" + std::to_string(++inventory) + "^C20240901^DАБ^1" +
             std::to_string(5 + draw.below(36)) + "\n";
        if (draw.below(3) == 0)
            c += "910#^AU^B" + std::to_string(++inventory) + "^C20240901^DЧЗ^1" +
                 std::to_string(1 + draw.below(5)) + "\n";
        if (draw.below(8) == 0)
            c += "910#^AU^B" + std::to_string(++inventory) + "^C20240901^DАБ^1" +
                 std::to_string(1 + draw.below(10)) + "^TЗ/О\n";
        if (draw.below(20) == 0)
            c += "910#^AC^B" + std::to_string(++inventory) + "^C20240901^DКФ^1" +
                 std::to_string(1 + draw.below(10)) + "\n";
        // Stored values are derived from i alone, with no draws. They are written for every tenth
        // record.
        if (i % 10 == 0)
            c += "693#^D" + std::to_string(10 + i % 30) + "^E" + std::to_string(20 + i % 90) +
                 "^F0." + pad(i % 100, 2) + "^CO^B2025^G20250920\n";
        // From record 51 on, every fiftieth record points by shelf code to the textbook just
        // before it. That works because previousShelf is updated only after this check.
        if (i % 50 == 1 && i > 1)
            c += "699#^U1^W" + previousShelf + "\n";
        previousShelf = shelf;
        // Every fortieth record gets a full-text link built from its own number.
        if (i % 40 == 0)
            c += "951#^Ihttps://ebs.example.org/book/" + std::to_string(i) + "^TПолный текст\n";
        cat.endRecord();
    }
    if (!cat.close()) {
        error = "cannot write " + target + "/records/KVCAT.txt";
        return false;
    }
    return true;
}

} // namespace kvts
