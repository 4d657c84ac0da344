/*
 * Adapts the main program's dictionary view to the entry forms' term pager. Each pager wraps its
 * grid in a TGridAdapter, keeps one TDictionContext over that adapter and passes every call to the
 * dictionary view functions. Reset has to come first, because it stores the database and prefix
 * and initialises the view that Locate, Scroll and Move then work on.
 */
#include "main/ui/TermPagerAdapter.h"

#include "main/DictionView.h"
#include "main/ui/GridAdapter.h"

namespace {

class TDictionTermPager : public TTermPager {
public:
    TDictionTermPager(TMyAdvStringGrid *grid, int countColumn, int pagesPerPortion, bool freeKey)
        : grid_(grid) {
        // The context points at the member adapter, so it stays valid for the pager's lifetime;
        // the pager is only handed out behind a unique_ptr and is never copied.
        view_.Grid = &grid_;
        view_.CountColumn = countColumn;
        view_.PagesPerPortion = pagesPerPortion;
        view_.FreeKey = freeKey ? 1 : 0;
    }

    void Reset(const std::string &database, const std::string &prefix) override {
        view_.Database = database;
        view_.Prefix = prefix;
        InitDictionViewAdv(view_);
    }
    void Locate(const std::string &term) override { LocateDictionTermAdv(view_, term); }
    void Scroll(int code, int position) override { ScrollDictionViewAdv(view_, code, position); }
    // Move steps the view by a code alone, always with position 0, unlike Scroll.
    void Move(int code) override { ScrollDictionViewMy(view_, code, 0); }
    TTermPagerBar Bar() const override {
        TTermPagerBar bar;
        bar.Min = view_.ScrollBar.Min;
        bar.Max = view_.ScrollBar.Max;
        bar.Position = view_.ScrollBar.Position;
        bar.Enabled = view_.ScrollBar.Enabled;
        bar.PrevEnabled = view_.PrevEnabled;
        bar.NextEnabled = view_.NextEnabled;
        return bar;
    }
    bool Reading() const override { return view_.Reading; }

private:
    TGridAdapter grid_;
    TDictionContext view_;
};

} // namespace

TTermPagerFactory MakeDictionTermPager() {
    return [](TMyAdvStringGrid *grid, int countColumn, int pagesPerPortion, bool freeKey) {
        return std::unique_ptr<TTermPager>(
            std::make_unique<TDictionTermPager>(grid, countColumn, pagesPerPortion, freeKey));
    };
}
