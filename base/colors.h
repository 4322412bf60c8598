// PC text colours; 8 added to a dark colour makes it bright, 16 added to a
// foreground makes it blink.
#pragma once

#include <cstdint>

enum PcColor : std::uint8_t {
    kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
    kDarkGray, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};

constexpr std::uint8_t kBrightColor = 8;
constexpr std::uint8_t kBlinkColor = 16;
