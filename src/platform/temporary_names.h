#pragma once

// The names of the temporary files a whole-file replacement writes beside its target:
// ".<name>.<16 hex digits>" on POSIX systems (hidden there) and "<name>.<16 hex digits>.tmp"
// on Windows.

#include <cstdint>
#include <filesystem>

namespace vellomar::platform {

// The temporary file beside `target` for the random number `number`.
std::filesystem::path temporary_path_for(const std::filesystem::path& target, uint64_t number);

// True when the file name `candidate` is one of the names temporary_path_for gives `target`.
bool is_temporary_name_for(const std::filesystem::path& candidate,
                           const std::filesystem::path& target);

// Deletes what interrupted replacements of `target` left beside it. Only names of that exact
// form go, and only files whose writer is gone: one that another replacement is writing right
// now stays, as does one that cannot be deleted (it harms nothing but space).
void remove_leftover_temporaries(const std::filesystem::path& target);

// Deletes the temporary file unless its writer is still at work. A writer holds a lock on its
// file (on Windows, the file open without leave to delete it) from its creation until after
// its rename; a file whose lock cannot be tried stays.
void remove_if_abandoned(const std::filesystem::path& leftover);

}  // namespace vellomar::platform
