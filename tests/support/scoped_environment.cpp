/*
 * Holds one environment variable at a chosen value for an object's lifetime, and puts back its
 * earlier value, or its absence, when destroyed.
 */
#include "support/scoped_environment.h"

#include <cstdlib>

namespace vellomar::testing {
namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // getenv gives null for an unset variable, which leaves previous_ empty so the destructor
  // removes the variable.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  apply(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  apply(name_, previous_);
}

}  // namespace vellomar::testing
