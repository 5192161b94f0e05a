#pragma once

#include "platform/shim/raster/FrameBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace tesvara::test {

// Compares a frame, as the window shows it (colour only, alpha ignored),
// exactly with the golden PNG tests/fixtures/<name>. With the environment
// variable TESVARA_UPDATE_GOLDENS set, writes the golden instead. On a
// mismatch the frame is written to the working directory as
// <name with '/' turned into '_'>.actual.png for a person to compare.
::testing::AssertionResult matchesGolden(const shim::FrameBuffer& frame, const std::string& name);

// The same within a tolerance, for pictures that another version of a
// library may shade a little differently (anti-aliased text): a pixel
// differs when one of its colour channels is more than `channelTolerance`
// away from the golden's; at most `maxDifferentPixels` pixels may differ.
// The sizes must be equal.
::testing::AssertionResult matchesGoldenWithin(const shim::FrameBuffer& frame, const std::string& name,
                                               int channelTolerance, int maxDifferentPixels);

} // namespace tesvara::test
