// The sanitizer options of a program a test starts as a child process.
#pragma once

#include <QProcessEnvironment>
#include <QString>

// In a sanitizer build the browser library's own mismatched deletes, and the
// memory that it and the X11 platform's D-Bus and font libraries keep to the
// end, are theirs: a child program is checked for what its test looks at, and
// the offscreen runs of the test programs check leaks.
inline void SkipLibraryFaultChecks(QProcessEnvironment &environment) {
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                           QStringLiteral("new_delete_type_mismatch=0:detect_leaks=0"));
}
