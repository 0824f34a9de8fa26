// A child's output file read back: only a regular file, never waiting on what stands in its
// place, never more than the bound, and a reason in words whenever it is not read.
#include "posix/output_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace antena {
namespace {

class OutputFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = "/tmp/antena-output-file.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    std::string file(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    std::string dir_;
};

TEST_F(OutputFile, ARegularFileUpToTheBound) {
    const std::string ten = "0123456789";
    const struct {
        std::string text;
        std::size_t most;
        bool read;
    } cases[] = {
        {"", 10, true},
        {ten, 10, true},
        {ten + "x", 10, false},
        {ten, 9, false},
        {std::string(200000, 'y'), 200000, true}, // several blocks
        {std::string(200001, 'y'), 200000, false},
        {std::string("a\0b\r\n", 5), 5, true}, // bytes as they are
    };
    for (const auto& c : cases) {
        const Result<std::string> got = readOutputFile(file("out", c.text), c.most);
        EXPECT_EQ(got.ok(), c.read) << c.text.size() << " of " << c.most;
        if (c.read && got) {
            EXPECT_EQ(*got, c.text);
        }
        if (!c.read && !got) {
            EXPECT_EQ(got.message(), "it is larger than " + std::to_string(c.most) + " bytes");
        }
    }
    EXPECT_EQ(
        readOutputFile(file("big", std::string(3 * 1024 * 1024, 'z')), 2 * 1024 * 1024).message(),
        "it is larger than 2 MiB");
}

// What may stand at the name instead: each said in words, none waited on or read (a FIFO
// with no writer would block a plain open; /dev/zero never ends).
TEST_F(OutputFile, WhatIsNoRegularFileIsSaidNeverRead) {
    ASSERT_EQ(::mkdir(path("directory").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero-link").c_str()), 0);
    ASSERT_EQ(::symlink(file("target", "text").c_str(), path("file-link").c_str()), 0);
    ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling-link").c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {path("directory"), "it is a directory, not a file"},
        {path("fifo"), "it is a FIFO, not a file"},
        {path("zero-link"), "it is a symbolic link, not a file"},
        {path("file-link"), "it is a symbolic link, not a file"},
        {path("dangling-link"), "it is a symbolic link, not a file"},
        {"/dev/null", "it is a device, not a file"},
        {socketPath, "it is a socket, not a file"},
        {path("missing"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const Result<std::string> got = readOutputFile(c.path, 1 << 20);
        ASSERT_FALSE(got.ok()) << c.path;
        EXPECT_EQ(got.message(), c.why) << c.path;
    }
    ::close(listener);
}

} // namespace
} // namespace antena
