// Conversion of the marks that formats write into their output: style marks
// ("[[b]]", "[[/b]]", "[[c6]]"...) become RTF codes or HTML tags, numbered link
// marks ("[[12]]") become links to the record, and three passes switched on by
// universal functions strip RTF codes, tidy punctuation or remove the marks.
// Only client-side runs are converted; a server's output comes finished.
#pragma once

#include "common/StringList.h"

#include <string>

// Style marks to RTF when the output starts with "{" or "\", to HTML when it
// starts with "</>"; other outputs and table rows (holding "&&&&&") stay as
// they are. A converted colour mark puts the RTF colour table into the text.
void ConvertTagsToRtf(std::string &output);
// Numbered link marks of the output (of a table row: from its first cell on)
// to " ... " in RTF, or to a KVORN pseudo-tag carrying the record's MFN and the
// number in HTML.
void ExpandOutputLinkMarks(std::string &output, const TStringList &record);
// RTF control words and group braces removed; escaped "\", "{", "}" kept.
void StripRtfCodes(std::string &text);
// The dot after a closing bold, doubled ". - " separators and doubled dots
// removed; an ellipsis of three dots stays.
void TidyPunctuation(std::string &text);
// Every "[[" ... "]]" removed.
void RemoveLinkMarks(std::string &text);

// The passes a successful client-side run applies to its output, in order:
// style marks (unless the mark-removal flag is set), link marks, then on the
// text from the first "&&&&&" each flagged pass. Clears the run flags.
void ApplyOutputPostPasses(std::string &output, const TStringList &record);
