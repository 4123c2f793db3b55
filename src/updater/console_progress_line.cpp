#include "updater/console_progress_line.h"

#include <cstdio>

namespace vellomar {

std::string console_progress_line(std::string_view text, float fraction) {
  float percent = fraction * 100.0f;
  char number[64];
  // %.0f rounds the exact value with halves to even: 22.5 gives 22, 23.5 gives 24.
  int length = std::snprintf(number, sizeof number, "%3.0f", static_cast<double>(percent));
  std::string line = "[vellomar] ";
  line.append(number, static_cast<size_t>(length));
  line += "% ";
  line += text;
  return line;
}

}  // namespace vellomar
