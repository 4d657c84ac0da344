// The one seam through which every file dialog of the workstation goes. Windows
// get real QFileDialogs; tests queue the names the next dialogs answer with and
// read what was asked. On the offscreen platform a dialog with nothing queued
// answers as if cancelled, so nothing ever blocks a test run.
#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

class FileDialog {
public:
    enum Kind { OpenFile, OpenFiles, SaveFile, ExistingDirectory };

    // What a window asked for; kept for tests.
    struct Request {
        Kind kind = OpenFile;
        QString caption;
        QString dir;
        QString filter;
        QFileDialog::Options options;
    };

    // Empty result: the user cancelled. The filter is Qt's ("Texts (*.txt);;All (*)").
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                   const QString &filter = {}, QString *selectedFilter = nullptr,
                                   QFileDialog::Options options = {});
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption,
                                        const QString &dir = {}, const QString &filter = {},
                                        QString *selectedFilter = nullptr,
                                        QFileDialog::Options options = {});
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                   const QString &filter = {}, QString *selectedFilter = nullptr,
                                   QFileDialog::Options options = {});
    static QString getExistingDirectory(QWidget *parent, const QString &caption,
                                        const QString &dir = {},
                                        QFileDialog::Options options = {QFileDialog::ShowDirsOnly});

    // Test seam: answers given in order to the next dialogs, whatever their kind.
    // An empty name (or list) answers as a cancelled dialog.
    static void setNextFileName(const QString &fileName);
    static void setNextFileNames(const QStringList &fileNames);
    static void setNextDirectory(const QString &dir) { setNextFileName(dir); }
    // The filter the next answered dialog reports as chosen (one of its
    // filter's entries); without one the dialog reports the caller's own.
    static void setNextSelectedFilter(const QString &filter);
    static const QList<Request> &shown();
    static void resetForTest();
};
