#include "posix/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace antena {
namespace {

// What stands at the name instead of a file.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory, not a file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISLNK(mode)) return "it is a symbolic link, not a file";
    return "it is not a regular file";
}

std::string sizeText(std::size_t bytes) {
    constexpr std::size_t mega = 1024 * 1024;
    if (bytes % mega == 0) return std::to_string(bytes / mega) + " MiB";
    return std::to_string(bytes) + " bytes";
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

Result<std::string> readOutputFile(const std::string& path, std::size_t most) {
    // O_NONBLOCK: a FIFO put in the file's place opens at once instead of waiting for a writer;
    // O_NOFOLLOW: a link put there (to /dev/zero, to a file elsewhere) is not opened at all.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        // A link (ELOOP) or a socket (ENXIO) is said as what it is rather than by errno.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return Failure{kindOf(info.st_mode)};
        return Failure{std::strerror(error)};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Failure{std::strerror(errno)};
    if (!S_ISREG(info.st_mode)) return Failure{kindOf(info.st_mode)};
    const Failure tooLarge{"it is larger than " + sizeText(most)};
    if (info.st_size > 0 && static_cast<unsigned long long>(info.st_size) > most) return tooLarge;
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char block[65536];
    for (;;) {
        // One byte more than allowed tells a file that grew past the bound after the fstat.
        const std::size_t room = most - text.size() + 1;
        const ssize_t n = ::read(fd.get(), block, room < sizeof block ? room : sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure{std::strerror(errno)};
        if (n == 0) return text;
        if (static_cast<std::size_t>(n) > most - text.size()) return tooLarge;
        text.append(block, static_cast<std::size_t>(n));
    }
}

} // namespace antena
