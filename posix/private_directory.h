// A temporary directory only this user can enter, removed with everything in it (whatever a
// program run in it left there, at any depth) when the object goes. While it lives it is
// locked (flock on the directory), so that a later run can tell a directory whose program was
// killed before it could remove it from one still in use.
#pragma once

#include <string>

namespace antena {

class PrivateDirectory {
  public:
    // Under TMPDIR when that names a directory one can make one in; otherwise under /tmp.
    // Named STEM.XXXXXX.
    explicit PrivateDirectory(const char* stem);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // 0, or the errno of the failure to make the directory (then there is none).
    int error() const { return error_; }
    const std::string& path() const { return path_; }
    // The directory open and locked (-1 where the file system has no locks); whoever holds a
    // copy of it keeps the directory from being taken as abandoned.
    int lockDescriptor() const { return lock_; }

    // A new empty file in it, open for writing (close-on-exec), or -1 with errno set.
    int makeFile(const char* stem, std::string& name) const;

  private:
    std::string path_;
    int error_ = 0;
    int lock_ = -1;
};

// Removes what killed runs left: in TMPDIR and /tmp, the directories named as PrivateDirectory
// names them with `stem`, owned by this user, that nobody holds locked. Links, files and
// directories of other names or users are left alone.
void removeAbandonedDirectories(const char* stem);

// Removes the directory and everything below it, at any depth, without following symbolic
// links; true when it is gone.
bool removeTree(const std::string& path);

} // namespace antena
