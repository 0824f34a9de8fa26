// rand_s: random numbers from the system's generator, through the C run time.
#define _CRT_RAND_S

#include "windows/private_folder.h"

#include <cstdlib>
#include <memory>
#include <vector>
#include <windows.h>

namespace antena {

namespace {

// Deeper than any program makes by chance; a deliberate maze is left where it stops.
constexpr int deepest = 64;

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

// Empties the folder: files deleted, links removed themselves, folders emptied and removed in
// turn. Entries may remain listed while their deletion completes: read again from the start
// until a pass removes none.
void emptyFolder(const std::wstring& folder, int depth) {
    for (bool removed = true; removed;) {
        removed = false;
        WIN32_FIND_DATAW entry{};
        HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = entry.dwFileAttributes;
            makeDeletable(path, attributes);
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                removed = DeleteFileW(path.c_str()) != 0 || removed;
                continue;
            }
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                if (depth >= deepest) continue;
                emptyFolder(path, depth + 1);
            }
            removed = RemoveDirectoryW(path.c_str()) != 0 || removed;
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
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
        if (CreateDirectoryW(extended(path).c_str(), &attributes)) {
            path_ = std::move(path);
            error_ = 0;
            return;
        }
        error_ = GetLastError();
        if (error_ != ERROR_ALREADY_EXISTS) return;
    }
}

PrivateFolder::~PrivateFolder() {
    if (!path_.empty()) removeFolderTree(path_);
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
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) emptyFolder(folder, 0);
    // A file another program (a scanner, an indexer) still holds open for a moment is gone
    // only once it closes it: the folder is empty only then.
    for (int attempt = 0;; ++attempt) {
        if (RemoveDirectoryW(folder.c_str())) return true;
        if (GetLastError() != ERROR_DIR_NOT_EMPTY || attempt == 20) break;
        Sleep(10);
    }
    return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace antena
