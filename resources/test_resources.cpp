// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled-in pictures have the sizes the windows lay out around, and the
// resource library carries the pages the player navigates to.

#include "resources/PicturePaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QString>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

namespace pics = velmoria::pictures;

struct PictureCase {
    const char* path;
    int width;
    int height;
};

class PictureSize : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureSize, HasItsExactPixelSize)
{
    const PictureCase c = GetParam();
    const QImage image(QString::fromLatin1(c.path));
    ASSERT_FALSE(image.isNull()) << c.path;
    EXPECT_EQ(image.width(), c.width) << c.path;
    EXPECT_EQ(image.height(), c.height) << c.path;
}

INSTANTIATE_TEST_SUITE_P(AllPictures, PictureSize, ::testing::Values(
    PictureCase{pics::kBackground, 802, 517},
    PictureCase{pics::kLogo, 539, 402},
    PictureCase{pics::kInfo, 802, 70},
    PictureCase{pics::kSponsor, 120, 156},
    PictureCase{pics::kMuteOn, 43, 70},
    PictureCase{pics::kMuteOff, 43, 70},
    PictureCase{pics::kMuteDown, 43, 70},
    PictureCase{pics::kStopUp, 44, 70},
    PictureCase{pics::kStopDown, 44, 70},
    PictureCase{pics::kProgress, 129, 3},
    PictureCase{":/pictures/wmp9.png", 88, 31},
    PictureCase{":/pictures/wmp10.png", 88, 31},
    PictureCase{":/pictures/wmp11.png", 88, 31},
    PictureCase{":/pictures/wmp12.png", 88, 31},
    PictureCase{pics::kLoadUp, 177, 35},
    PictureCase{pics::kLoadDown, 177, 35},
    PictureCase{pics::kCancelUp, 89, 35},
    PictureCase{pics::kCancelDown, 89, 35},
    PictureCase{pics::kApplyUp, 175, 36},
    PictureCase{pics::kApplyDown, 175, 36},
    PictureCase{pics::kCloseUp, 89, 36},
    PictureCase{pics::kCloseDown, 89, 36},
    PictureCase{pics::kUrlBack, 348, 151},
    PictureCase{pics::kProxyBack, 289, 163},
    PictureCase{pics::kAboutBack, 351, 150},
    PictureCase{pics::kHandCursor, 32, 32},
    PictureCase{pics::kIcon, 64, 64},
    PictureCase{":/icons/AAA-16.png", 16, 16},
    PictureCase{":/icons/AAA-32.png", 32, 32},
    PictureCase{":/icons/AAA-48.png", 48, 48},
    PictureCase{":/icons/AAA-256.png", 256, 256},
    PictureCase{pics::kListFileIcon, 64, 64}));

int distinctOpaqueColours(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) == 255)
                colours.insert(argb.pixel(x, y));
    return colours.size();
}

TEST(FlagStore, HoldsThirteenFlagsAndNoneAtTen)
{
    int present = 0;
    for (int index = 0; index <= 13; ++index) {
        const QString path = QStringLiteral(":/pictures/flags/%1.png").arg(index);
        if (index == 10) {
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_TRUE(pics::flagPath(index).isEmpty());
            continue;
        }
        EXPECT_EQ(pics::flagPath(index), path);
        const QImage flag(path);
        ASSERT_FALSE(flag.isNull()) << index;
        EXPECT_EQ(flag.size(), QSize(24, 24)) << index;
        // A real flag, not a blank square: at least two solid colours.
        EXPECT_GE(distinctOpaqueColours(flag), 2) << index;
        ++present;
    }
    EXPECT_EQ(present, 13);
    EXPECT_TRUE(pics::flagPath(-1).isEmpty());
    EXPECT_TRUE(pics::flagPath(14).isEmpty());
}

TEST(PlayerBadges, OneForEachSupportedGeneration)
{
    for (int generation = 8; generation <= 13; ++generation) {
        const QString path = pics::playerBadgePath(generation);
        if (generation < 9 || generation > 12) {
            EXPECT_TRUE(path.isEmpty()) << generation;
            continue;
        }
        EXPECT_FALSE(QImage(path).isNull()) << generation;
    }
}

TEST(Icons, EverySizeIsThere)
{
    for (const int size : pics::kIconSizes)
        EXPECT_EQ(QImage(pics::iconPath(size)).size(), QSize(size, size)) << size;
    EXPECT_TRUE(pics::iconPath(24).isEmpty());
}

TEST(ButtonFaces, PressedFaceDiffersFromItsUpFace)
{
    const std::pair<const char*, const char*> pairs[] = {
        {pics::kStopUp, pics::kStopDown},  {pics::kMuteOn, pics::kMuteDown},
        {pics::kMuteOff, pics::kMuteDown}, {pics::kMuteOn, pics::kMuteOff},
        {pics::kLoadUp, pics::kLoadDown},  {pics::kCancelUp, pics::kCancelDown},
        {pics::kApplyUp, pics::kApplyDown}, {pics::kCloseUp, pics::kCloseDown},
    };
    for (const auto& [up, down] : pairs)
        EXPECT_TRUE(QImage(up) != QImage(down)) << up << " / " << down;
}

TEST(StripButtons, BlendIntoTheStripAtTheirEdges)
{
    // The faces stand on the strip (stop at x 150, mute at x 198); their outer
    // columns must repeat the strip's shading there.
    const QImage strip = QImage(pics::kInfo).convertToFormat(QImage::Format_RGB32);
    const std::pair<const char*, int> faces[] = {
        {pics::kStopUp, 150}, {pics::kStopDown, 150}, {pics::kMuteOn, 198},
        {pics::kMuteOff, 198}, {pics::kMuteDown, 198},
    };
    for (const auto& [face, left] : faces) {
        const QImage image = QImage(face).convertToFormat(QImage::Format_RGB32);
        for (const int x : {0, image.width() - 1}) {
            for (int y = 0; y < 70; ++y) {
                const QRgb a = image.pixel(x, y);
                const QRgb b = strip.pixel(left + x, y);
                EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)), 6)
                    << face << " column " << x << " row " << y;
            }
        }
    }
}

TEST(ProgressPicture, HeadIsBrighterThanTheRepeatedColumn)
{
    const QImage bar = QImage(pics::kProgress).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        EXPECT_GT(qGray(bar.pixel(128, y)), qGray(bar.pixel(1, y))) << y;
    // The repeated column is light blue: blue leads.
    const QRgb body = bar.pixel(1, 1);
    EXPECT_GT(qBlue(body), qRed(body));
    EXPECT_GT(qBlue(body), qGreen(body));
}

TEST(HandCursor, HotSpotIsTheFingertip)
{
    const QImage hand = QImage(pics::kHandCursor).convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qAlpha(hand.pixel(pics::kHandHotSpotX, pics::kHandHotSpotY)), 0);
    EXPECT_EQ(qAlpha(hand.pixel(pics::kHandHotSpotX, pics::kHandHotSpotY - 1)), 0);
    for (int y = 0; y < pics::kHandHotSpotY; ++y)
        for (int x = 0; x < hand.width(); ++x)
            EXPECT_EQ(qAlpha(hand.pixel(x, y)), 0) << "nothing above the tip";
}

class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registered = QResource::registerResource(QStringLiteral(VELMORIA_LIBRARY_FILE),
                                                 QStringLiteral("/library"));
    }
    static QString page(const char* name)
    {
        QFile file(QStringLiteral(":/library/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    static inline bool registered = false;
};

TEST_F(Library, HoldsTheFourPages)
{
    ASSERT_TRUE(registered) << VELMORIA_LIBRARY_FILE;
    for (const char* name : {"empty.htm", "ecommerce.htm", "error.htm", "proxy.htm"})
        EXPECT_FALSE(page(name).isEmpty()) << name;
}

TEST_F(Library, SponsorPageHasTheButtonB1)
{
    ASSERT_TRUE(registered);
    const QString html = page("ecommerce.htm");
    EXPECT_TRUE(html.contains(QStringLiteral("id=\"B1\""))) << "id";
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"B1\""))) << "name";
    EXPECT_FALSE(html.contains(QStringLiteral("@VELMORIA_SITE@")));
}

TEST_F(Library, ErrorAndProxyPagesCarryTheirCommands)
{
    ASSERT_TRUE(registered);
    const QString error = page("error.htm");
    EXPECT_TRUE(error.contains(QStringLiteral("href=\"command:reloadstreamlist\"")));
    EXPECT_TRUE(error.contains(QStringLiteral("href=\"command:setproxy\"")));
    EXPECT_TRUE(error.contains(QStringLiteral("The channel list could not be loaded")));
    const QString proxy = page("proxy.htm");
    EXPECT_TRUE(proxy.contains(QStringLiteral("href=\"command:reloadstreamlist\"")));
    EXPECT_TRUE(proxy.contains(QStringLiteral("Proxy settings applied")));
    const QString unusable = page("proxyerror.htm");
    EXPECT_TRUE(unusable.contains(QStringLiteral("href=\"command:setproxy\"")));
    EXPECT_TRUE(unusable.contains(QStringLiteral("href=\"command:reloadstreamlist\"")));
    EXPECT_TRUE(unusable.contains(QStringLiteral("The proxy settings cannot be used")));
}

TEST_F(Library, PagesAreSelfContainedAndNeverLookLikeAChannelList)
{
    ASSERT_TRUE(registered);
    static const QRegularExpression reference(QStringLiteral("(?:src|href)\\s*=\\s*\"([^\"]*)\""));
    static const QRegularExpression link(QStringLiteral("<a\\s"));
    static const QRegularExpression cssUrl(QStringLiteral("url\\("));
    for (const char* name : {"empty.htm", "ecommerce.htm", "error.htm", "proxy.htm", "proxyerror.htm"}) {
        const QString html = page(name);
        // More than three links would be counted as a channel list.
        EXPECT_LE(html.count(link), 3) << name;
        EXPECT_FALSE(html.contains(cssUrl)) << name;
        auto it = reference.globalMatch(html);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            if (target.startsWith(QStringLiteral("command:")))
                continue;
            EXPECT_FALSE(target.contains(QLatin1Char(':'))) << name << " refers to " << target.toStdString();
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/library/") + target))
                << name << " misses " << target.toStdString();
        }
    }
}

}  // namespace
