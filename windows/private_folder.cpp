// rand_s: random numbers from the system's generator, through the C run time.
#define _CRT_RAND_S

#include "windows/private_folder.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>
#include <windows.h>

namespace antena {

namespace {

// A function of the module by name, as the type it has in the header.
template <typename F> bool lookUp(HMODULE module, const char* name, F& f) {
    // GetProcAddress hands every function back as the one generic pointer type.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return f != nullptr;
}

// A security descriptor whose access list gives the user of this process every right on the
// folder and what is made in it, and inherits nothing from the folder above. The security
// functions live in advapi32, which is loaded from the system folder only when the first run
// needs it (antena.exe starts with no more than a one-line program loads).
class UserOnlyAccess {
  public:
    static const UserOnlyAccess& get() {
        static const UserOnlyAccess access;
        return access;
    }
    // Null when it could not be built; error() then says why.
    SECURITY_DESCRIPTOR* descriptor() const { return error_ == 0 ? descriptor_.get() : nullptr; }
    DWORD error() const { return error_; }

  private:
    UserOnlyAccess() { error_ = build(); }

    DWORD build() {
        std::wstring path(MAX_PATH, L'\0');
        const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
        if (length == 0 || length >= path.size()) return GetLastError();
        path.resize(length);
        path += L"\\advapi32.dll";
        HMODULE advapi = LoadLibraryW(path.c_str()); // kept for the rest of the run
        if (advapi == nullptr) return GetLastError();
        decltype(&OpenProcessToken) openToken = nullptr;
        decltype(&GetTokenInformation) tokenInformation = nullptr;
        decltype(&GetLengthSid) sidLength = nullptr;
        decltype(&InitializeAcl) initializeAcl = nullptr;
        decltype(&AddAccessAllowedAceEx) addAllowed = nullptr;
        decltype(&InitializeSecurityDescriptor) initializeDescriptor = nullptr;
        decltype(&SetSecurityDescriptorDacl) setDacl = nullptr;
        decltype(&SetSecurityDescriptorControl) setControl = nullptr;
        if (!lookUp(advapi, "OpenProcessToken", openToken) ||
            !lookUp(advapi, "GetTokenInformation", tokenInformation) ||
            !lookUp(advapi, "GetLengthSid", sidLength) ||
            !lookUp(advapi, "InitializeAcl", initializeAcl) ||
            !lookUp(advapi, "AddAccessAllowedAceEx", addAllowed) ||
            !lookUp(advapi, "InitializeSecurityDescriptor", initializeDescriptor) ||
            !lookUp(advapi, "SetSecurityDescriptorDacl", setDacl) ||
            !lookUp(advapi, "SetSecurityDescriptorControl", setControl))
            return ERROR_PROC_NOT_FOUND;

        HANDLE token = nullptr;
        if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return GetLastError();
        DWORD size = 0;
        tokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const BOOL haveUser =
            size > 0 && tokenInformation(token, TokenUser, user_.data(), size, &size);
        const DWORD userError = GetLastError();
        CloseHandle(token);
        if (!haveUser) return userError == 0 ? ERROR_INVALID_DATA : userError;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;

        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + sidLength(sid));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!initializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
            !addAllowed(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                        FILE_ALL_ACCESS, sid) ||
            !initializeDescriptor(descriptor_.get(), SECURITY_DESCRIPTOR_REVISION) ||
            !setDacl(descriptor_.get(), TRUE, acl, FALSE) ||
            !setControl(descriptor_.get(), SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return GetLastError();
        return 0;
    }

    // The variable-length structures (new aligns them for any type).
    std::vector<unsigned char> user_, acl_;
    std::unique_ptr<SECURITY_DESCRIPTOR> descriptor_ = std::make_unique<SECURITY_DESCRIPTOR>();
    DWORD error_ = 0;
};

std::wstring randomName(std::wstring_view stem) {
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring name(stem);
    name += L'-';
    for (int word = 0; word < 2; ++word) {
        unsigned int bits = 0;
        // Without the generator (never seen) the name is still made only where none is.
        if (rand_s(&bits) != 0) bits = GetTickCount() ^ GetCurrentThreadId();
        for (int i = 0; i < 8; ++i, bits >>= 4) name += digits[bits & 15u];
    }
    return name;
}

// The path with the prefix that lifts the length limit, for a full drive or network path.
std::wstring extended(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
    return path;
}

void makeDeletable(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

// Deletes the files and links in `folder` (a link itself, never what it points to) and gives
// the first folder in it to go into, or none; folders in `stuck` could not be removed before.
std::wstring clearFiles(const std::wstring& folder, const std::set<std::wstring>& stuck) {
    std::wstring into;
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return into;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\";
        path += name;
        const DWORD attributes = entry.dwFileAttributes;
        makeDeletable(path, attributes);
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            DeleteFileW(path.c_str());
        else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            RemoveDirectoryW(path.c_str());
        else if (into.empty() && stuck.count(path) == 0)
            into = std::move(path);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return into;
}

// Empties the folder at any depth, with no recursion: down into the first folder that holds
// something, up again once it is empty (then it goes). One path is kept, however deep the
// tree; a folder that cannot be removed is not entered again.
void emptyFolder(const std::wstring& root) {
    std::set<std::wstring> stuck;
    std::wstring at = root;
    for (;;) {
        std::wstring into = clearFiles(at, stuck);
        if (!into.empty()) {
            at = std::move(into);
            continue;
        }
        if (at == root) return;
        if (!RemoveDirectoryW(at.c_str())) stuck.insert(at);
        at.resize(at.find_last_of(L'\\'));
    }
}

// The folder removed once empty. A file another program (a scanner, an indexer) still holds
// open for a moment goes only once it is closed: the folder is empty only then.
bool removeEmptied(const std::wstring& folder) {
    for (int attempt = 0;; ++attempt) {
        emptyFolder(folder);
        if (RemoveDirectoryW(folder.c_str())) return true;
        if (GetLastError() != ERROR_DIR_NOT_EMPTY || attempt == 20) break;
        Sleep(10);
    }
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// A run's folder open as its owner's lock: shared for reading and writing (nec2c works in
// it, as its current folder), never for deleting, so that nobody can take it as abandoned
// while the run lives.
HANDLE lockFolder(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether nobody holds the folder: neither a run's lock nor a process's current folder, both
// of which share no deletion.
bool heldByNobody(const std::wstring& path) {
    HANDLE probe = CreateFileW(
        path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

// A folder is locked the moment after it is made; one younger than this may be in that moment.
constexpr ULONGLONG youngestAbandoned = 10ULL * 1000 * 1000 * 10; // 10 s in 100 ns

ULONGLONG ticksOf(const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

bool runFolderName(std::wstring_view name, std::wstring_view stem) {
    if (name.size() != stem.size() + 1 + 16 || name.substr(0, stem.size()) != stem ||
        name[stem.size()] != L'-')
        return false;
    return name.find_first_not_of(L"0123456789abcdef", stem.size() + 1) == std::wstring::npos;
}

} // namespace

std::wstring temporaryFolder() {
    using TempPath = DWORD(WINAPI*)(DWORD, LPWSTR);
    TempPath tempPath = nullptr;
    // Windows 11's, which gives a system process a folder of its own; older systems lack it.
    if (!lookUp(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W", tempPath))
        tempPath = GetTempPathW;
    std::wstring base(MAX_PATH + 1, L'\0');
    const DWORD length = tempPath(static_cast<DWORD>(base.size()), base.data());
    if (length == 0 || length > base.size()) return {};
    base.resize(length);
    // TMP may name a relative folder: the current folder then must not move it.
    const DWORD full = GetFullPathNameW(base.c_str(), 0, nullptr, nullptr);
    if (full == 0) return {};
    std::wstring path(full, L'\0');
    const DWORD written = GetFullPathNameW(base.c_str(), full, path.data(), nullptr);
    if (written == 0 || written >= full) return {};
    path.resize(written);
    if (path.back() != L'\\') path += L'\\';
    return path;
}

PrivateFolder::PrivateFolder(std::wstring_view stem) : PrivateFolder(stem, temporaryFolder()) {}

PrivateFolder::PrivateFolder(std::wstring_view stem, const std::wstring& base) {
    if (base.empty()) {
        error_ = ERROR_PATH_NOT_FOUND;
        return;
    }
    const UserOnlyAccess& access = UserOnlyAccess::get();
    if (access.descriptor() == nullptr) {
        error_ = access.error();
        return;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, access.descriptor(), FALSE};
    std::wstring folder = base;
    if (folder.back() != L'\\') folder += L'\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring path = folder + randomName(stem);
        if (!CreateDirectoryW(extended(path).c_str(), &attributes)) {
            error_ = GetLastError();
            if (error_ != ERROR_ALREADY_EXISTS) return;
            continue;
        }
        // Locked at once; a sweep that took it in between has it, and another is made.
        HANDLE lock = lockFolder(extended(path));
        if (lock == INVALID_HANDLE_VALUE) {
            error_ = GetLastError();
            continue;
        }
        lock_ = lock;
        path_ = std::move(path);
        error_ = 0;
        return;
    }
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    const std::wstring folder = extended(path_);
    emptyFolder(folder); // while it is still locked
    CloseHandle(lock_);
    removeEmptied(folder);
}

const void* userOnlyDescriptor(unsigned long& error) {
    const UserOnlyAccess& access = UserOnlyAccess::get();
    error = access.error();
    return access.descriptor();
}

bool removeFolderTree(const std::wstring& path) {
    const std::wstring folder = extended(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    makeDeletable(folder, attributes);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return RemoveDirectoryW(folder.c_str());
    return removeEmptied(folder);
}

void removeAbandonedFolders(const std::wstring& base, std::wstring_view stem) {
    std::wstring folder = extended(base);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileExW((folder + std::wstring(stem) + L"-*").c_str(), FindExInfoBasic,
                                   &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return;
    FILETIME clock{};
    GetSystemTimeAsFileTime(&clock);
    const ULONGLONG now = ticksOf(clock);
    do {
        const DWORD attributes = entry.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            !runFolderName(entry.cFileName, stem))
            continue;
        // Only one old enough to have been locked, and that nobody holds: no owner can lock
        // it again after that, as an owner locks only the folder it has just made.
        if (now < ticksOf(entry.ftCreationTime) + youngestAbandoned) continue;
        const std::wstring path = folder + entry.cFileName;
        if (heldByNobody(path)) removeEmptied(path);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

} // namespace antena
