/*
 * Builds, recognises and clears away the names of temporary files that sit beside a target file.
 * temporary_path_for joins the platform prefix, the target's file name, a dot, 16 lowercase hex
 * digits of the number and the platform suffix. is_temporary_name_for checks a file name against
 * exactly that shape. remove_leftover_temporaries lists the target's folder and passes each match
 * to remove_if_abandoned.
 */
#include "platform/temporary_names.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace vellomar::platform {
namespace {

using Native = std::filesystem::path::string_type;

constexpr size_t kDigits = 16;

#if defined(_WIN32)
const Native kPrefix = L"";
const Native kSuffix = L".tmp";
#else
const Native kPrefix = ".";
const Native kSuffix = "";
#endif

Native digits_of(uint64_t number) {
  char text[kDigits + 1];
  // Zero-padded to a fixed width: 255 gives "00000000000000ff", and any 64-bit value fits in 16
  // digits.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(number));
  return Native(text, text + kDigits);
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target, uint64_t number) {
  Native name = kPrefix + target.filename().native() + Native(1, '.') + digits_of(number) + kSuffix;
  return target.parent_path() / name;
}

bool is_temporary_name_for(const std::filesystem::path& candidate,
                           const std::filesystem::path& target) {
  const Native& text = candidate.native();
  Native head = kPrefix + target.filename().native() + Native(1, '.');
  // The length is checked first, so the comparisons at fixed offsets below stay within the text.
  if (text.size() != head.size() + kDigits + kSuffix.size()) return false;
  if (text.compare(0, head.size(), head) != 0) return false;
  if (text.compare(head.size() + kDigits, kSuffix.size(), kSuffix) != 0) return false;
  for (size_t i = head.size(); i < head.size() + kDigits; ++i) {
    auto c = text[i];
    // Only lowercase digits are accepted, matching what %x writes.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void remove_leftover_temporaries(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent, so the current folder is listed.
  if (folder.empty()) folder = ".";
  std::vector<std::filesystem::path> leftovers;
  std::error_code error;
  // Opening or advancing the listing stops quietly on an error, and whatever was found by then is
  // still removed.
  for (std::filesystem::directory_iterator item(folder, error), end; !error && item != end;
       item.increment(error)) {
    if (is_temporary_name_for(item->path().filename(), target)) leftovers.push_back(item->path());
  }
  // Removal happens only after the listing is done, so nothing is deleted while the directory is
  // being iterated.
  for (const std::filesystem::path& leftover : leftovers)
    remove_if_abandoned(leftover);
}

}  // namespace vellomar::platform
