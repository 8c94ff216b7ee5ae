// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-file writer: what stands at the path beforehand, and what is there after.
#include "common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

bool isPlainFile(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Case {
    const char* what;
    std::function<void(const QString& dir)> before;   // what stands at dir + "/f" first
    std::function<void(const QString& dir)> after;    // beside the new file
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const Case kCases[] = {
    {"no file yet", [](const QString&) {}, [](const QString&) {}},
    {"an old file, whose permissions stay",
     [](const QString& d) {
         put(d + "/f", QByteArray(5000, 'o'));
         ::chmod(QFile::encodeName(d + "/f").constData(), 0640);
     },
     [](const QString& d) {
         struct stat st;
         ASSERT_EQ(::stat(QFile::encodeName(d + "/f").constData(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
     }},
    {"a link to an existing file",
     [](const QString& d) {
         QDir().mkpath(d + "/elsewhere");
         put(d + "/elsewhere/target", "mine");
         ASSERT_TRUE(QFile::link(d + "/elsewhere/target", d + "/f"));
     },
     [](const QString& d) { EXPECT_EQ(contents(d + "/elsewhere/target"), QByteArray("mine")); }},
    {"a link to a file that does not exist yet",
     [](const QString& d) {
         QDir().mkpath(d + "/elsewhere");
         ASSERT_TRUE(QFile::link(d + "/elsewhere/autostart.desktop", d + "/f"));
     },
     [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/elsewhere/autostart.desktop")); }},
};

class WholeFile : public ::testing::TestWithParam<Case> {};

TEST_P(WholeFile, ReplacesWhatStandsAtThePathAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GetParam().before(dir.path());
    ASSERT_TRUE(WriteWholeFile(dir.path() + "/f", "new text\r\n"));
    EXPECT_TRUE(isPlainFile(dir.path() + "/f"));
    EXPECT_EQ(contents(dir.path() + "/f"), QByteArray("new text\r\n"));
    GetParam().after(dir.path());
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll("elsewhere");
    EXPECT_EQ(left, QStringList{"f"});   // no copy left beside it
}

INSTANTIATE_TEST_SUITE_P(Before, WholeFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WholeFileFailure, LeavesWhatWasThereAndNoCopy)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteWholeFile(dir.path() + "/no such folder/f", "x"));
    QDir().mkpath(dir.path() + "/folder/inner");
    EXPECT_FALSE(WriteWholeFile(dir.path() + "/folder", "x"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/folder/inner").isDir());
    EXPECT_FALSE(WriteWholeFile(dir.path() + "/", "x"));
    EXPECT_FALSE(WriteWholeFile("", "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"folder"});
}

} // namespace
