// A temporary directory only this user can enter, removed with everything in it (whatever a
// program run in it left there) when the object goes.
#pragma once

#include <string>

namespace antena {

class PrivateDirectory {
  public:
    // Under TMPDIR when that names a directory one can make one in; otherwise under /tmp.
    explicit PrivateDirectory(const char* stem);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // 0, or the errno of the failure to make the directory (then there is none).
    int error() const { return error_; }
    const std::string& path() const { return path_; }

    // A new empty file in it, open for writing (close-on-exec), or -1 with errno set.
    int makeFile(const char* stem, std::string& name) const;

  private:
    std::string path_;
    int error_ = 0;
};

// Removes the directory and everything below it, without following symbolic links; true
// when it is gone.
bool removeTree(const std::string& path);

} // namespace antena
