#include "support/resident_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace vellomar::testing {
namespace {

// A "Name:   N kB" line of /proc/self/status, in bytes; 0 when missing.
uint64_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    uint64_t kib = 0;
    value >> kib;
    return kib * 1024;
  }
  return 0;
}

}  // namespace

bool reset_peak_resident_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";  // resets the peak resident size to the current one
  clear.flush();
  return static_cast<bool>(clear);
}

uint64_t resident_bytes() {
  return status_bytes("VmRSS");
}

uint64_t peak_resident_bytes() {
  return status_bytes("VmHWM");
}

}  // namespace vellomar::testing
