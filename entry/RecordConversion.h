// Record conversion by a correspondence list: a target record built from a
// source record, each target tag's format run on the source on the client and
// every output line becoming an occurrence of that tag. The import turns table
// rows into records with it, the reformat records of one database into another.
#pragma once

#include "common/StringList.h"

#include <string>

// Correspondence list: one format per line, the line's object its target tag.
// Tag 0 is the default line: when its output is the single line "*", every
// source field whose tag no line names is copied unchanged. Negative tags are
// ignored.
//
// Appends the converted fields to the target (which the caller prepares); the
// formats run in the name of the database. Returns 0.
int ConvertRecordByTable(const TStringList &source, TStringList &target,
                         const TStringList &correspondence, const std::string &database);

// Reads correspondence lines ("tag middle format": the tag up to the first
// blank, a token the readers skip, and the rest as the format) into a
// correspondence list. A tag that is not a number counts as 0.
void ReadCorrespondenceLines(const TStringList &lines, TStringList &correspondence);
