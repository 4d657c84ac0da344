// The string list: lines of 8-bit text, each with an integer object. It is the
// one container for lists of lines throughout the workstation, and a record
// list is one too (see RecordList.h). Positions are 0-based, as the list's own
// users count them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    struct Item {
        std::string text;
        int object = 0;
    };

    TStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }

    // Access. Out-of-range indexes give an empty text and object 0 on reading
    // and are ignored on writing, so bad server input never crashes a caller.
    const std::string &Strings(int index) const;
    const std::string &operator[](int index) const { return Strings(index); }
    void Put(int index, std::string text);
    // Moves line index's text out, leaving the line empty (empty text when out of range).
    std::string TakeString(int index);
    int Objects(int index) const;
    void PutObject(int index, int object);
    const std::vector<Item> &Items() const { return items_; }

    // Adding and removing. In a sorted list Add and AddObject insert at the sorted
    // place and obey Duplicates (dupIgnore returns the existing index, dupError -1).
    int Add(std::string text);
    int AddObject(std::string text, int object);
    void Append(std::string text) { AddObject(std::move(text), 0); }
    void Insert(int index, std::string text);
    void InsertObject(int index, std::string text, int object);
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Exchange(int a, int b);
    void Move(int from, int to);
    void AddStrings(const TStringList &other);
    void Assign(const TStringList &other) { *this = other; }
    void Reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }

    // Searching. Comparison follows CaseSensitive: when false (the default) Latin
    // and Cyrillic letters of code page 1251 fold to upper case, by character
    // in UTF-8 texts (compareText).
    int IndexOf(std::string_view text) const;
    int IndexOfObject(int object) const;
    bool Find(std::string_view text, int &index) const; // binary search; sorted lists only

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool on);
    void Sort();
    // Sorts by a three-way comparison of two indexes (stable).
    void CustomSort(const std::function<int(const TStringList &, int, int)> &compare);

    // name=value lines.
    std::string Name(int index) const;
    std::string ValueFromIndex(int index) const;
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;
    // Sets the value of the first line with that name; an empty value deletes the line.
    void SetValue(std::string_view name, std::string_view value);

    // The whole list as one text: every line followed by CR LF.
    std::string Text() const;
    // The lines joined with a separator of the caller's choice (nothing after the last).
    std::string Join(std::string_view separator) const;
    // Replaces the list by the lines of a text: a line ends at CR LF, CR or LF; a
    // final line break adds no empty line. Objects are 0.
    void SetText(std::string_view text);
    // Splits at one delimiter character exactly; an empty text gives no lines.
    void SetDelimited(std::string_view text, char delimiter);

    bool LoadFromFile(const std::string &path);
    // Writes the text through the safe writer (common/SafeFile.h): false, and
    // the file as it was, when any part of it could not be written.
    bool SaveToFile(const std::string &path) const;

    int Compare(std::string_view a, std::string_view b) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    friend bool operator==(const TStringList &a, const TStringList &b) {
        if (a.items_.size() != b.items_.size())
            return false;
        for (std::size_t i = 0; i < a.items_.size(); ++i)
            if (a.items_[i].text != b.items_[i].text || a.items_[i].object != b.items_[i].object)
                return false;
        return true;
    }

private:
    bool valid(int index) const { return index >= 0 && index < Count(); }
    int insertSorted(std::string text, int object);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// Three-way comparison of 8-bit texts, folding code page 1251 letters to upper case.
int compareTextCp1251(std::string_view a, std::string_view b);
// The same for texts that may be UTF-8: two texts that are UTF-8 (or ASCII)
// fold by character, the letters code page 1251 holds; others as above.
int compareText(std::string_view a, std::string_view b);
