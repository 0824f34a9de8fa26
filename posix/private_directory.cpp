#include "posix/private_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace antena {

namespace {

using Identity = std::pair<dev_t, ino_t>;

bool identify(int fd, Identity& id) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The directory `name` in `parent`, opened without following a link; one that this user may
// not read is made readable first (it is this user's, in this user's tree).
int openSubdirectory(int parent, const char* name) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd < 0 && errno == EACCES) {
        struct stat info {};
        if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
            ::fchmodat(parent, name, S_IRWXU, 0) == 0)
            fd = ::openat(parent, name, flags);
    }
    return fd;
}

// One entry of the directory open at `dir`: removed, or left (it cannot go), or a directory
// with something in it, then opened as `sub` to be emptied first.
enum class Entry { removed, left, descend };
Entry removeEntry(int dir, const char* name, const std::set<Identity>& stuck, int& sub) {
    if (::unlinkat(dir, name, 0) == 0) return Entry::removed;
    if (errno != EISDIR && errno != EPERM) return Entry::left;
    if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) return Entry::removed;
    if (errno != ENOTEMPTY && errno != EEXIST) return Entry::left;
    const int fd = openSubdirectory(dir, name);
    Identity id;
    if (fd < 0) return Entry::left;
    if (!identify(fd, id) || stuck.count(id) != 0) {
        ::close(fd);
        return Entry::left;
    }
    sub = fd;
    return Entry::descend;
}

// Empties the directory open at `fd` (which it closes) and everything below it, at any depth
// and holding at most two descriptors: it goes down into one directory at a time, and back up
// through "..", checked to be the directory it came from (a tree moved meanwhile is left
// where the walk stops). Each directory is made this user's to change first. A directory
// that cannot be emptied is not entered again. True when the directory is empty.
bool emptyTree(int fd) {
    std::vector<Identity> above; // the directories on the way down, nearest last
    std::set<Identity> stuck;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    for (;;) {
        const int here = ::dirfd(dir);
        ::fchmod(here, S_IRWXU);
        // Removing entries while reading: read again from the start until a pass removes none,
        // or finds a directory to empty first.
        int sub = -1;
        bool left = false;
        for (bool again = true; again && sub < 0;) {
            again = false;
            left = false;
            ::rewinddir(dir);
            while (const dirent* entry = ::readdir(dir)) {
                if (isDotOrDotDot(entry->d_name)) continue;
                const Entry e = removeEntry(here, entry->d_name, stuck, sub);
                if (e == Entry::descend) break;
                if (e == Entry::removed) again = true;
                if (e == Entry::left) left = true;
            }
        }
        Identity id;
        if (!identify(here, id)) {
            if (sub >= 0) ::close(sub);
            ::closedir(dir);
            return false;
        }
        if (sub >= 0) {
            above.push_back(id);
            ::closedir(dir);
            dir = ::fdopendir(sub);
            if (dir == nullptr) {
                ::close(sub);
                return false;
            }
            continue;
        }
        if (left) stuck.insert(id);
        if (above.empty()) {
            ::closedir(dir);
            return !left;
        }
        const int parent = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::closedir(dir);
        Identity parentId;
        if (parent < 0) return false;
        if (!identify(parent, parentId) || parentId != above.back()) {
            ::close(parent);
            return false;
        }
        above.pop_back();
        dir = ::fdopendir(parent);
        if (dir == nullptr) {
            ::close(parent);
            return false;
        }
    }
}

bool usableBase(const char* base) {
    return base != nullptr && base[0] == '/';
}

// The places a private directory is made in, in order.
std::vector<std::string> bases() {
    std::vector<std::string> out;
    const char* tmpdir = std::getenv("TMPDIR");
    if (usableBase(tmpdir)) out.emplace_back(tmpdir);
    if (out.empty() || out.front() != "/tmp") out.emplace_back("/tmp");
    return out;
}

// Whether `name` is STEM.XXXXXX as mkdtemp makes it.
bool madeName(const std::string& name, const std::string& stem) {
    constexpr std::size_t suffix = 6;
    if (name.size() != stem.size() + 1 + suffix || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '.')
        return false;
    for (std::size_t i = stem.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Locks the directory open at `fd` for as long as it stays open. False only when someone
// else holds it; a file system without locks leaves it unlocked.
bool lockDirectory(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK && errno != EAGAIN;
    }
    return true;
}

} // namespace

bool removeTree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) emptyTree(fd);
    return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

void removeAbandonedDirectories(const char* stem) {
    for (const std::string& base : bases()) {
        const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (baseFd < 0) continue;
        DIR* dir = ::fdopendir(::dup(baseFd));
        std::vector<std::string> names;
        while (dir != nullptr) {
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) break;
            if (madeName(entry->d_name, stem)) names.emplace_back(entry->d_name);
        }
        if (dir != nullptr) ::closedir(dir);
        for (const std::string& name : names) {
            const int fd =
                ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat info {
            }, named{};
            // Only a directory of this user's that no live run holds, still under its name.
            if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::fstatat(baseFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
                if (emptyTree(::dup(fd))) ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
            }
            ::close(fd);
        }
        ::close(baseFd);
    }
}

PrivateDirectory::PrivateDirectory(const char* stem) {
    for (const std::string& base : bases()) {
        // A directory a sweep took between its making and its lock is made again.
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string pattern = base;
            pattern.append("/").append(stem).append(".XXXXXX");
            if (::mkdtemp(pattern.data()) == nullptr) {
                error_ = errno; // a TMPDIR that is missing, no directory or not writable
                break;
            }
            const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                error_ = errno;
                continue;
            }
            struct stat opened {
            }, named{};
            if (lockDirectory(fd) && ::fstat(fd, &opened) == 0 &&
                ::stat(pattern.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
                opened.st_ino == named.st_ino) {
                path_ = std::move(pattern);
                lock_ = fd;
                error_ = 0;
                return;
            }
            ::close(fd);
            error_ = EEXIST;
        }
    }
}

PrivateDirectory::~PrivateDirectory() {
    if (path_.empty()) return;
    removeTree(path_);
    // Unlocked only once it is gone.
    if (lock_ >= 0) ::close(lock_);
}

int PrivateDirectory::makeFile(const char* stem, std::string& name) const {
    name = path_ + "/" + stem + ".XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
}

} // namespace antena
