// The tables of the on-screen keyboards: the language keyboard's key texts by
// layout, key and shift state, and the upper halves of the code pages the code
// keyboard shows.
#pragma once

constexpr int kKeyboardLayoutCount = 15;
constexpr int kVirtualKeyCount = 56;
constexpr int kCodePageCount = 7;

// An entry is empty (no character in that state), one character, or the
// key's name ("Bksp", "Tab", "Caps", "Enter", "Shift", "AltGr", "Alt").
extern const char16_t *const kVirtualKeyTable[kKeyboardLayoutCount][kVirtualKeyCount][4];
extern const int kCodePages[kCodePageCount];
// 0 where the code page has no character.
extern const char16_t kCodePageHighHalf[kCodePageCount][128];
