// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a static export for the live server's paths: every name from outside stays
// inside its folder, every page of a list has a file of its own, and what needs the
// server has none.
#include "listserver/server/SiteLinks.h"

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteLinks, EveryPageOfTheSiteHasAFileAndNothingClimbsOut)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"/streams/streamlist11.htm", "streams/streamlist11.htm"},
        {"/streams/streamlist11.htm?page=1", "streams/streamlist11.htm"},
        {"/streams/streamlist11.htm?page=2", "streams/streamlist11-2.htm"},
        {"/country/Germany", "country/Germany.htm"},
        {"/country/Guinea%20Bissau?page=3", "country/Guinea_20Bissau-3.htm"},
        {"/tag/hip-hop", "tag/hip_2Dhop.htm"},
        {"/tag/hip-hop-2", "tag/hip_2Dhop_2D2.htm"},
        {"/tag/..%2F..%2Fetc", "tag/_2E_2E_2F_2E_2E_2Fetc.htm"},
        {"/tag/%C3%A9t%C3%A9", "tag/_C3_A9t_C3_A9.htm"},
        {"/letter/%23", "letter/_23.htm"},
        {"/letter/0-9?page=2", "letter/0_2D9-2.htm"},
        {"/", "index.html"},
        {"/faq.htm", "faq.htm"},
        {"/velmoria.upd", "velmoria.upd"},
        {"/streams/connect.gif", "streams/connect.gif"},
        {"/streams/test.jpg", "streams/test.jpg"},
        {"/search?q=jazz", ""},
        {"/favourite/radio1.mp3", ""},
        {"/country/", ""},
        {"/streams/radio1.mp3", ""},
    };
    for (const auto& [path, file] : rows) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(SiteLinks::fileOf(path), file);
    }
}

TEST(SiteLinks, LiveLinksStayAsTheyAreAndStaticOnesNameTheirFile)
{
    const QString page2 = QStringLiteral("/country/Guinea%20Bissau?page=2");
    EXPECT_EQ(SiteLinks::live().href(page2), page2);
    EXPECT_TRUE(SiteLinks::live().takeLinked().isEmpty());
    EXPECT_FALSE(SiteLinks::live().isStatic());
    EXPECT_TRUE(SiteLinks::live().favourites());

    const SiteLinks links = SiteLinks::forExport({{QStringLiteral("A"), 2}});
    EXPECT_EQ(links.href(page2), QStringLiteral("/country/Guinea_20Bissau-2.htm"));
    EXPECT_EQ(links.href(QStringLiteral("/search?q=x")), QStringLiteral("/search?q=x"));
    EXPECT_FALSE(links.favourites());
    // What the export still has to write: the file and the path that makes it.
    const QHash<QString, QString> linked = links.takeLinked();
    EXPECT_EQ(linked, (QHash<QString, QString>{{QStringLiteral("country/Guinea_20Bissau-2.htm"), page2}}));
    EXPECT_TRUE(links.takeLinked().isEmpty());
}

} // namespace
