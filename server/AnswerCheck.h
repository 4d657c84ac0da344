// From the bytes the server sent to the checked answer: the binary part after
// "KVORN_BINARY_DATA", the tunnel's unwrapping, the echo and length checks that
// give the client codes -1112 and -2222, and the answer list for the caller.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>

inline constexpr int kAnswerLengthError = -1112; // length differs from the header
inline constexpr int kAnswerHeaderError = -2222; // no echo of client id and query number

// Splits the received bytes at the first "KVORN_BINARY_DATA" found in the text
// as far as its first zero byte. The text is what precedes the marker (or the
// zero byte); the binary part is every byte after the marker, less the
// trailing "KVORN_END_REQUEST" of a tunnelled answer.
void splitBinaryPart(std::string_view received, bool tunnel, std::string &text,
                     std::string &binaryPart);

struct TAnswerContext {
    std::string_view clientId;
    std::string_view queryNumber;
    bool tunnel = false;
    // The blocking transport rejects a missing echo with -1112 (repeated
    // silently) instead of -2222.
    bool blocking = false;
};

// Judges a whole answer. Fills `lines` with its lines (the tunnel's wrapping
// removed) and `answerText` with the text the answer list is made of; returns 0
// when accepted, else -1112 or -2222, and then both hold that code alone.
int takeAnswer(std::string_view received, const TAnswerContext &context, std::string &answerText,
               std::string &binaryPart, TStringList &lines);

// The caller's answer list: the lines of the answer text, from line `skip` on
// (10 for an accepted answer, so that the list begins with the return code).
void fillAnswerList(TStringList &answer, std::string_view answerText, int skip);
