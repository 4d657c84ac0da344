/*
 * Routes every file dialog through a queue of prepared answers and falls back to Qt's own static
 * dialogs when the queue is empty. Each call records its request, then takes the oldest queued
 * answer, whatever the dialog's kind. On the offscreen platform with nothing queued, it answers
 * with an empty result, read as a cancel. Save dialogs also take the oldest queued selected filter
 * from a queue of their own. One function-local static holds all of this for every call until
 * resetForTest clears it.
 */
#include "FileDialog.h"

#include <QGuiApplication>

namespace {

// answers holds the queued name lists, oldest first; shown holds every request made, answered from
// the queue or not; selectedFilters holds filters queued for save dialogs only.
struct State {
    QList<QStringList> answers;
    QList<FileDialog::Request> shown;
    QStringList selectedFilters;
};

State &state() {
    static State s;
    return s;
}

// The queued answer for this request, if any; records the request either way.
// Offscreen, a dialog without a queued answer is cancelled rather than shown.
bool takeQueued(const FileDialog::Request &request, QStringList &answer) {
    State &s = state();
    // The request is recorded before the queue is checked, so shown() also lists dialogs that were
    // really opened.
    s.shown.append(request);
    if (!s.answers.isEmpty()) {
        answer = s.answers.takeFirst();
        return true;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        answer.clear();
        return true;
    }
    return false;
}

// Single-name dialogs answer with the first entry: a queued list {"a","b"} gives "a", and an empty
// list gives an empty string, which reads as a cancel.
QString first(const QStringList &names) {
    return names.isEmpty() ? QString() : names.first();
}

} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter, QString *selectedFilter,
                                    QFileDialog::Options options) {
    QStringList answer;
    if (takeQueued({OpenFile, caption, dir, filter, options}, answer))
        return first(answer);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QStringList FileDialog::getOpenFileNames(QWidget *parent, const QString &caption,
                                         const QString &dir, const QString &filter,
                                         QString *selectedFilter, QFileDialog::Options options) {
    QStringList answer;
    if (takeQueued({OpenFiles, caption, dir, filter, options}, answer))
        return answer;
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter, options);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter, QString *selectedFilter,
                                    QFileDialog::Options options) {
    QStringList answer;
    if (takeQueued({SaveFile, caption, dir, filter, options}, answer)) {
        // The queued filter is taken only when the queue answered. It is consumed even when the
        // caller passed no pointer, so later filters stay matched to later save dialogs.
        if (!state().selectedFilters.isEmpty()) {
            const QString chosen = state().selectedFilters.takeFirst();
            if (selectedFilter)
                *selectedFilter = chosen;
        }
        return first(answer);
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString FileDialog::getExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &dir, QFileDialog::Options options) {
    QStringList answer;
    if (takeQueued({ExistingDirectory, caption, dir, {}, options}, answer))
        return first(answer);
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

void FileDialog::setNextFileName(const QString &fileName) {
    // An empty name becomes an empty list, so first() returns an empty string and the dialog reads
    // as cancelled.
    state().answers.append(fileName.isEmpty() ? QStringList() : QStringList{fileName});
}

void FileDialog::setNextSelectedFilter(const QString &filter) {
    state().selectedFilters.append(filter);
}

void FileDialog::setNextFileNames(const QStringList &fileNames) {
    state().answers.append(fileNames);
}

const QList<FileDialog::Request> &FileDialog::shown() {
    return state().shown;
}

// All three queues are cleared together, so answers left over from one test cannot reach the next.
void FileDialog::resetForTest() {
    State &s = state();
    s.answers.clear();
    s.shown.clear();
    s.selectedFilters.clear();
}
