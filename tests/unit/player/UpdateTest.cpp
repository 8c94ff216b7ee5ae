// SPDX-License-Identifier: GPL-3.0-or-later
// The update check over the doubles: what the published file makes of the notice.
#include "tests/unit/player/PlayerFixture.h"
#include "controls/WrapLabel.h"
#include "player/update/modUPDATE.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kNotice = QStringLiteral("New version of Velmoria is now available for download.\r\nClick here to download version ");

class UpdateFixture : public PlayerFixture {
protected:
    UpdateFixture()
    {
        paths.exePath = dir.path() + QStringLiteral("/velmoria");
        local = dir.path() + QStringLiteral("/velmoria.upd");
    }

    // Runs one check and says whether it ended.
    bool check()
    {
        bool ended = false;
        modUPDATE::CheckForUpdate(platform, globals, &label, [&] { ended = true; });
        return ended;
    }

    QTemporaryDir dir;
    QString local;
    WrapLabel label;
};

struct UpdateCase {
    const char* name;
    QByteArray published;   // empty: the download fails
    bool shown;
    const char* version;    // the version the notice names, when shown
};

class UpdateCases : public UpdateFixture, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCases, PublishedVersionDecidesTheNotice)
{
    const UpdateCase& c = GetParam();
    if (!c.published.isEmpty()) urlCache.served.insert(modUPDATE::UpdateFileAddress(), c.published);
    label.setText(QStringLiteral("before"));
    label.setVisible(true);
    ASSERT_TRUE(check());
    EXPECT_EQ(urlCache.downloads, QStringList{modUPDATE::UpdateFileAddress()});
    EXPECT_EQ(label.isVisibleTo(nullptr), c.shown) << c.name;
    if (c.shown) {
        EXPECT_EQ(label.text(), kNotice + QString::fromLatin1(c.version)) << c.name;
    }
    EXPECT_FALSE(QFile::exists(local)) << c.name;   // read and deleted
}

INSTANTIATE_TEST_SUITE_P(Files, UpdateCases, ::testing::Values(
    UpdateCase{"newer", "1.7.3\r\n", true, "1.7.3"},
    UpdateCase{"equal", "1.7.2\r\n", false, ""},
    UpdateCase{"older", "1.7.1\r\n", false, ""},
    UpdateCase{"compared as text", "1.7.10\r\n", false, ""},
    UpdateCase{"five bytes", "1.8\r\n", true, "1.8"},
    UpdateCase{"last item", "1.7.3,2.0.0\r\n", true, "2.0.0"},
    UpdateCase{"last line", "1.7.1\r\n1.7.5\r\n", true, "1.7.5"},
    UpdateCase{"quoted item", "\"1.9, final\"\r\n", true, "1.9, final"},
    UpdateCase{"download fails", "", false, ""},
    // A version text is a few bytes: a larger body is refused as a failed download.
    UpdateCase{"just under the bound", QByteArray(4000 - 7, ' ') + "\r\n1.7.3\r\n", true, "1.7.3"},
    UpdateCase{"larger than a few kilobytes", QByteArray(5000, ' ') + "\r\n1.7.3\r\n", false, ""}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::to_string(info.index); });

TEST_F(UpdateFixture, AShortFileIsLeftAndTheNoticeKeepsItsState)
{
    urlCache.served.insert(modUPDATE::UpdateFileAddress(), "1.9\n");
    label.setText(QStringLiteral("kept"));
    label.setVisible(true);
    ASSERT_TRUE(check());
    EXPECT_TRUE(label.isVisibleTo(nullptr));
    EXPECT_EQ(label.text(), QStringLiteral("kept"));
    ASSERT_TRUE(QFile::exists(local));   // stays until the next check deletes it
    urlCache.served.clear();
    ASSERT_TRUE(check());
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_FALSE(label.isVisibleTo(nullptr));
}

TEST_F(UpdateFixture, APublishedVersionIsShownAsText)
{
    frmMAIN window(platform, globals);
    urlCache.served.insert(modUPDATE::UpdateFileAddress(), "<b>9</b><img src=x>\r\n");
    bool ended = false;
    modUPDATE::CheckForUpdate(platform, globals, window.lblDown, [&] { ended = true; });
    ASSERT_TRUE(ended);
    EXPECT_EQ(window.lblDown->text(), kNotice + QStringLiteral("<b>9</b><img src=x>"));
    EXPECT_EQ(window.lblDown->textFormat(), Qt::PlainText);
}

// Whatever the file holds, the notice keeps its two lines, the version cut short on the second.
TEST_F(UpdateFixture, TheNoticeKeepsItsTwoLines)
{
    frmMAIN window(platform, globals);
    const auto heightFor = [&](const QByteArray& published) {
        urlCache.served.insert(modUPDATE::UpdateFileAddress(), published);
        bool ended = false;
        modUPDATE::CheckForUpdate(platform, globals, window.lblDown, [&] { ended = true; });
        EXPECT_TRUE(ended);
        return window.lblDown->height();
    };
    const int twoLines = heightFor("1.7.3\r\n");
    const QByteArray words = QByteArray("9 ").repeated(1500);
    for (const QByteArray& published : {words + "\r\n", QByteArray("\"9.0\r\n\r\nsee\r\nbelow\"\r\n"), QByteArray(3000, '8') + "\r\n"}) {
        EXPECT_EQ(heightFor(published), twoLines) << published.left(40).toStdString();
        const QString text = window.lblDown->text();
        EXPECT_TRUE(text.startsWith(kNotice)) << text.left(120).toStdString();
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
        EXPECT_LT(text.size(), 200);
    }
}

} // namespace
