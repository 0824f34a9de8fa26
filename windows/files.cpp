/*
 * Connects the program's byte strings with the UTF-16 calls of Win32. Opening a file widens its
 * name, tries it as given, then tries the data directories, and wraps the handle in an object that
 * reads and finally closes it. The executable's directory comes back as a list, the form in which
 * the reader takes its data directories. Environment entries are narrowed to UTF-8, which the
 * widening function for UTF-8 reverses.
 */
#include "windows/files.h"

#include "portable/cp437.h"
#include "windows/error_codes.h"

#include <windows.h>

namespace antena {
namespace {

// Owns the handle from construction on and closes it exactly once; a copy would close the same
// handle again, so copying is deleted.
class WindowsOpenFile : public OpenFile {
  public:
    explicit WindowsOpenFile(HANDLE file) : file_(file) {}
    ~WindowsOpenFile() override { CloseHandle(file_); }
    WindowsOpenFile(const WindowsOpenFile&) = delete;
    WindowsOpenFile& operator=(const WindowsOpenFile&) = delete;

    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
        DWORD got = 0;
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a larger buffer is
        // filled only in part.
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        if (!ReadFile(file_, buffer.data(), wanted, &got, nullptr)) {
            const DWORD error = GetLastError();
            // The end of the data and a pipe closed by its writer are no failures: both read as
            // zero bytes.
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return std::size_t{0};
            return failureForWindowsError(error);
        }
        return static_cast<std::size_t>(got);
    }

  private:
    HANDLE file_;
};

HANDLE openForReading(const std::wstring& path) {
    // Sharing for writing lets a file be read while another program has it open for writing;
    // without it the open would fail with a sharing violation.
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The colon counts too, so a name such as "C:DATA" is never appended to a data directory.
bool hasDirectory(const std::wstring& name) {
    return name.find_first_of(L"\\/:") != std::wstring::npos;
}

} // namespace

std::wstring widenCp437(const StringValue& bytes) {
    std::wstring out;
    for (char b : bytes) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (byte == 0) break; // a NUL ends a name, as it would any path
        out +=
            byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(cp437ToUnicode(byte));
    }
    return out;
}

std::wstring widenUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminating NUL is counted; a length of zero would be an error, hence the early return
    // above.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string narrowUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
WindowsFileReader::open(const StringValue& name) {
    const std::wstring path = widenCp437(name);
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE : openForReading(path);
    // The error is read before any other call can replace it. An empty name never reaches the host
    // and counts as a file not found.
    DWORD error = path.empty() ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : GetLastError();
    if (file == INVALID_HANDLE_VALUE && error == ERROR_FILE_NOT_FOUND && !path.empty() &&
        !hasDirectory(path)) {
        // Only a bare name that was not found gets here; a denied file, for one, is reported at
        // once. The error of the first attempt is kept, whatever happens in these directories.
        for (const std::wstring& dir : dataDirectories_) {
            file = openForReading(dir + L"\\" + path);
            if (file != INVALID_HANDLE_VALUE) break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) return failureForWindowsError(error);
    return std::make_unique<WindowsOpenFile>(file);
}

std::vector<std::wstring> executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A truncated path returns the full buffer size, so n equal to the size means doubling
        // (260, then 520) and asking again.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // The slash is left off: "C:\app.exe" gives "C:", and the reader puts a backslash back before
    // the name.
    return {path.substr(0, slash)};
}

std::vector<StringValue> windowsEnvironment() {
    std::vector<StringValue> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    // The block is a row of NUL-terminated strings closed by an empty one; the + 1 steps over each
    // NUL.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        std::wstring text(entry);
        // Entries such as "=C:=C:\" name the current directory of a drive; they start with
        // "=" and keep it.
        const auto equals = text.find(L'=', 1);
        // Only a-z before the equals sign are raised ('a' is 97, 97 - 32 is 'A'); the value and
        // other letters stay as they are.
        for (std::size_t i = 0; i < text.size() && i < equals; ++i)
            if (text[i] >= L'a' && text[i] <= L'z') text[i] = static_cast<wchar_t>(text[i] - 32);
        entries.push_back(narrowUtf8(text));
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

} // namespace antena
