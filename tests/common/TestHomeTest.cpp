// The test main gives every test a home folder of its own, so that the work
// folder and the operation log of a test never are the real user's.
#include "common/LocalPaths.h"

#include <QDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

TEST(TestHome, EveryTestHasATemporaryHomeAndWorkFolder) {
    const passwd *user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString home = QDir::homePath();
    EXPECT_NE(home, QString::fromLocal8Bit(user->pw_dir));
    EXPECT_TRUE(home.startsWith(QDir::tempPath())) << home.toStdString();
    EXPECT_TRUE(WorkFolder().startsWith(home + u'/')) << WorkFolder().toStdString();
}

// The graphics driver's shader cache goes by the password database, not by
// HOME: the test main names a folder of the test program's own for it.
TEST(TestHome, TheShaderCacheIsTheTestProgramsOwn) {
    const passwd *user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
        const QString folder = qEnvironmentVariable(name);
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + u'/'))
            << name << ": " << folder.toStdString();
        EXPECT_FALSE(folder.startsWith(QString::fromLocal8Bit(user->pw_dir) + u'/')) << name;
        EXPECT_TRUE(QDir(folder).exists()) << name;
    }
}
