#include <gtest/gtest.h>

#include "common/Md5.h"

using namespace ventara;

TEST(Md5, Digests) {
  EXPECT_EQ(md5Hex(QByteArray()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
  EXPECT_EQ(md5Hex("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  // Signature texts are hashed as their WIN1252 bytes (Delphi AnsiString).
  EXPECT_EQ(md5HexText(u"ação"), QStringLiteral("AE4A7803202641A834921DAD2D15BB2C"));
  EXPECT_EQ(md5HexText(u"abc").size(), 32);
  EXPECT_NE(md5HexText(u"ação"), md5Hex(QStringLiteral("ação").toUtf8()));  // not the UTF-8 bytes
  EXPECT_TRUE(md5Matches(u"900150983CD24FB0D6963F7D28E17F72", u"abc"));
  EXPECT_TRUE(md5Matches(u" 900150983cd24fb0d6963f7d28e17f72 ", u"abc"));
  EXPECT_FALSE(md5Matches(u"900150983cd24fb0d6963f7d28e17f73", u"abc"));
  EXPECT_FALSE(md5Matches(u"", u"abc"));
  EXPECT_FALSE(md5Matches(u"MFE", u"abc"));  // TBVENDAS.MD5 holds "MFE" for CF-e sales
}
