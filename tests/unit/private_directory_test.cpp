// The run's temporary directory: removed at any depth without following a link, locked while
// it is used, and taken by a later run only when it was left by one that is gone.
#include "posix/private_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

class Scratch {
  public:
    Scratch() {
        char pattern[] = "/tmp/antena-private-test.XXXXXX";
        path_ = ::mkdtemp(pattern);
        const char* old = std::getenv("TMPDIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~Scratch() {
        if (hadOld_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::system(("chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries(const std::string& sub = "") const {
        std::vector<std::string> out;
        const std::string dir = sub.empty() ? path_ : path_ + "/" + sub;
        const std::string command = "ls -A '" + dir + "' 2>/dev/null";
        std::FILE* p = ::popen(command.c_str(), "r");
        char line[4096];
        while (p && std::fgets(line, sizeof line, p)) {
            std::string name = line;
            if (!name.empty() && name.back() == '\n') name.pop_back();
            out.push_back(name);
        }
        if (p) ::pclose(p);
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string path_, old_;
    bool hadOld_ = false;
};

// A chain of `depth` directories below `top`, each made relative to the one above (so that no
// path is ever longer than a name), with a file in every tenth one.
void makeChain(const std::string& top, int depth) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0700), 0) << level;
        if (level % 10 == 0) ::close(::openat(fd, "f", O_CREAT | O_WRONLY, 0600));
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ::close(fd);
}

// Whatever a run leaves, at any depth, goes, and nothing outside the tree goes with it: links
// (to a directory, to a file) are removed, never followed.
TEST(RemoveTree, AnyDepthAndNeverThroughALink) {
    Scratch s;
    const std::string outside = s.path() + "/outside";
    ::mkdir(outside.c_str(), 0700);
    std::ofstream(outside + "/canary") << "stays";
    const struct {
        const char* name;
        int depth;
    } cases[] = {{"65 levels", 65}, {"70 levels", 70}, {"3000 levels", 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tree = s.path() + "/tree";
        ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
        makeChain(tree, c.depth);
        ASSERT_EQ(::symlink(outside.c_str(), (tree + "/to-outside").c_str()), 0);
        ASSERT_EQ(::symlink((outside + "/canary").c_str(), (tree + "/to-canary").c_str()), 0);
        ASSERT_EQ(::mkfifo((tree + "/fifo").c_str(), 0600), 0);
        // Directories this user cannot read, write or enter.
        ASSERT_EQ(::mkdir((tree + "/locked").c_str(), 0700), 0);
        std::ofstream(tree + "/locked/file") << "x";
        ASSERT_EQ(::mkdir((tree + "/locked/sub").c_str(), 0700), 0);
        ::chmod((tree + "/locked/sub").c_str(), 0);
        ::chmod((tree + "/locked").c_str(), 0);
        // A wide directory, read again from the start after each subdirectory.
        for (int k = 0; k < 200; ++k) {
            const std::string sub = tree + "/wide" + std::to_string(k);
            ::mkdir(sub.c_str(), 0700);
            std::ofstream(sub + "/f") << k;
        }
        EXPECT_TRUE(removeTree(tree));
        EXPECT_EQ(s.entries(), std::vector<std::string>{"outside"});
        EXPECT_EQ(s.entries("outside"), std::vector<std::string>{"canary"});
    }
    // A link is no tree to remove.
    const std::string link = s.path() + "/link";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_FALSE(removeTree(link));
    EXPECT_EQ(s.entries("outside"), std::vector<std::string>{"canary"});
}

// Holds `path` locked in another process until the returned pipe end is closed.
pid_t holdLocked(const std::string& path, int& release) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[1]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(1);
        char byte;
        while (::read(ends[0], &byte, 1) > 0) {
        }
        std::_Exit(0);
    }
    ::close(ends[0]);
    release = ends[1];
    return pid;
}

// Only directories of the run's own name, of this user's, that nobody holds locked are taken;
// a live directory is locked as long as it lives.
TEST(AbandonedDirectories, OnlyUnlockedOnesOfTheRunsNameAndUser) {
    Scratch s;
    const std::string stem = "antena-test-run";
    auto make = [&](const std::string& name) {
        std::string path = s.path() + "/" + name;
        ::mkdir(path.c_str(), 0700);
        makeChain(path, 80);
        return path;
    };
    make(stem + ".aB3dE9");                          // abandoned
    const std::string held = make(stem + ".Held01"); // held by a live process
    for (const std::string& other :
         std::vector<std::string>{stem + ".abc12", stem + ".abc1234", stem + "x.abc123",
                                  stem + ".ab-123", "other.abc123"})
        make(other);
    std::ofstream(s.path() + "/" + stem + ".File01") << "a file of the name";
    ::mkdir((s.path() + "/target").c_str(), 0700);
    std::ofstream(s.path() + "/target/canary") << "stays";
    ::symlink((s.path() + "/target").c_str(), (s.path() + "/" + stem + ".Link01").c_str());
    bool root = ::geteuid() == 0;
    if (root) ::chown(make(stem + ".Other1").c_str(), 65534, 65534); // another user's
    int release = -1;
    const pid_t holder = holdLocked(held, release);
    ASSERT_GT(holder, 0);
    // The holder has its lock once a lock of ours fails.
    for (int i = 0; i < 500; ++i) {
        const int fd = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        if (busy) break;
        ::usleep(10000);
    }
    PrivateDirectory live(stem.c_str());
    ASSERT_EQ(live.error(), 0);
    std::ofstream(live.path() + "/deck") << "EN";
    const std::string liveName = live.path().substr(s.path().size() + 1);

    removeAbandonedDirectories(stem.c_str());
    std::vector<std::string> want = {
        stem + ".abc12",  stem + ".abc1234", stem + ".ab-123", stem + ".File01", stem + ".Held01",
        stem + ".Link01", stem + "x.abc123", "other.abc123",   "target",         liveName};
    if (root) want.push_back(stem + ".Other1");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(s.entries(), want);
    EXPECT_EQ(s.entries(liveName), std::vector<std::string>{"deck"});
    EXPECT_EQ(s.entries("target"), std::vector<std::string>{"canary"});

    // The holder gone, its directory is abandoned too.
    ::close(release);
    int status = 0;
    ::waitpid(holder, &status, 0);
    removeAbandonedDirectories(stem.c_str());
    want.erase(std::find(want.begin(), want.end(), stem + ".Held01"));
    EXPECT_EQ(s.entries(), want);
}

// The directory itself: private, locked while it lives, gone with all it holds after.
TEST(PrivateDirectory, LockedWhileItLivesGoneAfter) {
    Scratch s;
    std::string path;
    {
        PrivateDirectory dir("antena-test-run");
        ASSERT_EQ(dir.error(), 0);
        path = dir.path();
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_GE(dir.lockDescriptor(), 0);
        const int other = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
        makeChain(path, 100);
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_TRUE(s.entries().empty());
}

} // namespace
} // namespace antena
