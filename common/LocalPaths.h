// Local file names from settings written for Windows. A drive letter's root
// ("c:\zadozuve\") and "~" stand for the user's home folder; backslashes are
// folder separators.
#pragma once

#include <QString>

QString LocalPathFromSetting(const QString &path);
// The work folder: the workstation ini's [Main] Workdir (default
// "c:\zadozuve\", that is the folder "zadozuve" in the home folder), mapped,
// ending with "/". It holds the local log file, import and export files and
// the cache files.
QString WorkFolder();
