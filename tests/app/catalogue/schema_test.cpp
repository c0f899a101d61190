// Windows colour values of the display options.
#include <gtest/gtest.h>

#include <QPalette>

#include "app/catalogue/Schema.h"

namespace {

using quill::schema::ColorFromWindowsValue;

// The three roles get clearly different colours, so a system value resolved to the wrong role
// cannot pass by chance.
QPalette TestPalette() {
  QPalette p;
  p.setColor(QPalette::Active, QPalette::Text, QColor(1, 2, 3));
  p.setColor(QPalette::Active, QPalette::Base, QColor(250, 251, 252));
  p.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
  return p;
}

TEST(WindowsColour, PlainValuesAreBlueGreenRedAndSystemValuesComeFromThePalette) {
  const QPalette palette = TestPalette();
  struct Case {
    std::int64_t value;
    QColor expected;
  };
  // The lowest byte is red and the third is blue: 0x00123456 gives red 0x56, green 0x34, blue
  // 0x12. The negative case is 0x80000008 held as a signed 32-bit number, -2147483648 + 8.
  const Case cases[] = {
      {0x000000FF, QColor(255, 0, 0)},            // clRed
      {0x0000FF00, QColor(0, 255, 0)},
      {0x00FF0000, QColor(0, 0, 255)},            // clBlue
      {0x00123456, QColor(0x56, 0x34, 0x12)},
      {0x00000000, QColor(0, 0, 0)},
      {0x00FFFFFF, QColor(255, 255, 255)},
      {0x80000008, QColor(1, 2, 3)},              // window text
      {-2147483640, QColor(1, 2, 3)},             // the same, read from a signed field
      {0x80000005, QColor(250, 251, 252)},        // window background
      {0x8000000D, QColor(10, 20, 30)},           // highlight
  };
  for (const Case& c : cases) {
    const QColor got = ColorFromWindowsValue(c.value, palette);
    // Checked apart from the colour because an invalid QColor also has black as its rgb(), which
    // would satisfy the 0x00000000 case.
    EXPECT_TRUE(got.isValid()) << std::hex << c.value;
    EXPECT_EQ(got.rgb(), c.expected.rgb()) << std::hex << c.value;
  }
}

TEST(WindowsColour, ValuesThatNameNoColourAreInvalid) {
  const QPalette palette = TestPalette();
  // 0x81000008 ends in the same byte as the valid window text value, so a lookup by the low byte
  // alone fails here.
  for (std::int64_t value : {std::int64_t{0x1FFFFFFF}, std::int64_t{0x20000000}, std::int64_t{0x80000019},
                             std::int64_t{0x800000FF}, std::int64_t{0x81000008}}) {
    EXPECT_FALSE(ColorFromWindowsValue(value, palette).isValid()) << std::hex << value;
  }
}

}  // namespace
