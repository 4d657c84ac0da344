// Growable lists of 32-bit integers, mostly lists of MFNs. The storage grows
// in steps of 1000 items and never shrinks. TIntList raises EIntArrError for
// an index outside the list; TRangeIntList, used by the number-range lists of
// formats, answers -1 or ignores the write instead.
#pragma once

#include <stdexcept>
#include <vector>

class EIntArrError : public std::runtime_error {
public:
    EIntArrError() : std::runtime_error("Item out of bounds") {}
};

class TIntListBase {
public:
    static constexpr int kGrowthStep = 1000;

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(items_.size()); }

    // Appends; 0, or -1 (list unchanged) when the storage cannot grow.
    int Add(int value);
    // First index holding the value, -1 when none.
    int IndexOf(int value) const;
    // Count 0 and every stored item 0; the capacity stays.
    void Clear();
    // Direction 1 ascending, 0 (or any other) descending.
    void Sort(int direction);

protected:
    TIntListBase() : items_(kGrowthStep, 0) {}
    bool valid(int index) const { return index >= 0 && index < count_; }

    std::vector<int> items_; // the whole storage: Capacity() items
    int count_ = 0;
};

class TIntList : public TIntListBase {
public:
    int Get(int index) const;
    void Put(int index, int value);
    // Removes the item, moving the later ones down; returns 0.
    int Delete(int index);
    // Nothing for an absent list; otherwise this list becomes a copy of it.
    void Assign(const TIntList *other);
};

class TRangeIntList : public TIntListBase {
public:
    int Get(int index) const { return valid(index) ? items_[static_cast<std::size_t>(index)] : -1; }
    void Put(int index, int value) {
        if (valid(index))
            items_[static_cast<std::size_t>(index)] = value;
    }
};
