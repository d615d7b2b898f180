// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LargeStores.h"
#include "settings/RegFormat.h"

#include <gtest/gtest.h>

namespace {

// Builds what the writer emits: the FF FE byte-order mark, then each UTF-16 unit with its low byte
// first.
std::string Utf16(const std::string &utf8)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t u : Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// Lookup ignores case, and a key keeps the spelling it was first created with. Children come in
// the order of names compared in upper case: "_under" (underscore 0x5F) sorts after "Zeta", but it
// would come before "a" (0x61) if the names were folded to lower case.
TEST(RegistryTree, KeysIgnoreCaseKeepTheirCaseAndNest)
{
    tRegistryTree tree;
    tRegKey *abc = tree.Create("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\Abc");
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(tree.Create("hkey_current_user\\SOFTWARE\\orwen\\tavelin\\ABC"), abc);
    EXPECT_EQ(abc->name(), "Abc");
    tree.Create("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\a\\b");
    for (const char *name : {"demo", "(from last session)", "Zeta", "beta", "_under"})
        tree.Create(std::string("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\") + name);
    std::vector<std::string> names;
    for (const auto &[folded, key] : tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin")->children())
        names.push_back(key->name());
    EXPECT_EQ(names, (std::vector<std::string>{"(from last session)", "a", "Abc", "beta", "demo", "Zeta", "_under"}));
    EXPECT_NE(tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\A\\B"), nullptr);

    abc->SetValue({"Value", kRegDword, {1, 0, 0, 0}});
    // Value names ignore case too, so the second write replaces the first value's data instead of
    // adding a value.
    abc->SetValue({"VALUE", kRegDword, {2, 0, 0, 0}});
    ASSERT_EQ(abc->values().size(), 1u);
    EXPECT_EQ(abc->values()[0].data[0], 2);

    // Deleting a key removes its whole subtree, whatever the case spelling; a second delete finds
    // nothing and returns false.
    EXPECT_TRUE(tree.Delete("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\A"));
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\a\\b"), nullptr);
    EXPECT_FALSE(tree.Delete("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\a"));
    EXPECT_EQ(tree.Create("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\"), nullptr) << "an empty name is no key";
    // A name part of 256 characters is refused.
    EXPECT_EQ(tree.Create("HKEY_CURRENT_USER\\" + std::string(256, 'x')), nullptr);
}

TEST(RegFormat, WritesWhatTheRegistryEditorWrites)
{
    tRegistryTree tree;
    tRegKey *demo = tree.Create("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\demo");
    demo->SetValue({"CensorAfter", kRegDword, {0x0a, 0, 0, 0}});
    demo->SetValue({"HazardInitialLead", kRegDword, {0x18, 0xfc, 0xff, 0xff}});
    demo->SetValue({"RelativeRisk", kRegBinary, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xe6, 0x3f}});
    demo->SetValue({"Maximum,TrialLength", kRegDword, {0x6d, 0x01, 0, 0}});
    // The writer's form is UTF-16 with a byte-order mark, the version-5 header and CRLF line ends.
    // Values keep their insertion order, not name order. A dword is eight lowercase hex digits
    // with its four bytes reversed, so 18 fc ff ff becomes fffffc18. Binary data is
    // comma-separated hex, and a blank line follows each key.
    EXPECT_EQ(WriteRegFile(tree), Utf16("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\demo]\r\n"
                                        "\"CensorAfter\"=dword:0000000a\r\n"
                                        "\"HazardInitialLead\"=dword:fffffc18\r\n"
                                        "\"RelativeRisk\"=hex:66,66,66,66,66,66,e6,3f\r\n"
                                        "\"Maximum,TrialLength\"=dword:0000016d\r\n"
                                        "\r\n"));
}

TEST(RegFormat, ReadsOtherToolsFiles)
{
    // A REGEDIT4 file with bare LF line ends, a ';' comment, hex continued over two lines, and
    // escaped quotes and backslashes. It also holds the default value @, a short dword, a typed
    // hex value, and deletions of one value and one whole key. Reopening a key later adds to the
    // one already read.
    const std::string regedit4 = "REGEDIT4\n\n"
                                 "; written by hand\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\\xe9t\xe9]\n"
                                 "\"RelativeRisk\"=hex:66,66,66,66,\\\n"
                                 "  66,66,e6,3f\n"
                                 "\"Note\"=\"say \\\"hi\\\" \\\\ bye\"\n"
                                 "@=dword:7\n"
                                 "\"Typed\"=hex(b):01,02\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\gone]\n"
                                 "\"x\"=dword:1\n"
                                 "[-HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\gone]\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\\xe9t\xe9]\n"
                                 "\"Typed\"=-\n";
    const tRegistryTree tree = ParseRegFile(regedit4);
    const tRegKey *key = tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\\xc3\xa9t\xc3\xa9");
    ASSERT_NE(key, nullptr) << "8-bit names are read as Latin-1";
    ASSERT_NE(key->Value("RelativeRisk"), nullptr);
    EXPECT_EQ(key->Value("RelativeRisk")->data, (std::vector<uint8_t>{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xe6, 0x3f}));
    // The default value has the empty name, and dword:7 is widened to four little-endian bytes.
    EXPECT_EQ(key->Value("")->data, (std::vector<uint8_t>{7, 0, 0, 0}));
    // The later "Typed"=- line removed this value.
    EXPECT_EQ(key->Value("Typed"), nullptr);
    ASSERT_NE(key->Value("note"), nullptr);
    EXPECT_EQ(key->Value("Note")->type, kRegSz);
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\gone"), nullptr);

    // UTF-8 with a byte-order mark, version 5 header.
    const tRegistryTree utf8 = ParseRegFile("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:00000001\r\n");
    EXPECT_NE(utf8.Find("HKEY_CURRENT_USER\\a"), nullptr);
}

TEST(RegFormat, RoundTripChangesNothing)
{
    // Written back byte for byte: an empty key, a bracket name holding spaces, & and unescaped
    // quotes, a backslash doubled in a value name, hex wrapped with a trailing backslash and a
    // two-space indent, a hex(7) value and an empty binary default.
    const std::string source = Utf16("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\empty]\r\n\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\Mixed Case & \"quotes\"]\r\n"
                                     "\"a\\\\b\"=dword:00000001\r\n"
                                     "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
                                     "  16,17,18,19,1a,1b,1c,1d,1e,1f\r\n"
                                     "\"Text\"=\"\xe2\x82\xac and \\\"more\\\"\"\r\n"
                                     "\"Odd\"=hex(7):41,00,00,00,00,00\r\n"
                                     "@=hex:\r\n"
                                     "\r\n");
    const tRegistryTree tree = ParseRegFile(source);
    const std::string written = WriteRegFile(tree);
    EXPECT_EQ(written, source);
    // Parsing the written text gives a tree equal to the first.
    EXPECT_TRUE(ParseRegFile(written) == tree);
}

// Values and keys deleted again leave what was not deleted, in the order
// written; a value written again after its deletion comes last.
TEST(RegFormat, DeletionsLeaveTheRestInOrder)
{
    // First 1000 values are written and deleted, and 1000 keys created and deleted. Then v7 is
    // written and deleted again and last is added. Finally v3, deleted earlier, is written anew
    // and so comes after last.
    std::string text = largestores::ManyDeletions(1000);
    text += "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\big]\r\n\"v7\"=dword:00000002\r\n\"v7\"=-\r\n"
            "\"last\"=dword:00000003\r\n\"v3\"=dword:00000004\r\n";
    const tRegistryTree tree = ParseRegFile(text);
    const tRegKey *big = tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\big");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->values().size(), 2u);
    EXPECT_EQ(big->values()[0].name, "last");
    EXPECT_EQ(big->values()[1].name, "v3");
    EXPECT_EQ(big->Value("V3")->data, (std::vector<uint8_t>{4, 0, 0, 0}));
    EXPECT_EQ(big->Value("v7"), nullptr);
    // Only big remains under Tavelin, since every k key was deleted.
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin")->children().size(), 1u);
}

TEST(RegFormat, MalformedFilesAreRefused)
{
    // Refused in turn: empty input, no header, an unclosed key bracket, a dword of nine hex
    // digits, a non-hex pair, hex ending in a comma with no continuation, an unquoted value name
    // and an unterminated string.
    for (const char *bad : {"", "hello\r\n", "REGEDIT4\r\n[HKEY_CURRENT_USER\\a\r\n",
                            "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:123456789\r\n",
                            "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:1,2,zz\r\n",
                            "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=hex:01,\r\n",
                            "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\nv=dword:1\r\n",
                            "REGEDIT4\r\n[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"unterminated\r\n"})
        EXPECT_THROW(ParseRegFile(std::string_view(bad)), tRegParseError) << bad;
    // A UTF-16 byte-order mark followed by an odd number of bytes.
    EXPECT_THROW(ParseRegFile(std::string_view("\xFF\xFE\x41", 3)), tRegParseError) << "odd UTF-16";
}

} // namespace
