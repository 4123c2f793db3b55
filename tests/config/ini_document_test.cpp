#include "config/ini_document.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::TempDir;
using testing::write_text;

IniDocument loaded_from(const std::string& contents) {
  TempDir dir;
  write_text(dir / "file.ini", contents);
  return IniDocument::load(dir / "file.ini");
}

// What a file becomes after one load and render: the shape every rule of the format shows in.
TEST(IniDocument, LoadAndRenderKeepSectionsAndKeysInFirstOrderAndCase) {
  struct Case {
    const char* name;
    std::string file;
    std::string rendered;
  };
  const Case cases[] = {
      {"headers in two cases are one section, named as first seen",
       "[display]\nWidth=1\n[Other]\nx=1\n[Display]\nHeight=2\n",
       "[display]\r\nWidth=1\r\nHeight=2\r\n[Other]\r\nx=1\r\n"},
      {"a repeated key keeps its first case and place and its last value",
       "[S]\nWidth=1\nother=2\nWIDTH=3\n", "[S]\r\nWidth=3\r\nother=2\r\n"},
      {"keys before any header render first, without a header", "A=1\n[Display]\nWidth=1\n",
       "A=1\r\n[Display]\r\nWidth=1\r\n"},
      {"an empty header joins the keys that stood before the first header",
       "A=1\n[S]\nb=2\n[]\nC=3\n[  ]\nD=4\n", "A=1\r\nC=3\r\nD=4\r\n[S]\r\nb=2\r\n"},
      {"a header followed by a comment is no header", "[S]\na=1\n[T] ; note\nb=2\n",
       "[S]\r\na=1\r\nb=2\r\n"},
      {"comments and blank lines go", "; top\n\n# hash\n[S]\n   ; indented\n\t\na=1\n\n",
       "[S]\r\na=1\r\n"},
      {"spaces around names and values go, a semicolon in a value stays",
       "[ Spaced ]\n  Width = 1280  \nk = a ; b = c\n",
       "[Spaced]\r\nWidth=1280\r\nk=a ; b = c\r\n"},
      {"every Unicode white space is trimmed",
       "\u3000[\u00A0S\u2003]\u0085\n\u2028k\u202F=\u205Fv\u1680\n", "[S]\r\nk=v\r\n"},
      {"empty key and empty value are kept", "[S]\n=v\nk=\n", "[S]\r\n=v\r\nk=\r\n"},
      {"a line without an equals sign is dropped", "[S]\njust words\nk=v\n", "[S]\r\nk=v\r\n"},
      {"doubled brackets keep the inner pair", "[[S]]\nk=v\n", "[[S]]\r\nk=v\r\n"},
      {"a lone bracket is not a header", "[\n]\nk=v\n", "k=v\r\n"},
      {"CRLF lines, and no LF after the last line", "[S]\r\na=1\r\nb=2", "[S]\r\na=1\r\nb=2\r\n"},
      {"a CR not before LF is an ordinary character", "[S]\ra=1\nk=1\rj=2\n",
       "[S]\ra=1\r\nk=1\rj=2\r\n"},
      {"a header without keys renders alone", "[Empty]\n[S]\nk=v\n", "[Empty]\r\n[S]\r\nk=v\r\n"},
      {"a leading byte-order mark is no part of the first line and is written back first",
       "\uFEFF[S]\nk=v\n", "\uFEFF[S]\r\nk=v\r\n"},
      {"a byte-order mark after the start is an ordinary character", "[S]\n\uFEFFk=v\n",
       "[S]\r\n\uFEFFk=v\r\n"},
      // Written after [A], the unnamed keys would belong to [A] on the next load.
      {"an unnamed section after other sections renders first", "[A]\nx=1\n[]\ny=2\n",
       "y=2\r\n[A]\r\nx=1\r\n"},
  };
  for (const Case& c : cases) {
    std::string rendered = loaded_from(c.file).to_text();
    EXPECT_EQ(rendered, c.rendered) << c.name;
    EXPECT_EQ(IniDocument::parse(rendered).to_text(), rendered) << c.name << " (second pass)";
  }
}

TEST(IniDocument, LookupsIgnoreAsciiCaseOnly) {
  IniDocument ini = loaded_from(
      "[display]\nWidth=1280\n[Display]\nHeight=720\n[Café]\nÉté=yes\n"
      "[S]\n=empty key\nspaced = a = b \n");
  EXPECT_EQ(ini.get("DISPLAY", "width"), "1280");
  EXPECT_EQ(ini.get("Display", "HEIGHT"), "720");
  EXPECT_EQ(ini.get("CAFé", "Été"), "yes");         // ASCII letters fold,
  EXPECT_EQ(ini.get("CAFÉ", "Été"), std::nullopt);  // but É and é stay different
  EXPECT_EQ(ini.get("Café", "été"), std::nullopt);
  EXPECT_EQ(ini.get("S", ""), "empty key");
  EXPECT_EQ(ini.get("S", "spaced"), "a = b");
  EXPECT_EQ(ini.get("Missing", "Width"), std::nullopt);
  EXPECT_EQ(ini.get("Display", "Missing"), std::nullopt);
  EXPECT_EQ(ini.get("Displa", "Width"), std::nullopt);
}

TEST(IniDocument, FindsAKeyInALaterSectionOfTheSameName) {
  // Only documents assembled by hand can hold two sections of one name; look-ups still find
  // the first section that has the key.
  IniDocument ini;
  ini.sections = {IniSection{"S", {IniEntry{"a", "1"}}}, IniSection{"s", {IniEntry{"b", "2"}}}};
  EXPECT_EQ(ini.get("S", "b"), "2");
  EXPECT_EQ(ini.get("s", "a"), "1");
}

TEST(IniDocument, ReadsWholeSigned32BitNumbersOnly) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  const Case cases[] = {
      {"+8", 8},
      {"-0", 0},
      {"007", 7},
      {"-12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"8.0", -99},
      {"1e3", -99},
      {"+", -99},
      {"-", -99},
      {"2147483648", -99},
      {"-2147483649", -99},
      {"0x10", -99},
      {"", -99},
      {" 8", -99},
      {"8 ", -99},
      {"99999999999999999999", -99},
  };
  for (const Case& c : cases) {
    IniDocument ini;
    ini.set("S", "k", c.value);  // set stores the value as given, spaces included
    EXPECT_EQ(ini.get_i32("s", "K", -99), c.expected) << '"' << c.value << '"';
  }
  EXPECT_EQ(IniDocument{}.get_i32("S", "k", 42), 42);
  EXPECT_EQ(loaded_from("[S]\nk=\n").get_i32("S", "k", 42), 42);
}

TEST(IniDocument, SetReplacesInPlaceOrAppendsAtTheEnd) {
  IniDocument ini = loaded_from("[Display]\nwidth=1\nHeight=2\n[Other]\nx=1\n");
  ini.set("DISPLAY", "WIDTH", "1280");  // stored key and place kept
  ini.set("display", "VSync", "1");     // new key after the existing ones
  ini.set("Profile", "SaveSlot", "3");  // new section after all sections
  ini.set("PROFILE", "LicenseName", "");
  EXPECT_EQ(ini.to_text(),
            "[Display]\r\nwidth=1280\r\nHeight=2\r\nVSync=1\r\n[Other]\r\nx=1\r\n"
            "[Profile]\r\nSaveSlot=3\r\nLicenseName=\r\n");
}

TEST(IniDocument, UnreadableSourcesGiveAnEmptyDocument) {
  TempDir dir;
  write_text(dir / "comments.ini", "; only\n# comments\n\n");
  std::filesystem::create_directory(dir / "folder.ini");
  for (const char* name : {"comments.ini", "folder.ini", "missing.ini"}) {
    IniDocument ini = IniDocument::load(dir / name);
    EXPECT_TRUE(ini.sections.empty()) << name;
    EXPECT_EQ(ini.to_text(), "") << name;
  }
}

TEST(IniDocument, KeepsLinesThatAreNotUtf8AndReadsNoValueFromThem) {
  IniDocument ini = loaded_from(
      "; r\xE9glages\n[Display]\nWidth=1280\nName=Zo\xEB\nSize=12\xA0\n[Caf\xE9]\nk=1\n");
  EXPECT_EQ(ini.get("Display", "Width"), "1280");
  // The value cannot be read, but the line is kept byte for byte.
  EXPECT_EQ(ini.get("Display", "Name"), std::nullopt);
  EXPECT_EQ(ini.get_i32("Display", "Size", 7), 7);
  EXPECT_EQ(ini.get("Caf\xE9", "k"), "1");
  EXPECT_EQ(ini.to_text(),
            "[Display]\r\nWidth=1280\r\nName=Zo\xEB\r\nSize=12\xA0\r\n[Caf\xE9]\r\nk=1\r\n");
}

TEST(IniDocument, ReadsTheHeaderAfterAByteOrderMark) {
  IniDocument ini = loaded_from("\xEF\xBB\xBF[Display]\r\nWidth=1280\r\n");
  EXPECT_TRUE(ini.byte_order_mark);
  EXPECT_EQ(ini.get("Display", "Width"), "1280");
  ini = loaded_from("\xEF\xBB\xBFWidth=1280\r\n");
  EXPECT_EQ(ini.get("", "Width"), "1280");
  EXPECT_FALSE(loaded_from("[Display]\r\n").byte_order_mark);
}

// Every line looks for an earlier key of its name; a file of many keys must not make that
// cost grow with the square of its size. The names are long and of one length, as a game's
// generated keys are, so that no look-up is settled by the length alone.
TEST(IniDocument, LoadsManyKeysInOneSectionWithTheirValuesAndOrder) {
  const int keys = 200000;
  auto key = [](int i) {
    std::string number = std::to_string(i);
    return "GraphicsOverride" + std::string(6 - number.size(), '0') + number;
  };
  std::string text = "[Big]\n";
  for (int i = 0; i < keys; ++i)
    text += key(i) + "=" + std::to_string(i * 7) + "\n";
  // Sections appended in between, then the first section again under another letter case:
  // its repeated keys replace the earlier values in their first places.
  for (int i = 0; i < 1000; ++i)
    text += "[S" + std::to_string(i) + "]\nx=" + std::to_string(i) + "\n";
  text +=
      "[BIG]\nGRAPHICSOVERRIDE000000=first again\ngraphicsoverride199999=last again\n"
      "New=added\n";

  IniDocument ini = loaded_from(text);
  ASSERT_EQ(ini.sections.size(), 1001u);
  const IniSection& big = ini.sections[0];
  ASSERT_EQ(big.entries.size(), size_t{keys} + 1);
  for (int i = 1; i < keys - 1; ++i) {
    ASSERT_EQ(big.entries[i].key, key(i));
    ASSERT_EQ(big.entries[i].value, std::to_string(i * 7));
  }
  EXPECT_EQ(big.entries.front(), (IniEntry{key(0), "first again"}));
  EXPECT_EQ(big.entries[keys - 1], (IniEntry{key(keys - 1), "last again"}));
  EXPECT_EQ(big.entries.back(), (IniEntry{"New", "added"}));
  EXPECT_EQ(ini.get("big", "graphicsOVERRIDE123456"), std::to_string(123456 * 7));
  EXPECT_EQ(ini.get("s999", "X"), "999");
}

}  // namespace
}  // namespace vellomar
