// The application's conversion at the engine boundary agrees with the engine's code-page table
// (the collation's) on every byte, the five unassigned ones included.
#include <gtest/gtest.h>

#include <QString>

#include "app/platform/TextCodec.h"
#include "engine/tables/ETblCollation.h"

namespace {

TEST(TextCodec, EveryByteDecodesAsTheEngineTableSaysAndEncodesBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const QString text = quill::FromWindows1252(byte);
    ASSERT_EQ(text.size(), 1) << b;
    EXPECT_EQ(text[0].unicode(), collation::ToUnicode(static_cast<unsigned char>(b))) << b;
    EXPECT_EQ(quill::ToWindows1252String(text), byte) << b;
  }
}

TEST(TextCodec, ACharacterTheCodePageCannotHoldBecomesTheSubstituteByte) {
  EXPECT_EQ(quill::ToWindows1252String(QString(QChar(0x0100)) + QChar(0x0080)), "\x1A\x1A");
}

}  // namespace
