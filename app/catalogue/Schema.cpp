#include "app/catalogue/Schema.h"

namespace quill::schema {
namespace {

struct SystemColor {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The Windows system colour indices 0 to 30, by the palette role that plays the same part.
constexpr SystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button},           //  0 scroll bar
    {QPalette::Active, QPalette::Dark},             //  1 desktop
    {QPalette::Active, QPalette::Highlight},        //  2 active caption
    {QPalette::Inactive, QPalette::Mid},            //  3 inactive caption
    {QPalette::Active, QPalette::Window},           //  4 menu
    {QPalette::Active, QPalette::Base},             //  5 window
    {QPalette::Active, QPalette::Dark},             //  6 window frame
    {QPalette::Active, QPalette::WindowText},       //  7 menu text
    {QPalette::Active, QPalette::Text},             //  8 window text
    {QPalette::Active, QPalette::HighlightedText},  //  9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Inactive, QPalette::Window},         // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Inactive, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 info background
    {QPalette::Active, QPalette::NoRole},           // 25 unused
    {QPalette::Active, QPalette::Link},             // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},        // 27 gradient of the active caption
    {QPalette::Inactive, QPalette::Mid},            // 28 gradient of the inactive caption
    {QPalette::Active, QPalette::Highlight},        // 29 highlighted menu item
    {QPalette::Active, QPalette::Window},           // 30 menu bar
};

}  // namespace

QColor ColorFromWindowsValue(std::int64_t value, const QPalette& palette) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint32_t top = v >> 24;
  if (top == 0x00 || top == 0x02) {  // plain, or palette-relative RGB
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
  }
  if ((v & 0xFF000000u) == kSystemColorFlag) {
    const std::uint32_t index = v & 0x00FFFFFFu;
    if (index < std::size(kSystemColors) && kSystemColors[index].role != QPalette::NoRole) {
      return palette.color(kSystemColors[index].group, kSystemColors[index].role);
    }
  }
  return QColor();
}

}  // namespace quill::schema
