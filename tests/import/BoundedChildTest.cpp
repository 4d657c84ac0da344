// The bound of a child counts what its work allocates on the heap, by every
// road a reader allocates through, and leaves it free to start threads: the
// window's reads start a thread pool, whose stacks and malloc arenas take
// address space in proportion to the machine's cores.
#include "tests/import/BoundedChild.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BoundedChild, StartsThreadsWhateverTheMachine) {
    const TChildEnd end = runBounded(
        [] {
            std::atomic<int> ran{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 32; ++i)
                threads.emplace_back([&ran] {
                    QByteArray block(1 << 20, 'x');
                    if (block.back() == 'x')
                        ++ran;
                });
            for (std::thread &thread : threads)
                thread.join();
            return QByteArray::number(ran.load());
        },
        64LL << 20, 120);
    ASSERT_TRUE(end.Finished()) << "exit " << end.Code << ", signal " << end.Signal;
    EXPECT_EQ(end.Said, "32");
}

// The roads a reader allocates through, each a block of 1 MB.
using Block = std::unique_ptr<void, void (*)(void *)>;
struct AllocationRoad {
    const char *road;
    Block (*take)();
};
const AllocationRoad kRoads[] = {
    {"malloc", [] { return Block(std::malloc(1 << 20), std::free); }},
    {"calloc", [] { return Block(std::calloc(1 << 20, 1), std::free); }},
    {"realloc", [] { return Block(std::realloc(std::malloc(16), 1 << 20), std::free); }},
    {"aligned_alloc", [] { return Block(std::aligned_alloc(64, 1 << 20), std::free); }},
    {"newArray",
     [] { return Block(new char[1 << 20], [](void *p) { delete[] static_cast<char *>(p); }); }},
    {"QByteArray",
     [] {
         return Block(new QByteArray(1 << 20, 'x'),
                      [](void *p) { delete static_cast<QByteArray *>(p); });
     }},
    {"QString",
     [] {
         return Block(new QString(1 << 19, QChar(u'ж')),
                      [](void *p) { delete static_cast<QString *>(p); });
     }},
};

void PrintTo(const AllocationRoad &road, std::ostream *out) {
    *out << road.road;
}

// One road per test: each runs two children, which a sanitizer build on a
// busy machine makes slow.
class BoundedChildRoad : public ::testing::TestWithParam<AllocationRoad> {};

// 128 MB kept in blocks of 1 MB, against an allowance of 64 MB; what is
// freed again does not count.
TEST_P(BoundedChildRoad, EndsTheChildPastItsHeap) {
    const AllocationRoad &road = GetParam();
    const auto take = [&road](int blocks, bool keep) {
        return runBounded(
            [&] {
                std::vector<Block> kept;
                for (int i = 0; i < blocks; ++i) {
                    Block block = road.take();
                    // Keeps the compiler from leaving out a block never read.
                    asm volatile("" : : "g"(block.get()) : "memory");
                    if (keep)
                        kept.push_back(std::move(block));
                }
                return QByteArray("done");
            },
            64LL << 20, 120);
    };
    const TChildEnd over = take(128, true);
    EXPECT_EQ(over.Code, kChildOverMemory) << road.road << ": signal " << over.Signal;
    EXPECT_TRUE(over.Said.isEmpty()) << road.road;
    const TChildEnd freed = take(1024, false);
    EXPECT_TRUE(freed.Finished()) << road.road << ": exit " << freed.Code;
    EXPECT_EQ(freed.Said, "done") << road.road;
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, BoundedChildRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<AllocationRoad> &info) {
                             return std::string(info.param.road);
                         });

} // namespace
