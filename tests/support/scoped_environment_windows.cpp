/*
 * The Windows form of ScopedEnvironment: the constructor reads the variable's old value in UTF-16,
 * keeps it as UTF-8 and then sets or deletes the variable through apply; the destructor applies
 * the kept state.
 */
#include "support/scoped_environment.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace vellomar::testing {
namespace {

using platform::wide_from_utf8;

// The system's environment, which the launcher reads and hands to the programs it starts.
void apply(const std::string& name, const std::optional<std::string>& value) {
  ::SetEnvironmentVariableW(wide_from_utf8(name).c_str(),
                            value ? wide_from_utf8(*value).c_str() : nullptr);
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  std::wstring wide_name = wide_from_utf8(name_);
  DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  // A zero length means the variable is absent, so previous_ stays empty and the destructor
  // deletes it.
  if (length > 0) {
    std::wstring old(length, L'\0');
    // The second call returns the characters written without the ending null, so the resize trims
    // it.
    old.resize(::GetEnvironmentVariableW(wide_name.c_str(), old.data(), length));
    previous_ = platform::utf8_from_wide(old);
  }
  apply(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  apply(name_, previous_);
}

}  // namespace vellomar::testing
