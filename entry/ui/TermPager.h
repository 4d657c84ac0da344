// A page of a server dictionary shown in a grid of an entry form: the
// value-choice window's term page and the dictionary multi-choice picker
// page through a dictionary without holding it. The paged view itself is the
// main program's (its dictionary view C), which the program hands to the
// forms as a factory; without one the forms' dictionary pages stay empty.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;
class QScrollBar;
class TMyAdvStringGrid;

// The scroll bar and step buttons as the view leaves them.
struct TTermPagerBar {
    int Min = 0;
    int Max = 0;
    int Position = 0;
    bool Enabled = true;
    bool PrevEnabled = true;
    bool NextEnabled = true;
};

class TTermPager {
public:
    // The scroll codes: a line or a page back or forward, a scroll-bar
    // position, or the bar's top or bottom (which only give the thumb the
    // view's position back).
    enum Code { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, GoTo = 4, Top = 6, Bottom = 7 };

    virtual ~TTermPager() = default;
    // Resets the view to the first portion of the prefix's terms (UTF-8).
    virtual void Reset(const std::string &database, const std::string &prefix) = 0;
    // Shows the page from the first term not less than the typed one (UTF-8).
    virtual void Locate(const std::string &term) = 0;
    // The scroll bar's moves.
    virtual void Scroll(int code, int position = 0) = 0;
    // The moves of the page's keys and step buttons, and the multi-choice
    // picker's scroll-bar lines and pages (codes LineUp to PageDown): as the
    // main window's term lists move, so that Page Down shows the last row's
    // term at the top also on the list's last page.
    virtual void Move(int code) = 0;
    virtual TTermPagerBar Bar() const = 0;
    // True while the view reads: a move asked for then does nothing.
    virtual bool Reading() const = 0;
};

// Makes a view over a grid whose count column is given (the term in the next
// column); the portion holds pagesPerPortion pages; freeKey pages with the
// step buttons instead of the scroll bar.
using TTermPagerFactory = std::function<std::unique_ptr<TTermPager>(
    TMyAdvStringGrid *grid, int countColumn, int pagesPerPortion, bool freeKey)>;

// Gives the grid as many rows as its height holds at the default row height,
// the pixels left over given one by one to the rows from the top.
void FitGridRows(TMyAdvStringGrid *grid);

// Hands every move of a dictionary page's scroll bar to its view: a line or
// a page back or forward, the bar's top or bottom, and the thumb's position
// when it is released or set by the bar itself (its menu's "Scroll here").
// The owner sets the bar with its signals blocked.
void ConnectTermScrollBar(QScrollBar *bar, QObject *context,
                          std::function<void(int code, int position)> scroll);
