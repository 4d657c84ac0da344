// kvorn-testdata: writes the large data set of the benchmarks into a folder.
#include "testserver/LargeDataSet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kvorn-testdata");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a data folder for the test server: the sample's server files and a generated "
        "university, readers and catalogue database of the chosen size.");
    parser.addHelpOption();
    parser.addPositionalArgument("target", "The folder to write (made when missing).");
    // The default sample folder is the path KV_SOURCE_DIR expands to, joined at compile time with
    // "/testserver/data".
    parser.addOption({"sample", "The sample folder whose server files are copied.", "folder",
                      QStringLiteral(KV_SOURCE_DIR "/testserver/data")});
    parser.addOption({"seed", "Seed of the generator (default 1).", "n", "1"});
    parser.addOption({"textbooks", "Catalogue records (default 100000).", "n", "100000"});
    parser.addOption({"disciplines", "Discipline records (default 2000).", "n", "2000"});
    parser.addOption({"contingents", "Contingent records (default 10000).", "n", "10000"});
    parser.addOption({"readers", "Reader records (default 30000).", "n", "30000"});
    parser.process(app);
    // Anything other than exactly one target folder prints the help and ends the program with exit
    // code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    bool ok = true;
    // Parses one option as an unsigned whole number. A value that does not parse, or is above
    // 10000000, clears ok, but every option is still read so that one message covers them all. The
    // cap also keeps each size within int for the casts below.
    const auto number = [&](const char *name) {
        bool good = false;
        const uint value = parser.value(name).toUInt(&good);
        ok = ok && good && value <= 10000000;
        return value;
    };
    kvts::LargeDataSizes sizes;
    const std::uint32_t seed = number("seed");
    sizes.textbooks = static_cast<int>(number("textbooks"));
    sizes.disciplines = static_cast<int>(number("disciplines"));
    sizes.contingents = static_cast<int>(number("contingents"));
    sizes.readers = static_cast<int>(number("readers"));
    if (!ok) {
        std::fprintf(stderr, "sizes and the seed are whole numbers up to 10000000\n");
        return 2;
    }
    QString error;
    // The target is made absolute against the current folder, so the writer and the printed line
    // both get a full path.
    const QString target = QDir(parser.positionalArguments().first()).absolutePath();
    if (!kvts::writeLargeDataSet(parser.value("sample"), target, seed, sizes, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // On success the only output on stdout is the absolute folder that was written.
    std::printf("%s\n", qPrintable(target));
    return 0;
}
