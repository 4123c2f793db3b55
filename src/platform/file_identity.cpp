/*
 * Finds POSIX file identities as device and inode numbers, either from fstat on an open descriptor
 * or from lstat on a name, so that check_name_holds can compare the name's file with the written
 * one.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/name_race_seam.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {
namespace {

FileIdentity identity_in(const struct stat& info) {
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

Result<FileIdentity> identity_of_descriptor(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return fail(last_os_error_text());
  return identity_in(info);
}

Result<void> check_name_holds(const std::filesystem::path& path, const FileIdentity& written) {
  note_name_about_to_be_used(path);
  struct stat named {};
  // lstat, not stat, so a link at the name is compared as itself rather than as its target.
  if (::lstat(path.c_str(), &named) != 0) return fail(error_naming(last_os_error_text(), path));
  if (identity_in(named) != written) return fail(replaced_meanwhile_text(path));
  return {};
}

}  // namespace vellomar::platform
