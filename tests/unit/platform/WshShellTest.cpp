// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/doubles/FakeRegistry.h"
#include "player/helpers/WshShell.h"

#include <gtest/gtest.h>

namespace {

const QString inet = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

struct NameCase {
    QString name;
    RegRoot root;
    QString key;
    QString value;
};

class WshNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WshNames, AddressTheRightPlace)
{
    const NameCase& c = GetParam();
    FakeRegistry reg;
    WshShell shell(reg);
    ASSERT_TRUE(shell.RegWrite(c.name, "v"));
    EXPECT_TRUE(reg.readValue(c.root, c.key, c.value) == RegValue::sz("v"));
    EXPECT_TRUE(shell.RegRead(c.name) == RegValue::sz("v"));
    EXPECT_EQ(reg.writes, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, WshNames, ::testing::Values(
    NameCase{"HKEY_CURRENT_USER\\" + inet + "\\ProxyServer", RegRoot::CurrentUser, inet, "ProxyServer"},
    NameCase{"HKCU\\" + inet + "\\ProxyServer", RegRoot::CurrentUser, inet, "ProxyServer"},
    NameCase{"hkcu\\Software\\X\\", RegRoot::CurrentUser, "Software\\X", ""},
    NameCase{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Outlook Express\\Hide Messenger", RegRoot::LocalMachine,
             "SOFTWARE\\Microsoft\\Outlook Express", "Hide Messenger"},
    NameCase{"HKLM\\Software\\Y", RegRoot::LocalMachine, "Software", "Y"},
    NameCase{"HKEY_CLASSES_ROOT\\.wxm\\", RegRoot::ClassesRoot, ".wxm", ""},
    NameCase{"HKCR\\.wxm\\Content Type", RegRoot::ClassesRoot, ".wxm", "Content Type"},
    NameCase{"HKCU\\TopValue", RegRoot::CurrentUser, "", "TopValue"}));

TEST(WshShell, BadNamesDoNothing)
{
    FakeRegistry reg;
    WshShell shell(reg);
    for (const QString& name : {QString(), QString("ProxyServer"), QString("HKEY_USERS\\x\\y"),
                                QString("\\Software\\x"), QString("HKCUX\\a\\b")}) {
        EXPECT_FALSE(shell.RegWrite(name, "v")) << name.toStdString();
        EXPECT_FALSE(shell.RegRead(name)) << name.toStdString();
        EXPECT_FALSE(shell.RegDelete(name)) << name.toStdString();
    }
    EXPECT_EQ(reg.writes, 0);
}

struct TypeCase {
    const char* name;
    QVariant value;
    QString type;
    std::optional<RegValue> stored;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class WshTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(WshTypes, StoreTheType)
{
    const TypeCase& c = GetParam();
    FakeRegistry reg;
    WshShell shell(reg);
    EXPECT_EQ(shell.RegWrite("HKCU\\Software\\T\\v", c.value, c.type), c.stored.has_value());
    const auto got = reg.readValue(RegRoot::CurrentUser, "Software\\T", "v");
    EXPECT_EQ(got.has_value(), c.stored.has_value());
    if (got && c.stored) {
        EXPECT_TRUE(*got == *c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WshTypes, ::testing::Values(
    TypeCase{"SzText", QString("proxy:8080"), "REG_SZ", RegValue::sz("proxy:8080")},
    TypeCase{"SzFromNumber", 2, "REG_SZ", RegValue::sz("2")},
    TypeCase{"SzEmpty", QString(), "REG_SZ", RegValue::sz("")},
    TypeCase{"ExpandSzAsText", QString("%TEMP%\\x"), "REG_EXPAND_SZ", RegValue::sz("%TEMP%\\x")},
    TypeCase{"DwordOne", 1, "REG_DWORD", RegValue::dw(1)},
    TypeCase{"DwordFromText", QString("2"), "REG_DWORD", RegValue::dw(2)},
    TypeCase{"DwordMinusOne", -1, "REG_DWORD", RegValue::dw(0xFFFFFFFFu)},
    TypeCase{"DwordHalfToEven", 2.5, "REG_DWORD", RegValue::dw(2)},
    TypeCase{"DwordNotANumber", QString("abc"), "REG_DWORD", std::nullopt},
    TypeCase{"DwordTooBig", qlonglong(1) << 40, "REG_DWORD", std::nullopt},
    TypeCase{"BinaryFromInteger", 0, "REG_BINARY", RegValue::bin(QByteArray(4, '\0'))},
    TypeCase{"BinaryIntegerLowByteFirst", 0x01020304, "REG_BINARY", RegValue::bin("\x04\x03\x02\x01")},
    TypeCase{"BinaryBytes", QByteArray("\xff\x00", 2), "REG_BINARY", RegValue::bin(QByteArray("\xff\x00", 2))},
    TypeCase{"TypeCaseIgnored", 5, "reg_dword", RegValue::dw(5)},
    TypeCase{"UnknownType", 5, "REG_QWORD", std::nullopt}));

TEST(WshShell, KeyNamesReadDefaultsAndDeleteKeys)
{
    FakeRegistry reg;
    WshShell shell(reg);
    ASSERT_TRUE(shell.RegWrite("HKCU\\Software\\A\\B\\", "", "REG_SZ"));
    EXPECT_TRUE(reg.keyExists(RegRoot::CurrentUser, "Software\\A\\B"));
    EXPECT_TRUE(reg.readValue(RegRoot::CurrentUser, "Software\\A\\B", "") == RegValue::sz(""));

    // A key that exists without a default value reads as empty text; a missing one does not read.
    ASSERT_TRUE(reg.writeValue(RegRoot::CurrentUser, "Software\\A\\C", "x", RegValue::dw(1)));
    EXPECT_TRUE(shell.RegRead("HKCU\\Software\\A\\C\\") == RegValue::sz(""));
    EXPECT_FALSE(shell.RegRead("HKCU\\Software\\A\\Missing\\"));
    EXPECT_FALSE(shell.RegRead("HKCU\\Software\\A\\C\\missing value"));

    EXPECT_TRUE(shell.RegDelete("HKCU\\Software\\A\\C\\x"));
    EXPECT_TRUE(reg.keyExists(RegRoot::CurrentUser, "Software\\A\\C"));
    EXPECT_FALSE(shell.RegDelete("HKCU\\Software\\A\\C\\x"));
    EXPECT_TRUE(shell.RegDelete("HKCU\\Software\\A\\"));
    EXPECT_FALSE(reg.keyExists(RegRoot::CurrentUser, "Software\\A\\B"));
    EXPECT_FALSE(shell.RegDelete("HKCU\\Software\\A\\"));
    EXPECT_FALSE(shell.RegDelete("HKCU\\"));   // never the whole root
}

TEST(WshShell, FailedStoreIsReported)
{
    FakeRegistry reg;
    reg.failWrites = true;
    WshShell shell(reg);
    EXPECT_FALSE(shell.RegWrite("HKCU\\Software\\x", "v"));
    EXPECT_FALSE(shell.RegWrite("HKCU\\Software\\x", 1, "REG_DWORD"));
}

} // namespace
