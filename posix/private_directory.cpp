#include "posix/private_directory.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace antena {

namespace {

// Deeper than any program makes by chance; a deliberate maze is left where it stops.
constexpr int deepest = 64;

// Empties the directory open at `fd` (which it closes). Entries that are directories are
// emptied and removed in turn; each directory is made writable first so that its entries
// can go.
void emptyDirectory(int fd, int depth) {
    ::fchmod(fd, S_IRWXU);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    // Removing entries while reading: read again from the start until a pass removes none.
    for (bool removed = true; removed;) {
        removed = false;
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (::unlinkat(::dirfd(dir), name, 0) == 0) {
                removed = true;
                continue;
            }
            if (errno != EISDIR && errno != EPERM) continue;
            if (depth >= deepest) continue;
            const int sub =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            emptyDirectory(sub, depth + 1);
            if (::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) == 0) removed = true;
        }
    }
    ::closedir(dir);
}

bool usableBase(const char* base) {
    return base != nullptr && base[0] == '/';
}

} // namespace

bool removeTree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) emptyDirectory(fd, 0);
    return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

PrivateDirectory::PrivateDirectory(const char* stem) {
    const char* tmpdir = std::getenv("TMPDIR");
    for (const char* base : {usableBase(tmpdir) ? tmpdir : nullptr, "/tmp"}) {
        if (base == nullptr) continue;
        std::string pattern = base;
        pattern.append("/").append(stem).append(".XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = std::move(pattern);
            error_ = 0;
            return;
        }
        error_ = errno; // a TMPDIR that is missing, no directory or not writable: try /tmp
    }
}

PrivateDirectory::~PrivateDirectory() {
    if (!path_.empty()) removeTree(path_);
}

int PrivateDirectory::makeFile(const char* stem, std::string& name) const {
    name = path_ + "/" + stem + ".XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
}

} // namespace antena
