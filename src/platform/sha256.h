#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// An incremental SHA-256 digest: feed the bytes piece by piece as they arrive, then take the
// digest once. Every step can fail (the digest library cannot allocate its state, or it
// refuses a step); the texts begin "SHA-256 failed: ".
class Sha256 {
 public:
  static Result<Sha256> create();

  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  Result<void> update(std::string_view bytes);

  // The digest of everything fed so far as 64 lower-case hexadecimal digits. After it, the
  // digest takes no more bytes and cannot be taken again.
  Result<std::string> finish_hex();

 private:
  struct State;
  explicit Sha256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vellomar::platform
