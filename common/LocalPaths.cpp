/*
 * Maps Windows-style path settings onto local paths under the home folder, and builds the work
 * folder from the workstation ini through that mapping.
 */
#include "LocalPaths.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"

#include <QDir>

QString LocalPathFromSetting(const QString &path) {
    QString local = path;
    local.replace(u'\\', u'/');
    // Only an ASCII letter followed by a colon counts as a drive; for example "c:\a\b" becomes the
    // home folder plus "/a/b".
    const bool drive =
        local.size() >= 2 && local[1] == u':' && local[0].isLetter() && local[0].unicode() < 128;
    if (drive) {
        QString rest = local.mid(2);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return QDir::homePath() + u'/' + rest;
    }
    if (local == u"~" || local.startsWith(u"~/"))
        return QDir::homePath() + local.mid(1);
    return local;
}

QString WorkFolder() {
    std::string setting = WorkstationIni().ReadString("Main", "Workdir", "");
    if (setting.empty())
        setting = "c:\\zadozuve\\";
    QString folder = LocalPathFromSetting(AnsiToWide(setting));
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
