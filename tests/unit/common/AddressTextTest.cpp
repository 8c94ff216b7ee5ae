// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AddressText.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* text;
    const char* encoded;   // as the browser reports it
    const char* path;      // decoded path the library handler sees
};

class AddressTextCases : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTextCases, ResourceAddressesKeepTheirPathWhole)
{
    const QUrl url = AddressText::toUrl(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(GetParam().encoded));
    EXPECT_EQ(url.path(QUrl::FullyDecoded), QString::fromUtf8(GetParam().path));
    EXPECT_TRUE(url.fragment().isEmpty());
    EXPECT_TRUE(url.query().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, AddressTextCases, ::testing::Values(
    AddressCase{"res:///opt/v/velmoria.rcc/empty.htm", "res:///opt/v/velmoria.rcc/empty.htm", "/opt/v/velmoria.rcc/empty.htm"},
    AddressCase{"res:///opt/a #b%20c?d/velmoria.rcc/error.htm", "res:///opt/a%20%23b%2520c%3Fd/velmoria.rcc/error.htm",
                "/opt/a #b%20c?d/velmoria.rcc/error.htm"},
    AddressCase{"RES:///x/%2e%2e/velmoria.rcc/e.htm", "res:///x/%252e%252e/velmoria.rcc/e.htm", "/x/%2e%2e/velmoria.rcc/e.htm"},
    AddressCase{"res:///opt/\xc3\xa9t\xc3\xa9/velmoria.rcc/e.htm", "res:///opt/%C3%A9t%C3%A9/velmoria.rcc/e.htm",
                "/opt/\xc3\xa9t\xc3\xa9/velmoria.rcc/e.htm"}));

TEST(AddressText, OtherAddressesAreParsedAsUrls)
{
    const QUrl url = AddressText::toUrl(QStringLiteral("http://127.0.0.1:18311/streams/list.htm?x=1#top"));
    EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(url.query(), QStringLiteral("x=1"));
    EXPECT_EQ(url.fragment(), QStringLiteral("top"));
    EXPECT_EQ(AddressText::encoded(QStringLiteral("stream:m1.mp3")), QStringLiteral("stream:m1.mp3"));
}

}
