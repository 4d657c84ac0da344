// A large data set for benchmarks: a data folder of the sample's shape (the
// sample's users, settings, key tables and server files) whose university,
// readers and catalogue databases are generated at a chosen size. The same
// seed and sizes always give the same bytes.
#pragma once

#include <QString>
#include <cstdint>

namespace kvts {

struct LargeDataSizes {
    int textbooks = 100000;
    // A university of 20 faculties with the curriculum of that size.
    int disciplines = 2000;
    int contingents = 10000;
    int readers = 30000;
};

// Writes the folder target (made when missing; its records files are
// replaced). False with the reason when a file cannot be read or written.
bool writeLargeDataSet(const QString &sampleFolder, const QString &target, std::uint32_t seed,
                       const LargeDataSizes &sizes, QString &error);

} // namespace kvts
