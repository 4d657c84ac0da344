/*
 * Builds the left pane's grouped search-item list from the settings. A first pass maps each
 * non-heading item whose ItemIdentUpVuz matches a heading's ItemIdentVuz number to that heading. A
 * second pass emits the unmapped items in item order, placing each heading's members right after
 * it, with Parent set to the heading's position in the output. StartSearchItem picks a starting
 * item that is not a heading.
 */
#include "SearchItemTree.h"

#include "common/Codecs.h"
#include "main/WorkstationSettings.h"

namespace {

// The number an item's key holds, 0 when it is none.
int searchTreeNumber(const TWorkstationSettings &s, TItemKeyId key, int item) {
    // An absent or non-numeric value gives 0, which makes an item neither a heading nor a member.
    return StrToIntOrZero(s.Item(key, item));
}

int searchItemCount(const TWorkstationSettings &s) {
    // The item count is the number of ItemName values.
    return s.Items(ItemKey("ItemName")).Count();
}

} // namespace

bool IsSearchItemHeading(const TWorkstationSettings &s, int item) {
    return searchTreeNumber(s, ItemKey("ItemIdentVuz"), item) >= 1;
}

bool SearchItemsGrouped(const TWorkstationSettings &s) {
    for (int i = 0; i < searchItemCount(s); ++i)
        if (IsSearchItemHeading(s, i))
            return true;
    return false;
}

std::vector<TSearchTreeEntry> BuildSearchItemTree(const TWorkstationSettings &s) {
    std::vector<TSearchTreeEntry> tree;
    if (!SearchItemsGrouped(s))
        return tree;
    const int count = searchItemCount(s);
    // The heading of each item (-1 for none), found before any entry is made,
    // so that a member listed before its heading still goes under it.
    std::vector<int> headingOf(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        if (IsSearchItemHeading(s, i))
            continue;
        const int up = searchTreeNumber(s, ItemKey("ItemIdentUpVuz"), i);
        if (up < 1)
            continue;
        for (int h = 0; h < count; ++h)
            if (IsSearchItemHeading(s, h) &&
                searchTreeNumber(s, ItemKey("ItemIdentVuz"), h) == up) {
                headingOf[static_cast<std::size_t>(i)] = h;
                break;
            }
    }
    const auto entry = [&s](int item, int parent) {
        TSearchTreeEntry e;
        e.Name = s.Item(ItemKey("ItemName"), item);
        e.EntryKind =
            IsSearchItemHeading(s, item) ? TSearchTreeEntry::Heading : TSearchTreeEntry::Item;
        e.Prefix =
            e.EntryKind == TSearchTreeEntry::Heading ? "-" : s.Item(ItemKey("ItemPref"), item);
        e.Menu = s.Item(ItemKey("ItemMenu"), item);
        e.LinkFormat = s.Item(ItemKey("ItemSecSch"), item);
        e.SearchItem = item;
        e.Parent = parent;
        return e;
    };
    for (int i = 0; i < count; ++i) {
        // A member is skipped here and emitted only under its heading, so it appears exactly once.
        if (headingOf[static_cast<std::size_t>(i)] >= 0)
            continue;
        tree.push_back(entry(i, -1));
        if (!IsSearchItemHeading(s, i))
            continue;
        // Parent holds the heading's position in the tree, not its item number.
        const int heading = static_cast<int>(tree.size()) - 1;
        // Members follow in item order, wherever they stand relative to their heading in the
        // settings.
        for (int m = 0; m < count; ++m)
            if (headingOf[static_cast<std::size_t>(m)] == i)
                tree.push_back(entry(m, heading));
    }
    return tree;
}

int StartSearchItem(const TWorkstationSettings &s, int saved, int count) {
    // For example, with count 4, saved 7 and items 0 and 1 headings, chosen is 0 and item 2 is
    // returned. With count 0 the loop never runs and 0 is returned, so no modulo by zero occurs.
    const int chosen = saved >= 0 && saved < count ? saved : 0;
    for (int step = 0; step < count; ++step) {
        const int item = (chosen + step) % count;
        if (!IsSearchItemHeading(s, item))
            return item;
    }
    return chosen;
}
