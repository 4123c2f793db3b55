#include "platform/folders.h"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"

namespace vellomar::platform {
namespace {

// An open folder, closed when it goes.
class OpenFolder {
 public:
  explicit OpenFolder(int descriptor) : descriptor_(descriptor) {}
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }
  void reset(int descriptor) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_;
};

// A handle that only names the folder: stepping through a folder needs the right to search
// it, not to read it, as with a whole path.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

Result<void> create_folders(const std::filesystem::path& path) {
  CreatedFolders created;
  return create_folders(path, created);
}

Result<void> create_folders(const std::filesystem::path& path, CreatedFolders& created) {
  created = {};
  const std::string& text = path.native();
  // Nearly always the folder is there already: one look settles it.
  struct stat status;
  if (::stat(text.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return {};

  // Each level is opened and made relative to the one above, so that the system walks every
  // level once, however deep the path goes (a whole path per level would cost the depth
  // squared), and no count of levels limits it. Links to folders are followed, as a path is.
  OpenFolder folder(::open(!text.empty() && text[0] == '/' ? "/" : ".", kFolderFlags));
  if (folder.get() < 0) return fail(last_os_error_text());
  // Where the folder holding the outermost one made, and the innermost one made, end in `text`.
  size_t holder_end = 0;
  size_t created_end = 0;
  auto note_created = [&] {
    if (created.count == 0) return;
    created.innermost = text.substr(0, created_end);
    created.holder = holder_end > 0 ? text.substr(0, holder_end) : text[0] == '/' ? "/" : ".";
  };
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(start, end - start);
    const size_t name_start = start;
    start = end + 1;
    if (name.empty()) continue;
    int next = ::openat(folder.get(), name.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT) {
      if (::mkdirat(folder.get(), name.c_str(), 0777) == 0) {
        if (created.count++ == 0) holder_end = name_start > 0 ? name_start - 1 : 0;
        created_end = end;
      } else if (errno != EEXIST) {  // EEXIST: another program made it meanwhile
        std::string error = last_os_error_text();
        note_created();
        return fail(std::move(error));
      }
      next = ::openat(folder.get(), name.c_str(), kFolderFlags);
    }
    if (next < 0) {
      std::string error = last_os_error_text();
      note_created();
      return fail(std::move(error));
    }
    folder.reset(next);
  }
  note_created();
  return {};
}

Result<void> remove_empty_folder(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
