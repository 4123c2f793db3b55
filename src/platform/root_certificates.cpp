/*
 * Views the certificate bytes linked into the executable, without copying them.
 */
#include "platform/root_certificates.h"

#include <cstddef>

namespace vellomar::embedded {
extern const unsigned char kRootCertificates[];
extern const std::size_t kRootCertificatesSize;
}  // namespace vellomar::embedded

namespace vellomar::platform {

std::string_view embedded_root_certificates() {
  // The length is the stored size, not found by searching for a terminator.
  return {reinterpret_cast<const char*>(embedded::kRootCertificates),
          embedded::kRootCertificatesSize};
}

}  // namespace vellomar::platform
