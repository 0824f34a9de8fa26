/*
 * Opens files by name for reading and hands back an object that owns the descriptor. A bare name
 * missing from the current directory is also tried in each of dataDirectories_, in order. Failures
 * are returned as PlatformFailure values made from errno, so errno has to survive the steps in
 * between.
 */
#include "platform/file_reader.h"

#include "platform/host_errors.h"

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
    // A copy would close the same descriptor a second time.
    HostOpenFile(const HostOpenFile&) = delete;
    HostOpenFile& operator=(const HostOpenFile&) = delete;

    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
        for (;;) {
            ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            // A signal that interrupts the call before any data arrives only causes a retry; a
            // result of 0 for a non-empty buffer means end of file.
            if (errno != EINTR) return failureForErrno(errno);
        }
    }

  private:
    int fd_;
};

int openForReading(const std::string& path) {
    for (;;) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

} // namespace

std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
HostFileReader::open(const StringValue& name) {
    // The name goes to the host as it is; a NUL byte ends it as it would any path.
    std::string path(name.c_str()); // NOLINT(readability-redundant-string-cstr): up to a NUL
    int fd = openForReading(path);
    // Only a missing file starts the search; a name with a slash, or one refused for another
    // reason, fails at once.
    if (fd < 0 && errno == ENOENT && !path.empty() && path.find('/') == std::string::npos) {
        int firstError = errno;
        for (const std::string& dir : dataDirectories_) {
            fd = openForReading(dir + "/" + path);
            if (fd >= 0) break;
        }
        // Failed tries overwrite errno, so the caller gets the error of the name as given.
        if (fd < 0) errno = firstError;
    }
    if (fd < 0) {
        int error = errno;
        // The host says "no such entry" for a missing directory too; tell the two apart.
        auto slash = path.rfind('/');
        struct stat info {};
        // For "a/b" this checks "a"; with slash at 0 the parent is the root, which needs no check.
        if (error == ENOENT && slash != std::string::npos && slash > 0 &&
            ::stat(path.substr(0, slash).c_str(), &info) != 0)
            return PlatformFailure{FailureCode::pathNotFound};
        return failureForErrno(error);
    }
    return std::make_unique<HostOpenFile>(fd);
}

std::vector<std::string> installedDataDirectories() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    // readlink adds no terminating NUL, so the length comes from n.
    std::string exe(buffer, static_cast<std::size_t>(n));
    std::string dir = exe.substr(0, exe.rfind('/'));
    return {dir, dir + "/../share/antena"};
}

} // namespace antena
