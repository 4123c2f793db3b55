#pragma once

#include <string_view>

namespace vellomar {

// Where an installation reports its progress: a text and a fraction from 0 to 1 (passed on
// unclamped). The window's sink sends messages to the window, the console's prints lines;
// the install routines are written once against this. A report never fails towards its
// caller: each sink swallows its own failures. The text is borrowed for the call only.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void report(std::string_view text, float fraction) = 0;
};

}  // namespace vellomar
