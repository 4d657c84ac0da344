// The Russian word-ending cutter and the word splitter. Searches reduce words to
// a stem so that one stem matches every inflected form; the cutter tells how
// many trailing letters of a word are an inflection ending, using fixed ending
// groups and two exception lists compiled into the library.
#pragma once

#include "common/StringList.h"

#include <bitset>
#include <span>
#include <string_view>

// A set of byte values (the letters of the splitter).
using TByteSet = std::bitset<256>;

// Whole words that keep more of their ending than the general rule leaves, and
// word tails with the same effect: code page 1251 capitals, sorted by byte value.
std::span<const std::string_view> EndingExceptionWords();
std::span<const std::string_view> EndingExceptionTails();

// The number of trailing characters of a code page 1251 word that are an
// inflection ending (0 to 6); the caller keeps the rest. Only words of the
// letters А to Я and "-" (in either case) of four letters or more are cut.
int GetRussianEndingLength(std::string_view word);
inline constexpr auto &GetRussianEndingLengthMy = GetRussianEndingLength;
// True when the upper-case word is in EndingExceptionWords.
bool IsExceptionWord(std::string_view word);
inline constexpr auto &IsExceptionWordMy = IsExceptionWord;
// True when one of the word's last 10, 9, ..., 3 letters is in EndingExceptionTails.
bool HasExceptionTail(std::string_view word);
inline constexpr auto &HasExceptionTailMy = HasExceptionTail;

// Split a UTF-8 text into numbered words (each word's number, from 1, is its
// line object; stop words use up their numbers but are left out). Letters are
// the bytes of the letter set; without one, A to Z, a to z and every byte from
// 128 up. The library edition maps each word's bytes through the translation
// table (byte v becomes the table's v-th character); the main program's edition
// upper-cases each word instead. With the cut flag, words of more than 4 bytes
// lose their ending (judged in code page 1251). Both always return 0; a failure
// inside keeps the words gathered so far.
int SplitIntoWords(std::string_view text, std::string_view translation, const TStringList &stopList,
                   bool cut, const TByteSet *letters, TStringList &output);
int SplitIntoWordsMy(std::string_view text, const TStringList &stopList, bool cut,
                     const TByteSet *letters, TStringList &output);
