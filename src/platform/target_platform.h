#pragma once

namespace vellomar::platform {

// The operating system this build runs on, for choices that depend on it (such as which
// launcher build of a release belongs to this machine).
enum class TargetPlatform { Linux, Windows };

#if defined(_WIN32)
inline constexpr TargetPlatform kTargetPlatform = TargetPlatform::Windows;
#else
inline constexpr TargetPlatform kTargetPlatform = TargetPlatform::Linux;
#endif

}  // namespace vellomar::platform
