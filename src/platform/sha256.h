#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vellomar::platform {

// An incremental SHA-256 digest: feed the bytes piece by piece as they arrive, then take the
// digest once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::string_view bytes);

  // The digest of everything fed so far as 64 lower-case hexadecimal digits. Call once.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vellomar::platform
