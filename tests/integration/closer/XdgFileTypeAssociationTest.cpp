// SPDX-License-Identifier: GPL-3.0-or-later
#include "closer/linux/XdgFileTypeAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using dorvik::FileTypeAssociation;
using dorvik::XdgFileTypeAssociation;

namespace {

TEST(XdgFileTypeAssociationTest, ExecArgumentIsQuotedAndEscapedForTheDesktopEntry)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/velmoria/dorvik", "/opt/velmoria/dorvik"},
        {"/my apps/dorvik", "\"/my apps/dorvik\""},
        {"/a\"b/dorvik", "\"/a\\\\\"b/dorvik\""},      // \" after quoting, then \ doubled
        {"/a$b/dorvik", "\"/a\\\\$b/dorvik\""},
        {"/a\\b/dorvik", "\"/a\\\\\\\\b/dorvik\""},
        {"/50%/dorvik", "/50%%/dorvik"},
        {"/line\nbreak/dorvik", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdgFileTypeAssociation::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected))
            << c.path;
}

class XdgFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        type.mimeType = "application/x-wexmoor";
        type.description = "Wexmoor File";
        type.pattern = "*.wxm";
        type.packageName = "velmoria-wxm";
        type.handlerName = "dorvik";
        type.handlerTitle = "Dorvik";
        type.programPath = "/opt/velmoria/dorvik";
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QTemporaryDir temp;
    FileTypeAssociation type;
};

TEST_F(XdgFolders, SetsTheDefaultAndKeepsTheRestOfMimeappsList)
{
    const QString list = temp.path() + "/config/mimeapps.list";
    write(list, "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                "[Default Applications]\ntext/html=browser.desktop\napplication/x-wexmoor=old.desktop\n\n"
                "[Removed Associations]\nimage/png=viewer.desktop;\n");
    XdgFileTypeAssociation desktop(temp.path() + "/data", temp.path() + "/config");
    EXPECT_TRUE(desktop.associate(type));
    EXPECT_EQ(read(list), QByteArray("[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                     "[Default Applications]\ntext/html=browser.desktop\n"
                                     "application/x-wexmoor=dorvik.desktop\n\n"
                                     "[Removed Associations]\nimage/png=viewer.desktop;\n"));

    write(list, "[Added Associations]\ntext/plain=editor.desktop;\n");
    EXPECT_TRUE(desktop.associate(type));
    EXPECT_EQ(read(list), QByteArray("[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                     "[Default Applications]\napplication/x-wexmoor=dorvik.desktop\n"));
}

TEST_F(XdgFolders, WritesThePackageAndTheEntryAndRefreshesTheDatabase)
{
    XdgFileTypeAssociation desktop(temp.path() + "/data", temp.path() + "/config");
    ASSERT_TRUE(desktop.associate(type));
    const QByteArray package = read(temp.path() + "/data/mime/packages/velmoria-wxm.xml");
    EXPECT_TRUE(package.contains("<mime-type type=\"application/x-wexmoor\">"));
    EXPECT_TRUE(package.contains("<comment>Wexmoor File</comment>"));
    EXPECT_TRUE(package.contains("<glob pattern=\"*.wxm\"/>"));
    EXPECT_TRUE(read(temp.path() + "/data/mime/globs2").contains("application/x-wexmoor:*.wxm"));
    const QByteArray entry = read(temp.path() + "/data/applications/dorvik.desktop");
    EXPECT_TRUE(entry.contains("\nExec=/opt/velmoria/dorvik %f\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-wexmoor;\n"));
    EXPECT_TRUE(entry.contains("\nNoDisplay=true\n"));

    // A database that was lost is built again even though the package did not change.
    ASSERT_TRUE(QFile::remove(temp.path() + "/data/mime/mime.cache"));
    ASSERT_TRUE(desktop.associate(type));
    EXPECT_TRUE(QFileInfo::exists(temp.path() + "/data/mime/mime.cache"));
}

TEST_F(XdgFolders, RefusesNamesThatWouldLeaveItsFolders)
{
    XdgFileTypeAssociation desktop(temp.path() + "/data", temp.path() + "/config");
    type.handlerName = "../../escape";
    EXPECT_FALSE(desktop.associate(type));
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/escape.desktop"));
}

} // namespace
