/*
 * Computes SHA-256 with OpenSSL's EVP digest interface: create() allocates and starts a context,
 * update() feeds bytes, and finish_hex() takes the digest once as hex. The context lives in a
 * State owned by the object and is freed with it. A finished flag refuses any later update or
 * second finish. Library errors are read from OpenSSL's error queue into the failure text.
 */
#include "platform/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <utility>

namespace vellomar::platform {
namespace {

// The digest library's reason for the step that just failed.
std::string failure(std::string_view step) {
  unsigned long code = ERR_get_error();
  // The queue is cleared so that older errors do not show up in a later failure's text.
  ERR_clear_error();
  std::string text = "SHA-256 failed: " + std::string(step);
  if (code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += " (" + std::string(reason) + ")";
  }
  return text;
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  bool finished = false;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Result<Sha256> Sha256::create() {
  auto state = std::make_unique<State>();
  state->context = EVP_MD_CTX_new();
  if (state->context == nullptr) return fail(failure("cannot allocate the digest state"));
  if (EVP_DigestInit_ex(state->context, EVP_sha256(), nullptr) != 1)
    return fail(failure("cannot start the digest"));
  return Sha256(std::move(state));
}

Result<void> Sha256::update(std::string_view bytes) {
  if (state_->finished) return fail("SHA-256 failed: the digest was already taken");
  if (bytes.empty()) return {};
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1)
    return fail(failure("cannot add bytes to the digest"));
  return {};
}

Result<std::string> Sha256::finish_hex() {
  if (state_->finished) return fail("SHA-256 failed: the digest was already taken");
  // The flag is set before finishing, so a failed final step also leaves the digest unusable.
  state_->finished = true;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1)
    return fail(failure("cannot finish the digest"));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte gives two digits, high nibble first: 0xA7 gives "a7".
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace vellomar::platform
