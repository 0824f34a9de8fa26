#include "posix/file_reader.h"

#include "posix/host_errors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace antena {
namespace {

class HostOpenFile : public OpenFile {
  public:
    explicit HostOpenFile(int fd) : fd_(fd) {}
    ~HostOpenFile() override { ::close(fd_); }
    HostOpenFile(const HostOpenFile&) = delete;
    HostOpenFile& operator=(const HostOpenFile&) = delete;

    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
        for (;;) {
            ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return failureForErrno(errno);
        }
    }

  private:
    int fd_;
};

// A FIFO, a device or a socket holds no screen image: it reads as an empty file, which the
// load refuses as it refuses any file that is not one.
class NotARegularFile : public OpenFile {
  public:
    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t>) override {
        return std::size_t{0};
    }
};

// Without blocking: a FIFO with no writer must not hold the program. The descriptor is
// checked for a regular file before anything is read from it.
int openForReading(const std::string& path) {
    for (;;) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

enum class Kind { regular, directory, other };

Kind kindOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Kind::other;
    if (S_ISREG(info.st_mode)) return Kind::regular;
    return S_ISDIR(info.st_mode) ? Kind::directory : Kind::other;
}

} // namespace

std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
HostFileReader::open(const StringValue& name) {
    // The name goes to the host as it is; a NUL byte ends it as it would any path.
    std::string path(name.c_str()); // NOLINT(readability-redundant-string-cstr): up to a NUL
    int fd = openForReading(path);
    if (fd < 0 && errno == ENOENT && !path.empty() && path.find('/') == std::string::npos) {
        int firstError = errno;
        for (const std::string& dir : dataDirectories_) {
            fd = openForReading(dir + "/" + path);
            if (fd >= 0) break;
        }
        if (fd < 0) errno = firstError;
    }
    if (fd < 0) {
        int error = errno;
        return failureForPath(error, path);
    }
    switch (kindOf(fd)) {
    case Kind::regular: break;
    // Opening a directory as a file is an access denial, as it is where the failure table
    // comes from.
    case Kind::directory: ::close(fd); return failureForErrno(EISDIR);
    case Kind::other: ::close(fd); return std::make_unique<NotARegularFile>();
    }
    // Reads of a regular file do not block anyway; the flag goes so that nothing else changes.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<HostOpenFile>(fd);
}

std::vector<std::string> installedDataDirectories() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string exe(buffer, static_cast<std::size_t>(n));
    std::string dir = exe.substr(0, exe.rfind('/'));
    return {dir, dir + "/../share/antena"};
}

} // namespace antena
