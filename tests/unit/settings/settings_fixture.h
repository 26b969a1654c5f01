// A fixture that points the settings store at a temporary "program folder", with the XDG folders
// and the test hooks put back afterwards, so that no test writes beside the test program or into
// the user's configuration.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "settings/kx_app.h"

// Each test gets a temporary root holding a "bin" folder that TKx_App treats as the executable's
// folder, plus two XDG folders. TearDown clears each test hook and restores the environment.
class TSettingsFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FRoot.isValid());
        QDir().mkpath(ExeFolder());
        // WriteCfg writes its file beside this executable path.
        TKx_App::SetExecutablePathForTesting(ExeFolder() + "/pelo");
        // The old XDG values are saved before being overwritten, because TearDown needs them.
        FOldConfig = Saved("XDG_CONFIG_HOME");
        FOldData = Saved("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FRoot.filePath("xdg-config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FRoot.filePath("xdg-data")));
    }
    void TearDown() override {
        // The hooks are reset even if a test never set them, so no override carries into the next
        // test.
        TKx_App::SetExecutablePathForTesting(QString());
        TKx_App::SetExecutableFolderReadOnlyForTesting(false);
        TKx_App::SetWorkAreaForTesting(QRect());
        Restore("XDG_CONFIG_HOME", FOldConfig);
        Restore("XDG_DATA_HOME", FOldData);
    }

    QString ExeFolder() const { return FRoot.filePath("bin"); }
    void WriteCfg(const QByteArray& Content) { WriteFile(ExeFolder() + "/pelo.cfg", Content); }
    static void WriteFile(const QString& Name, const QByteArray& Content) {
        QDir().mkpath(QFileInfo(Name).absolutePath());
        QFile file(Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Content);
    }
    static QByteArray ReadFile(const QString& Name) {
        QFile file(Name);
        // Returning "<missing>" for a file that cannot be opened lets tests compare absence and
        // content with one EXPECT_EQ.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir FRoot;

private:
    // An unset variable is saved as a null array, so Restore unsets it again instead of leaving it
    // defined.
    static QByteArray Saved(const char* Name) {
        return qEnvironmentVariableIsSet(Name) ? qgetenv(Name) : QByteArray();
    }
    static void Restore(const char* Name, const QByteArray& Value) {
        if (Value.isNull())
            qunsetenv(Name);
        else
            qputenv(Name, Value);
    }

    QByteArray FOldConfig;
    QByteArray FOldData;
};
