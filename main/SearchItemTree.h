// Search items grouped under headings. The settings may make a search item of
// the university database a heading ([SearchKO]/[SearchUPL] ItemIdentVuz<n>,
// a number of 1 or more) and put other items under it (ItemIdentUpVuz<n>
// equal to the heading's number). The left pane then offers its search items
// as a tree: headings with their members, every other item at the top level,
// so that no item becomes unreachable. Headings group; they are not searched.
#pragma once

#include <string>
#include <vector>

class TWorkstationSettings;

// One line of the tree.
struct TSearchTreeEntry {
    enum Kind { Heading = 0, Item = 1 };
    // The item's name (8-bit, as the settings hold it).
    std::string Name;
    Kind EntryKind = Item;
    // The dictionary prefix; "-" for a heading.
    std::string Prefix;
    // The item's menu and its link search format.
    std::string Menu;
    std::string LinkFormat;
    // The search item (its index in the left search-type combo).
    int SearchItem = -1;
    // The heading an item is listed under (its index in the entry list), -1 at the top level.
    int Parent = -1;
};

// True when one item of the university database's search items is a heading.
bool SearchItemsGrouped(const TWorkstationSettings &settings);
bool IsSearchItemHeading(const TWorkstationSettings &settings, int item);

// The tree in display order: each top-level entry in item order, a heading
// followed by its members in item order. A heading's own ItemIdentUpVuz is not
// read (headings stay at the top level); an item naming a number that no
// heading has stays at the top level; of two headings with one number the
// first takes the members. Empty when no item is a heading.
std::vector<TSearchTreeEntry> BuildSearchItemTree(const TWorkstationSettings &settings);

// The search item a left database change of the university database selects:
// the saved one when it is within the count, else the first; when that is a
// heading, the next item that is not one, from there on and then from the
// start (the heading itself when every item is one).
int StartSearchItem(const TWorkstationSettings &settings, int saved, int count);
