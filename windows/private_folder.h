// A folder of one's own for one simulator run, in the user's temporary folder: a new name of
// random digits, made only where nothing has that name yet (never a folder someone else put
// there first), with an access list that gives the user alone every right and inherits none.
// It goes with everything in it when the object goes. While it lives it is held open without
// sharing its deletion: a later run can tell a folder whose program was killed before it
// could remove it from one still in use.
#pragma once

#include <string>
#include <string_view>

namespace antena {

class PrivateFolder {
  public:
    // In temporaryFolder(); another base is for tests.
    explicit PrivateFolder(std::wstring_view stem);
    PrivateFolder(std::wstring_view stem, const std::wstring& base);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // 0, or the Win32 error of the failure to make the folder (then there is none).
    unsigned long error() const { return error_; }
    // A full path, without a final backslash.
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
    unsigned long error_ = 0;
    void* lock_ = nullptr;
};

// The user's temporary folder as a full path with a final backslash (GetTempPath2W where
// the system has it, else GetTempPathW: TMP, TEMP, the profile), or empty.
std::wstring temporaryFolder();

// The security descriptor every such folder is made with (a SECURITY_DESCRIPTOR), or null
// with `error` set when it cannot be built.
const void* userOnlyDescriptor(unsigned long& error);

// Removes the folder and everything below it at any depth, read-only entries too; a link or
// junction in it goes itself, never what it points to. True when the folder is gone.
bool removeFolderTree(const std::wstring& path);

// Removes what killed runs left in `base`: the folders named as PrivateFolder names them with
// `stem` that nobody holds open (the user's own: another's refuses the opening). Links, files
// and folders of other names are left alone.
void removeAbandonedFolders(const std::wstring& base, std::wstring_view stem);

} // namespace antena
