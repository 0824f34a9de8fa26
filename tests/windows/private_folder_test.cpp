// The folder of one simulator run: where it is made, who may use it, and that it goes with
// all it holds, however that was left.
#include "windows/private_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <windows.h>

namespace antena {
namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() /
                ("antena-folder-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(base_);
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(base_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(base_, ignored);
    }
    std::set<std::wstring> entries() const {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(base_))
            names.insert(entry.path().filename().wstring());
        return names;
    }
    static void writeFile(const fs::path& path) { std::ofstream(path) << "left"; }
    fs::path base_;
};

TEST_F(Folders, ANewFolderOfRandomNameGoesWithTheObject) {
    std::wstring first, second;
    {
        const PrivateFolder a(L"antena-nec", base_.wstring());
        const PrivateFolder b(L"antena-nec", base_ / "");
        ASSERT_EQ(a.error(), 0u);
        ASSERT_EQ(b.error(), 0u);
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        for (const std::wstring& path : {first, second}) {
            EXPECT_EQ(fs::path(path).parent_path(), base_);
            const std::wstring name = fs::path(path).filename().wstring();
            EXPECT_EQ(name.rfind(L"antena-nec-", 0), 0u);
            EXPECT_EQ(name.size(), 11u + 16u);
            EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 11), std::wstring::npos);
            EXPECT_TRUE(fs::is_directory(path));
        }
    }
    EXPECT_TRUE(entries().empty());
}

// The folder is made with an access list that gives the user alone every right, on it and
// what is made in it, and takes nothing from the folder above. (Wine keeps no access list on
// disk: it reads one back from the Unix mode, so the list is checked as it is handed over.)
TEST(PrivateFolderAccess, OnlyTheUserMayUseIt) {
    unsigned long error = 1;
    auto* descriptor = const_cast<void*>(userOnlyDescriptor(error));
    ASSERT_NE(descriptor, nullptr) << error;
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(IsValidSecurityDescriptor(descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << control;
    BOOL present = FALSE, defaulted = TRUE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(acl->AceCount, 1u);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(FILE_ALL_ACCESS));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    ASSERT_TRUE(
        GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
    CloseHandle(token);
    EXPECT_TRUE(EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
}

// Read-only files and folders, deep trees, and a link to a folder outside: the link goes, not
// what it points to.
TEST_F(Folders, EverythingInItGoesButWhatALinkPointsTo) {
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside);
    writeFile(outside / "keep.txt");
    bool linked = false;
    {
        const PrivateFolder folder(L"antena-nec", base_.wstring());
        ASSERT_EQ(folder.error(), 0u);
        const fs::path in = folder.path();
        writeFile(in / "deck.out");
        fs::path deep = in;
        for (int i = 0; i < 12; ++i) deep /= "level";
        fs::create_directories(deep);
        writeFile(deep / "file.txt");
        SetFileAttributesW((deep / "file.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        SetFileAttributesW(deep.c_str(), FILE_ATTRIBUTE_READONLY);
        writeFile(in / "read-only.txt");
        SetFileAttributesW((in / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        // Wine says it made the link and makes none; Windows makes one only for a user
        // allowed to.
        CreateSymbolicLinkW((in / "link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
        const DWORD link = GetFileAttributesW((in / "link").c_str());
        linked = link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    EXPECT_EQ(entries(), std::set<std::wstring>{L"outside"});
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    if (!linked) std::printf("(no symbolic link could be made here: the link was not tried)\n");
}

// A path past MAX_PATH, as the system takes it.
std::wstring longPath(const fs::path& path) {
    return L"\\\\?\\" + path.wstring();
}

// Trees deeper than any limit a walk might have and paths longer than MAX_PATH (Wine's own
// limit is the host's, 4,096 bytes; its lookups take the longer the deeper), and wide trees:
// all of it goes.
TEST_F(Folders, TreesOfAnyDepthAndWidthGo) {
    struct Case {
        int depth;
        const wchar_t* name;
        int wide;
    } cases[] = {{65, L"level", 0}, {70, L"level", 0}, {300, L"d", 0}, {1, L"w", 200}};
    for (const Case& c : cases) {
        {
            const PrivateFolder folder(L"antena-nec", base_.wstring());
            ASSERT_EQ(folder.error(), 0u);
            fs::path at = folder.path();
            for (int i = 0; i < c.depth; ++i) {
                at /= c.name;
                ASSERT_TRUE(CreateDirectoryW(longPath(at).c_str(), nullptr)) << i;
            }
            HANDLE f = CreateFileW(longPath(at / "bottom.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            CloseHandle(f);
            for (int i = 0; i < c.wide; ++i) {
                const fs::path sub = at / std::to_wstring(i);
                ASSERT_TRUE(CreateDirectoryW(longPath(sub).c_str(), nullptr));
                writeFile(sub / "file.txt");
            }
        }
        EXPECT_TRUE(entries().empty()) << c.depth << " " << c.wide;
    }
}

// Whether anybody holds the folder, as a later run asks before it takes one.
bool held(const fs::path& path) {
    HANDLE probe =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

// While the run's folder lives it is held, and the run works in it; after, it is gone.
TEST_F(Folders, ALiveFolderIsHeld) {
    std::wstring path;
    {
        const PrivateFolder folder(L"antena-nec", base_.wstring());
        ASSERT_EQ(folder.error(), 0u);
        path = folder.path();
        EXPECT_TRUE(held(path));
        writeFile(fs::path(path) / "deck.nec");
        EXPECT_TRUE(fs::exists(fs::path(path) / "deck.nec"));
        EXPECT_EQ(fs::directory_iterator(path)->path().filename(), "deck.nec");
    }
    EXPECT_FALSE(fs::exists(path));
    const fs::path plain = base_ / "plain";
    fs::create_directories(plain);
    EXPECT_FALSE(held(plain));
}

// Its times an hour back, as a folder made then shows them.
void madeAnHourAgo(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 3600ULL * 10000000ULL;
    const FILETIME then{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, &then, &then, &then));
    CloseHandle(h);
}

// What a killed program's run left goes at the next run. A live run's folder, one just made
// (it may not be locked yet), one another process works in, and whatever is not a run's
// folder, stay.
TEST_F(Folders, AbandonedFoldersGoAndNothingElse) {
    const fs::path abandoned = base_ / "antena-nec-0123456789abcdef";
    fs::create_directories(abandoned / "sub" / "deeper");
    writeFile(abandoned / "deck.out");
    writeFile(abandoned / "sub" / "deeper" / "file.txt");
    SetFileAttributesW((abandoned / "deck.out").c_str(), FILE_ATTRIBUTE_READONLY);
    madeAnHourAgo(abandoned);
    const fs::path young = base_ / "antena-nec-00000000ffffffff";
    fs::create_directories(young);
    const fs::path worked = base_ / "antena-nec-11111111eeeeeeee";
    fs::create_directories(worked);
    madeAnHourAgo(worked);
    // Held as a process's current folder is.
    HANDLE current = CreateFileW(worked.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(current, INVALID_HANDLE_VALUE);
    const std::vector<std::wstring> others = {L"antena-nec-0123456789abcdeg", // not a run's digits
                                              L"antena-nec-0123456789abcde",  // one short
                                              L"antena-nec2c-0123456789abcdef",
                                              L"other-0123456789abcdef"};
    for (const std::wstring& name : others) {
        fs::create_directories(base_ / name);
        writeFile(base_ / name / "keep.txt");
        madeAnHourAgo(base_ / name);
    }
    writeFile(base_ / "antena-nec-fedcba9876543210"); // a file of a run's name
    madeAnHourAgo(base_ / "antena-nec-fedcba9876543210");
    const PrivateFolder live(L"antena-nec", base_.wstring());
    ASSERT_EQ(live.error(), 0u);
    writeFile(fs::path(live.path()) / "deck.nec");
    madeAnHourAgo(live.path());
    removeAbandonedFolders(base_.wstring(), L"antena-nec");
    CloseHandle(current);
    std::set<std::wstring> expected(others.begin(), others.end());
    expected.insert(L"antena-nec-fedcba9876543210");
    expected.insert(young.filename().wstring());
    expected.insert(worked.filename().wstring());
    expected.insert(fs::path(live.path()).filename().wstring());
    EXPECT_EQ(entries(), expected);
    EXPECT_TRUE(fs::exists(fs::path(live.path()) / "deck.nec"));
    for (const std::wstring& name : others) EXPECT_TRUE(fs::exists(base_ / name / "keep.txt"));
}

TEST_F(Folders, RemovingWhatIsNotThereIsDone) {
    EXPECT_TRUE(removeFolderTree((base_ / "never-made").wstring()));
    EXPECT_FALSE(fs::exists(base_ / "never-made"));
}

// The user's temporary folder follows TMP, made a full path.
TEST_F(Folders, TheTemporaryFolderFollowsTmp) {
    wchar_t old[MAX_PATH + 1];
    const DWORD hadOld = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
    SetEnvironmentVariableW(L"TMP", base_.c_str());
    EXPECT_EQ(temporaryFolder(), base_.wstring() + L"\\");
    const fs::path previous = fs::current_path();
    fs::current_path(base_);
    SetEnvironmentVariableW(L"TMP", L"relative");
    EXPECT_EQ(temporaryFolder(), (base_ / "relative").wstring() + L"\\");
    fs::current_path(previous);
    SetEnvironmentVariableW(L"TMP", hadOld > 0 ? old : nullptr);
    // A base that is not there: no folder, and why.
    const PrivateFolder none(L"antena-nec", (base_ / "missing").wstring());
    EXPECT_EQ(none.error(), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(none.path().empty());
}

} // namespace
} // namespace antena
