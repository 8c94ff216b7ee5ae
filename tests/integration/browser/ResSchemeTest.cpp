// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"
#include "platform/linux/browser/ResAddress.h"
#include <QFile>
#include <QTemporaryDir>

namespace {
class ResSchemeTest : public BrowserTest {};

struct AddressCase {
    const char* address;
    const char* libraryFile;   // nullptr: refused
    const char* page;
};

class ResAddressTest : public ::testing::TestWithParam<AddressCase> {};
}

TEST_P(ResAddressTest, ParsesOnlyAddressesInsideALibrary)
{
    const auto parsed = ResAddress::parse(QUrl(QString::fromUtf8(GetParam().address)));
    if (!GetParam().libraryFile) {
        EXPECT_FALSE(parsed.has_value()) << parsed->libraryFile.toStdString() << " " << parsed->page.toStdString();
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->libraryFile, QString::fromUtf8(GetParam().libraryFile));
    EXPECT_EQ(parsed->page, QString::fromUtf8(GetParam().page));
}

INSTANTIATE_TEST_SUITE_P(Addresses, ResAddressTest, ::testing::Values(
    AddressCase{"res:///opt/v/velmoria.rcc/empty.htm", "/opt/v/velmoria.rcc", "empty.htm"},
    AddressCase{"res:///opt/v/velmoria.rcc/img/dot.png", "/opt/v/velmoria.rcc", "img/dot.png"},
    AddressCase{"res:///opt/my%20v/velmoria.rcc/empty.htm", "/opt/my v/velmoria.rcc", "empty.htm"},
    AddressCase{"res:///opt/a%20%23b%2520c%3Fd/velmoria.rcc/empty.htm", "/opt/a #b%20c?d/velmoria.rcc", "empty.htm"},
    AddressCase{"res:///opt/v/velmoria-1.7.rcc/empty.htm", "/opt/v/velmoria-1.7.rcc", "empty.htm"},
    AddressCase{"res:///opt/v/.rcc/empty.htm", nullptr, nullptr},
    AddressCase{"RES:///opt/v/velmoria.rcc/error.htm#top", "/opt/v/velmoria.rcc", "error.htm"},
    AddressCase{"res:///opt/v/velmoria.rcc/../secret.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/%2e%2e/secret.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/%2E%2E/secret.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/img/../../x.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/./empty.htm", nullptr, nullptr},
    AddressCase{"res:///opt/../etc/velmoria.rcc/empty.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/..%2fsecret.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/..%5csecret.htm", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc//etc/passwd", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc/", nullptr, nullptr},
    AddressCase{"res:///opt/v/velmoria.rcc", nullptr, nullptr},
    // Any library parses; the handler serves only the program's own (ResRefusedTest).
    AddressCase{"res:///opt/v/other.rcc/empty.htm", "/opt/v/other.rcc", "empty.htm"},
    AddressCase{"res:///opt/v/VELMORIA.RCC/empty.htm", nullptr, nullptr},
    AddressCase{"res://host/opt/v/velmoria.rcc/empty.htm", nullptr, nullptr},
    AddressCase{"res:velmoria.rcc/empty.htm", nullptr, nullptr},
    AddressCase{"http:///opt/v/velmoria.rcc/empty.htm", nullptr, nullptr}));

TEST_F(ResSchemeTest, LibraryPageLoadsWithItsPicturesAndStyle)
{
    const QString address = QStringLiteral("res://") + libraryFolder() + QStringLiteral("velmoria.rcc/empty.htm");
    ASSERT_TRUE(load(address, 14));
    EXPECT_EQ(browser->LocationURL(), address);
    EXPECT_EQ(sink.navigation(), (QStringList{QStringLiteral("Before ") + address, QStringLiteral("Complete2 ") + address,
                                              QStringLiteral("Document ") + address}));
    EXPECT_EQ(evaluate(QStringLiteral("document.contentType")).toString(), QStringLiteral("text/html"));
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(QStringLiteral("document.getElementById('dot').naturalWidth")).toInt() == 4;
    }, 5000));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
              QStringLiteral("rgb(18, 52, 86)"));
    EXPECT_EQ(linksLength(), 1);
}

TEST_F(ResSchemeTest, LibraryPictureIsServedAsAPicture)
{
    ASSERT_TRUE(load(QStringLiteral("res://") + libraryFolder() + QStringLiteral("velmoria.rcc/img/dot.png")));
    EXPECT_EQ(evaluate(QStringLiteral("document.contentType")).toString(), QStringLiteral("image/png"));
}

TEST_F(ResSchemeTest, LinksOfALibraryPageAreInterceptedToo)
{
    ASSERT_TRUE(load(QStringLiteral("res://") + libraryFolder() + QStringLiteral("velmoria.rcc/empty.htm")));
    evaluate(QStringLiteral("document.links[0].id='link'"));
    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("link")), [&] { return sink.count(QStringLiteral("Before stream:")) > 0; }));
    EXPECT_TRUE(sink.events.contains(QStringLiteral("Before stream:Library%20Radio")));
    EXPECT_EQ(activeElementText(), QStringLiteral("Library - Radio"));
}

namespace {
struct RefusedCase {
    const char* name;
    const char* tail;   // after the application folder; "<link>" stands for a folder made here
};

class ResRefusedTest : public BrowserTest, public ::testing::WithParamInterface<RefusedCase> {};
}

TEST_P(ResRefusedTest, AddressOutsideTheLibraryFailsTheLoad)
{
    // A velmoria.rcc that is only a link to another resource file, and a true copy of
    // the library in another folder: neither is the program's own library.
    QTemporaryDir linked, copied;
    ASSERT_TRUE(linked.isValid() && copied.isValid());
    ASSERT_TRUE(QFile::link(libraryFolder() + QStringLiteral("other.rcc"), linked.filePath(QStringLiteral("velmoria.rcc"))));
    ASSERT_TRUE(QFile::copy(libraryFolder() + QStringLiteral("velmoria.rcc"), copied.filePath(QStringLiteral("velmoria.rcc"))));

    QString tail = QString::fromLatin1(GetParam().tail);
    QString address = QStringLiteral("res://") + libraryFolder() + tail;
    if (tail.startsWith(QLatin1String("<link>"))) address = QStringLiteral("res://") + linked.path() + tail.mid(6);
    if (tail.startsWith(QLatin1String("<copy>"))) address = QStringLiteral("res://") + copied.path() + tail.mid(6);
    browser->Navigate(address, 14);
    ASSERT_TRUE(waitUntil([&] { return sink.count(QStringLiteral("Error ")) == 1; }, 5000)) << address.toStdString();
    settle();
    EXPECT_EQ(sink.count(QStringLiteral("Error ")), 1);
    EXPECT_EQ(sink.count(QStringLiteral("Document ")), 0);
    EXPECT_FALSE(evaluate(QStringLiteral("document.body ? document.body.innerText : ''")).toString()
                     .contains(QStringLiteral("not the resource library")));
}

INSTANTIATE_TEST_SUITE_P(Addresses, ResRefusedTest, ::testing::Values(
    RefusedCase{"DotDot", "velmoria.rcc/../outside.htm"},
    RefusedCase{"EncodedDotDot", "velmoria.rcc/%2e%2e/outside.htm"},
    RefusedCase{"AnotherResourceFile", "other.rcc/other.htm"},
    RefusedCase{"FileBesideTheLibrary", "outside.htm"},
    RefusedCase{"MissingPage", "velmoria.rcc/missing.htm"},
    RefusedCase{"FolderInsideTheLibrary", "velmoria.rcc/img"},
    RefusedCase{"MissingFolder", "nowhere/velmoria.rcc/empty.htm"},
    RefusedCase{"LinkToAnotherFile", "<link>/velmoria.rcc/other.htm"},
    RefusedCase{"CopyOfTheLibraryElsewhere", "<copy>/velmoria.rcc/empty.htm"}),
    [](const auto& info) { return std::string(info.param.name); });
