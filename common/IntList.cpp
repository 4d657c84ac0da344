/*
 * Keeps the used items in the first count_ slots of items_; Add fills spare slots before growing
 * the vector by kGrowthStep, and every search, sort and shift touches only the used part.
 */
#include "IntList.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>

int TIntListBase::Add(int value) {
    if (count_ == Capacity()) {
        // This keeps the grown capacity within int; on failure, as on bad_alloc, count_ and the
        // items stay unchanged.
        if (Capacity() > std::numeric_limits<int>::max() - kGrowthStep)
            return -1;
        try {
            items_.resize(items_.size() + kGrowthStep, 0);
        } catch (const std::bad_alloc &) {
            return -1;
        }
    }
    items_[static_cast<std::size_t>(count_++)] = value;
    return 0;
}

int TIntListBase::IndexOf(int value) const {
    // Stale slots beyond count_ are never searched.
    const auto end = items_.begin() + count_;
    const auto it = std::find(items_.begin(), end, value);
    return it == end ? -1 : static_cast<int>(it - items_.begin());
}

void TIntListBase::Clear() {
    std::fill(items_.begin(), items_.end(), 0);
    count_ = 0;
}

void TIntListBase::Sort(int direction) {
    // Equal integers carry no identity, so any sort gives the same list.
    const auto end = items_.begin() + count_;
    if (direction == 1)
        std::sort(items_.begin(), end);
    else
        std::sort(items_.begin(), end, std::greater<int>());
}

int TIntList::Get(int index) const {
    if (!valid(index))
        throw EIntArrError();
    return items_[static_cast<std::size_t>(index)];
}

void TIntList::Put(int index, int value) {
    if (!valid(index))
        throw EIntArrError();
    items_[static_cast<std::size_t>(index)] = value;
}

int TIntList::Delete(int index) {
    if (!valid(index))
        throw EIntArrError();
    // After the shift the old last slot keeps its value; it lies beyond count_, and the next Add
    // overwrites it.
    std::copy(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
    return 0;
}

void TIntList::Assign(const TIntList *other) {
    if (other == nullptr || other == this)
        return;
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add(other->items_[static_cast<std::size_t>(i)]);
}
