/*
 * Computes SHA-256 through Windows CNG behind the same interface: create() opens the algorithm
 * provider and a hash object, update() feeds bytes, and finish_hex() takes the 32-byte digest once
 * as hex. Both handles live in a State owned by the object, which destroys the hash before closing
 * the provider. A finished flag refuses updates and a second finish. Failures carry the NTSTATUS
 * in hexadecimal.
 */
#include "platform/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vellomar::platform {
namespace {

// The digest's own status code names the step that failed; CNG has no message table of its
// own that FormatMessage could read.
std::string failure(std::string_view step, NTSTATUS status) {
  char code[16];
  // A status is printed as 0x and eight upper-case hex digits, padded with zeros.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return "SHA-256 failed: " + std::string(step) + " (status " + code + ")";
}

}  // namespace

// Windows' own implementation (CNG), fed incrementally.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool finished = false;
  ~State() {
    // The hash object goes before its provider; either may still be null when create() failed
    // partway.
    if (hash != nullptr) ::BCryptDestroyHash(hash);
    if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Result<Sha256> Sha256::create() {
  auto state = std::make_unique<State>();
  NTSTATUS status =
      ::BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return fail(failure("cannot open the digest provider", status));
  status = ::BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return fail(failure("cannot start the digest", status));
  return Sha256(std::move(state));
}

Result<void> Sha256::update(std::string_view bytes) {
  if (state_->finished) return fail("SHA-256 failed: the digest was already taken");
  while (!bytes.empty()) {
    // BCryptHashData takes a ULONG length, so large inputs go in pieces of at most 1 GiB: 3 GiB
    // takes three calls.
    ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
    NTSTATUS status = ::BCryptHashData(
        state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), piece, 0);
    if (!BCRYPT_SUCCESS(status)) return fail(failure("cannot add bytes to the digest", status));
    bytes.remove_prefix(piece);
  }
  return {};
}

Result<std::string> Sha256::finish_hex() {
  if (state_->finished) return fail("SHA-256 failed: the digest was already taken");
  // The flag is set before finishing, so even a failed finish leaves the digest unusable.
  state_->finished = true;
  unsigned char digest[32] = {};
  NTSTATUS status = ::BCryptFinishHash(state_->hash, digest, sizeof digest, 0);
  if (!BCRYPT_SUCCESS(status)) return fail(failure("cannot finish the digest", status));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(sizeof digest * 2);
  for (unsigned char byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace vellomar::platform
