// Standard input on a POSIX host: the descriptor read as it comes, and each way it can fail
// told by its errno.
#include "app/batch_entries.h"
#include "posix/standard_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

std::string readAll(StandardInput& in, int& error) {
    std::string got;
    char buffer[3]; // several reads for every line
    for (;;) {
        const StandardInput::Read r = in.read(buffer, sizeof buffer);
        error = r.error;
        if (r.bytes == 0) return got;
        got.append(buffer, r.bytes);
    }
}

TEST(DescriptorInput, ReadsAFileToItsEnd) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("14.2\n7,1\r\n", f), 0);
    std::fflush(f);
    ::lseek(fileno(f), 0, SEEK_SET);
    DescriptorInput in(fileno(f));
    int error = -1;
    EXPECT_EQ(readAll(in, error), "14.2\n7,1\r\n");
    EXPECT_EQ(error, 0);
    std::fclose(f);
}

// A closed descriptor fails at once, and its number is held so that the next file opened does
// not take it; a directory and a terminal whose other end went away fail with their errno.
TEST(DescriptorInput, AnInputThatCannotBeReadSaysWhy) {
    // A number just given back: no descriptor holds it.
    std::FILE* file = std::tmpfile();
    const int closed = fileno(file);
    std::fclose(file);
    {
        DescriptorInput in(closed);
        int error = 0;
        EXPECT_EQ(readAll(in, error), "");
        EXPECT_EQ(error, EBADF);
    }

    const int directory = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    {
        DescriptorInput in(directory);
        int error = 0;
        EXPECT_EQ(readAll(in, error), "");
        EXPECT_EQ(error, EISDIR);
    }
    ::close(directory);

    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ASSERT_EQ(::write(slave, "14.2\n7.", 7), 7);
    ::close(slave);
    {
        DescriptorInput in(master);
        int error = 0;
        EXPECT_EQ(readAll(in, error), "14.2\n7.");
        EXPECT_EQ(error, EIO);
    }
    ::close(master);
}

// A closed standard input is held by /dev/null from the moment it is noted: a file opened
// afterwards gets another number, so it is never read as the input. In a child, so that the
// test's own standard input stays as it is.
TEST(DescriptorInput, AClosedStandardInputKeepsItsNumber) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(STDIN_FILENO);
        DescriptorInput in(STDIN_FILENO);
        const int opened = ::open("/", O_RDONLY | O_CLOEXEC);
        char byte = 0;
        const StandardInput::Read r = in.read(&byte, 1);
        _exit(opened == STDIN_FILENO ? 10 : r.bytes != 0 || r.error != EBADF ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A descriptor left non-blocking by whoever shares it is waited for: the read returns the
// bytes written later, not EAGAIN, and lines become entries as they come.
TEST(DescriptorInput, ANonBlockingPipeIsWaitedFor) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(ends[1], "14.2\n", 5), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(ends[1], "7.1", 3), 3);
        ::close(ends[1]);
    });
    DescriptorInput in(ends[0]);
    LineReader reader(in);
    std::vector<std::string> entries;
    while (auto e = reader.next()) entries.emplace_back(*e);
    writer.join();
    EXPECT_EQ(entries, (std::vector<std::string>{"14.2", "7.1"}));
    EXPECT_EQ(reader.readError(), 0);
    ::close(ends[0]);
}

} // namespace
} // namespace antena
