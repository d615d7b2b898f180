// SPDX-License-Identifier: GPL-3.0-or-later
// The store under faults and attack: failures and kills at every step of a
// write or a recovery, links and foreign folders, hostile files.

#include "ErrorOf.h"
#include "model/ParameterValues.h"
#include "settings/RegFormat.h"
#include "settings/SettingsSets.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> SetsIn(const std::string &path)
{
    tSettingsStore store(path);
    return settings::ListSettingsSets(store);
}

class StoreFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarvel-faults-XXXXXX";
        root = ::mkdtemp(pattern);
        folder = root + "/Orwen";
        path = folder + "/Tavelin.reg";
    }
    void TearDown() override
    {
        // Folders made read-only by a test are opened again first.
        std::error_code ignored;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root, ignored);
    }

    // Two writes: the store holds "first" and "second", the backup "first".
    void StoreTwoSets()
    {
        tSettingsStore store(path);
        settings::StoreSettingsSet(store, "first", tParameterValues());
        settings::StoreSettingsSet(store, "second", tParameterValues());
    }

    // Runs the action in a child whose store ends the process at `step`.
    void KilledAt(const char *step, const std::function<void(tSettingsStore &)> &action)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            tSettingsStore store(path);
            store.SetStepHook([step](const char *reached) {
                if (std::string(reached) == step)
                    ::_exit(9);
            });
            action(store);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }

    std::string root, folder, path;
};

const char *const kRecoverySteps[] = {"aside", "temporary-created", "temporary-written", "temporary-synced",
                                      "renamed", "unreadable-removed"};

// An unreadable store with a good backup: whatever step a kill or a failure
// hits, the next start still finds the user's sets, and the backup keeps them.
TEST_F(StoreFaultTest, RecoveryKilledOrFailingAtEveryStepKeepsTheBackup)
{
    for (const char *step : kRecoverySteps) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(folder);
        StoreTwoSets();
        const std::string backup = ReadAll(path + ".bak");
        WriteText(path, "garbage");
        KilledAt(step, [](tSettingsStore &store) { settings::ListSettingsSets(store); });
        EXPECT_EQ(ReadAll(path + ".bak"), backup);
        EXPECT_EQ(SetsIn(path), std::vector<std::string>{"first"});
        // The first start after it writes its sets; the backup still ends up
        // with the user's set, never with a store made from nothing.
        tSettingsStore store(path);
        settings::EnsureStartingSets(store, tParameterValues());
        settings::StoreSettingsSet(store, "(from last session)", tParameterValues());
        EXPECT_NE(ReadAll(path + ".bak").find(std::string("f\0i\0r\0s\0t", 9)), std::string::npos);
    }

    // A write that fails (a full disk, say) at each step where it can.
    for (const char *step : {"temporary-created", "temporary-written", "temporary-synced"}) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(folder);
        StoreTwoSets();
        const std::string backup = ReadAll(path + ".bak");
        WriteText(path, "garbage");
        tSettingsStore store(path);
        std::vector<std::string> notices;
        store.SetNoticeHandler([&](const std::string &text) { notices.push_back(text); });
        store.SetStepHook([step](const char *reached) {
            if (std::string(reached) == step)
                throw std::runtime_error("injected failure");
        });
        EXPECT_EQ(settings::ListSettingsSets(store), std::vector<std::string>{"first"});
        EXPECT_EQ(ReadAll(path + ".bak"), backup);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("writing them back failed (injected failure)"), std::string::npos) << notices[0];
        EXPECT_EQ(notices[0].find("restored from the backup"), std::string::npos) << notices[0];
        store.SetStepHook(nullptr);
        EXPECT_EQ(settings::ListSettingsSets(store), std::vector<std::string>{"first"}) << "recovered on the next try";
    }
}

TEST_F(StoreFaultTest, AMissingStoreIsReadFromItsBackup)
{
    StoreTwoSets();
    ::unlink(path.c_str());
    tSettingsStore store(path);
    std::vector<std::string> notices;
    store.SetNoticeHandler([&](const std::string &text) { notices.push_back(text); });
    EXPECT_EQ(settings::ListSettingsSets(store), std::vector<std::string>{"first"});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("is missing"), std::string::npos);
    EXPECT_NE(notices[0].find("restored from the backup"), std::string::npos);
    // The start's own writes then keep the user's set.
    settings::EnsureStartingSets(store, tParameterValues());
    settings::StoreSettingsSet(store, "(from last session)", tParameterValues());
    EXPECT_NE(SetsIn(path), std::vector<std::string>{});
    EXPECT_EQ(SetsIn(path).front(), "(from last session)");
    EXPECT_NE(ReadAll(path + ".bak").find(std::string("f\0i\0r\0s\0t", 9)), std::string::npos);
}

TEST_F(StoreFaultTest, OnlyAReadableStoreBecomesTheBackup)
{
    StoreTwoSets();
    const std::string backup = ReadAll(path + ".bak");
    WriteText(path, "written by something else, cut short");
    tSettingsStore store(path);
    tRegistryTree tree;
    tree.Create("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\new");
    store.Write(tree);
    EXPECT_EQ(ReadAll(path + ".bak"), backup);
}

// A store reads its file once while nothing else changes it, but what others
// write, replaced or edited in place to the same size, shows at its next read,
// and a file cut by something else never becomes its backup.
TEST_F(StoreFaultTest, OneStoreSeesWhatOthersWrote)
{
    tSettingsStore mine(path);
    settings::StoreSettingsSet(mine, "first", tParameterValues());
    EXPECT_EQ(settings::ListSettingsSets(mine), (std::vector<std::string>{"first"}));
    tSettingsStore other(path);
    settings::StoreSettingsSet(other, "second", tParameterValues());
    EXPECT_EQ(settings::ListSettingsSets(mine), (std::vector<std::string>{"first", "second"}));
    std::string text = ReadAll(path);
    const std::u16string name = u"second";
    const std::string bytes(reinterpret_cast<const char *>(name.data()), name.size() * 2);
    const size_t at = text.find(bytes);
    ASSERT_NE(at, std::string::npos);
    text[at] = 'z'; // "zecond", in place, the same size
    WriteText(path, text);
    EXPECT_EQ(settings::ListSettingsSets(mine), (std::vector<std::string>{"first", "zecond"}));

    settings::StoreSettingsSet(mine, "third", tParameterValues());
    const std::string backup = ReadAll(path + ".bak");
    WriteText(path, "written by something else, cut short");
    tRegistryTree tree;
    tree.Create("HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\new");
    mine.Write(tree);
    EXPECT_EQ(ReadAll(path + ".bak"), backup);
}

TEST_F(StoreFaultTest, KilledWritersLeaveNoTemporaryFilesBehind)
{
    StoreTwoSets();
    for (const char *step : {"temporary-created", "temporary-written", "temporary-synced", "backup-linked"})
        KilledAt(step, [](tSettingsStore &store) { settings::StoreSettingsSet(store, "third", tParameterValues()); });
    const std::string listing = "ls -a '" + folder + "' | grep -c tmp";
    EXPECT_NE(std::system((listing + " >/dev/null").c_str()), 256) << "the kills left temporary files";
    tSettingsStore store(path);
    settings::StoreSettingsSet(store, "fourth", tParameterValues());
    EXPECT_EQ(std::system((listing + " >/dev/null").c_str()), 256) << "grep found no temporary file";
}

// Names a write might use, planted as links to a file of the user's own:
// the file is never written through them (the random part of the name is
// not guessed here, but a link under the backup's temporary name is).
TEST_F(StoreFaultTest, PlantedLinksAreNeverWrittenThrough)
{
    StoreTwoSets();
    const std::string victim = root + "/victim";
    WriteText(victim, "precious");
    ::chmod(victim.c_str(), 0600);
    const std::string pid = std::to_string(::getpid());
    for (int n = 0; n < 300; ++n) {
        const std::string link = path + ".tmp-" + pid + "-" + std::to_string(n);
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    }
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".bak.tmp-" + pid).c_str()), 0);
    tSettingsStore store(path);
    for (int i = 0; i < 5; ++i)
        settings::StoreSettingsSet(store, "again" + std::to_string(i), tParameterValues());
    EXPECT_EQ(ReadAll(victim), "precious");
    struct stat info {};
    ASSERT_EQ(::lstat((path + ".bak").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(StoreFaultTest, AFolderOthersCanWriteIsRefused)
{
    StoreTwoSets();
    const std::string before = ReadAll(path);
    ::chmod(folder.c_str(), 0777);
    tSettingsStore store(path);
    const std::string error = ErrorOf([&] { settings::StoreSettingsSet(store, "x", tParameterValues()); });
    EXPECT_NE(error.find("can be written by others"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path), before);
    ::chmod(folder.c_str(), 0700);

    if (::geteuid() == 0) {
        // Run as root, the test can give the folder to another user.
        ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
        EXPECT_NE(ErrorOf([&] { settings::StoreSettingsSet(store, "x", tParameterValues()); }).find("another user"),
                  std::string::npos);
        EXPECT_EQ(ReadAll(path), before);
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    }
}

TEST_F(StoreFaultTest, ALinkedStoreIsReplacedWhereTheLinkLeads)
{
    const std::string elsewhere = root + "/dotfiles";
    ::mkdir(elsewhere.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::string target = elsewhere + "/Tavelin.reg";
    {
        tSettingsStore direct(target);
        settings::StoreSettingsSet(direct, "kept", tParameterValues());
    }
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    tSettingsStore store(path);
    settings::StoreSettingsSet(store, "added", tParameterValues());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    EXPECT_EQ(SetsIn(target), (std::vector<std::string>{"added", "kept"}));
    ASSERT_EQ(::lstat((target + ".bak").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(StoreFaultTest, AReadOnlyStoreKeepsItsMode)
{
    StoreTwoSets();
    ::chmod(path.c_str(), 0400);
    const std::string before = ReadAll(path);
    tSettingsStore store(path);
    const std::string error = ErrorOf([&] { settings::StoreSettingsSet(store, "x", tParameterValues()); });
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0400u);
    EXPECT_EQ(ReadAll(path), before);

    ::chmod(path.c_str(), 0640);
    settings::StoreSettingsSet(store, "y", tParameterValues());
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "a write keeps the store's mode";
}

TEST_F(StoreFaultTest, HostileFilesAreRefusedQuickly)
{
    ::mkdir(folder.c_str(), 0700);
    const std::string fifo = root + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = root + "/huge";
    ASSERT_EQ(::truncate((WriteText(huge, ""), huge).c_str(), 100 * 1024 * 1024), 0);
    struct Case {
        std::string target;
        const char *reason;
    } cases[] = {{"/dev/zero", "not a regular file"}, {fifo, "not a regular file"}, {huge, "larger than 64 MiB"}};
    for (const Case &c : cases) {
        ::unlink(path.c_str());
        ASSERT_EQ(::symlink(c.target.c_str(), path.c_str()), 0);
        tSettingsStore store(path);
        const std::string error = ErrorOf([&] { settings::StoreSettingsSet(store, "x", tParameterValues()); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.target << ": " << error;
        // Listing the sets fails the same way: no empty list in its place.
        EXPECT_NE(ErrorOf([&] { settings::ListSettingsSets(store); }).find(c.reason), std::string::npos) << c.target;
    }
}

// A key no registry can hold (too deep, a name too long or empty) is skipped
// with its values; every other key of the file is read.
TEST_F(StoreFaultTest, KeysNoRegistryCanHoldAreSkipped)
{
    std::string longName(256, 'n');
    for (const size_t depth : {size_t{513}, size_t{30'000}, size_t{1'000'000}}) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\good]\r\n\"v\"=dword:00000001\r\n"
                           "[HKEY_CURRENT_USER";
        for (size_t i = 0; i < depth; ++i)
            text += "\\k";
        text += "]\r\n\"lost\"=dword:00000002\r\n[HKEY_CURRENT_USER\\" + longName + "]\r\n[HKEY_CURRENT_USER\\\\x]\r\n"
                "[HKEY_CURRENT_USER\\later]\r\n\"w\"=dword:00000003\r\n";
        std::vector<std::string> skipped;
        const tRegistryTree tree = ParseRegFile(text, &skipped);
        ASSERT_EQ(skipped.size(), 3u) << depth;
        EXPECT_EQ(skipped[0], "line 5: key nested deeper than 512 levels");
        EXPECT_EQ(skipped[1].rfind("line 7: ", 0), 0u) << skipped[1];
        EXPECT_EQ(skipped[2].rfind("line 8: ", 0), 0u) << skipped[2];
        EXPECT_NE(tree.Find("HKEY_CURRENT_USER\\good"), nullptr);
        ASSERT_NE(tree.Find("HKEY_CURRENT_USER\\later"), nullptr);
        EXPECT_NE(tree.Find("HKEY_CURRENT_USER\\later")->Value("w"), nullptr);
    }
    tRegistryTree tree;
    std::string deepest = "HKEY_CURRENT_USER";
    for (size_t i = 1; i < kMaxKeyDepth; ++i)
        deepest += "\\k";
    ASSERT_NE(tree.Create(deepest), nullptr);
    EXPECT_EQ(tree.Create(deepest + "\\k"), nullptr);
    EXPECT_EQ(ParseRegFile(WriteRegFile(tree)), tree);
}

TEST_F(StoreFaultTest, AStoreCutInsideItsLastByteIsUnreadable)
{
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\x]\r\n"
                             "\"RelativeRisk\"=hex:66,66,66,66,66,66,e6,3";
    EXPECT_THROW(ParseRegFile(text), tRegParseError);
    EXPECT_NO_THROW(ParseRegFile(text + "f\r\n"));
}

TEST_F(StoreFaultTest, WithoutHomeTheStoreIsFoundThroughThePasswordDatabase)
{
    const char *home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string found = tSettingsStore::DefaultPath();
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    if (config)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), '/') << found;
    if (const passwd *entry = ::getpwuid(::getuid())) {
        EXPECT_EQ(found, std::string(entry->pw_dir) + "/.config/Orwen/Tavelin.reg");
    }
}

} // namespace

namespace {

// A store that holds three sets and the last session, as a user's does.
void StoreUserSets(const std::string &path)
{
    tSettingsStore store(path);
    tParameterValues values;
    values.SetWhole(tParam::RandomizedOD, 555);
    for (const char *name : {"one", "two", "three", settings::kDemo, settings::kLastSession})
        settings::StoreSettingsSet(store, name, values);
}

// A read that fails for any reason but the file's content is an error naming
// the file and its cause: the first sets are never written over the store,
// and a set is never restored from "nothing".
TEST_F(StoreFaultTest, AFailedReadIsNoEmptyStore)
{
    StoreUserSets(path);
    const std::string before = ReadAll(path);
    for (const char *failing : {"read", "read-backup"}) {
        if (std::string(failing) == "read-backup")
            ::rename(path.c_str(), (path + ".bak").c_str());
        tSettingsStore store(path);
        int failures = 1;
        store.SetStepHook([&](const char *step) {
            if (std::string(step) == failing && failures-- > 0)
                throw std::runtime_error("cannot read \"" + path + "\": Input/output error");
        });
        const std::string error = ErrorOf([&] { settings::EnsureStartingSets(store, tParameterValues()); });
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << failing << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        if (std::string(failing) == "read") {
            EXPECT_EQ(ReadAll(path), before) << "the store is untouched";
            // The next read works: the sets are all there.
            EXPECT_EQ(settings::ListSettingsSets(store).size(), 5u);
        } else {
            EXPECT_NE(::access(path.c_str(), F_OK), 0) << "no new store was started";
            EXPECT_EQ(ReadAll(path + ".bak"), before);
        }
    }
}

// With the store missing, a backup that exists but cannot be read (too
// large, not a regular file) stops every write instead of starting afresh.
TEST_F(StoreFaultTest, AnUnreadableBackupIsNeverRotatedAway)
{
    const struct {
        const char *name;
        std::function<void(const std::string &)> make;
        const char *cause;
    } backups[] = {
        {"over the size limit",
         [](const std::string &bak) {
             WriteText(bak, "");
             ASSERT_EQ(::truncate(bak.c_str(), int64_t{65} << 20), 0);
         },
         "larger than 64 MiB"},
        {"a folder", [](const std::string &bak) { ::mkdir(bak.c_str(), 0700); }, "not a regular file"},
    };
    for (const auto &backup : backups) {
        std::filesystem::remove_all(folder);
        ::mkdir(folder.c_str(), 0700);
        backup.make(path + ".bak");
        tSettingsStore store(path);
        const std::string error = ErrorOf([&] { settings::EnsureStartingSets(store, tParameterValues()); });
        EXPECT_NE(error.find(backup.cause), std::string::npos) << backup.name << ": " << error;
        EXPECT_NE(error.find("nothing is written"), std::string::npos) << error;
        EXPECT_NE(error.find(".bak"), std::string::npos) << error;
        EXPECT_NE(::access(path.c_str(), F_OK), 0) << backup.name << ": no new store was started";
        EXPECT_NE(ErrorOf([&] { settings::StoreSettingsSet(store, "x", tParameterValues()); }), "") << backup.name;
        EXPECT_NE(::access(path.c_str(), F_OK), 0) << backup.name;
    }
}

// In a folder another user could have written to, a link standing as the
// store is not followed, and nothing its target names is renamed or written.
TEST_F(StoreFaultTest, ALinkInAForeignFolderIsNeverFollowed)
{
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0777);
    const std::string thesis = root + "/thesis.txt";
    WriteText(thesis, "chapter one");
    const std::string other = root + "/other.reg";
    {
        tSettingsStore elsewhere(other);
        settings::StoreSettingsSet(elsewhere, "theirs", tParameterValues());
    }
    const std::string otherBytes = ReadAll(other);
    for (const std::string &target : {thesis, other}) {
        ::unlink(path.c_str());
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        tSettingsStore store(path);
        EXPECT_NE(ErrorOf([&] { settings::EnsureStartingSets(store, tParameterValues()); }).find("not followed"),
                  std::string::npos);
        EXPECT_NE(ErrorOf([&] { settings::StoreSettingsSet(store, "mine", tParameterValues()); }), "");
    }
    EXPECT_EQ(ReadAll(thesis), "chapter one");
    EXPECT_EQ(ReadAll(other), otherBytes);
    EXPECT_NE(::access((other + ".bak").c_str(), F_OK), 0);
    for (const char *leftover : {"/thesis.txt.unreadable", "/other.reg.unreadable"})
        EXPECT_NE(std::system(("ls '" + root + "'" + leftover + "* >/dev/null 2>&1").c_str()), 0) << leftover;
}

// An unreadable store that cannot be moved aside (here: in a folder others
// could write to) does not hide the backup; the notice, shown once, says
// that nothing can be written, and nothing is.
TEST_F(StoreFaultTest, AStoreThatCannotBeMovedAsideReadsTheBackup)
{
    StoreUserSets(path);
    ::rename(path.c_str(), (path + ".bak").c_str());
    WriteText(path, "not a registry file");
    ::chmod(folder.c_str(), 0777);
    tSettingsStore store(path);
    std::vector<std::string> notices;
    store.SetNoticeHandler([&](const std::string &text) { notices.push_back(text); });
    EXPECT_EQ(settings::ListSettingsSets(store).size(), 5u);
    EXPECT_EQ(settings::ListSettingsSets(store).size(), 5u);
    ASSERT_EQ(notices.size(), 1u) << "one notice however often the store is read";
    EXPECT_NE(notices[0].find("read from the backup"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("nothing can be written"), std::string::npos) << notices[0];
    EXPECT_NE(ErrorOf([&] { settings::StoreSettingsSet(store, "x", tParameterValues()); }), "");
    EXPECT_EQ(ReadAll(path), "not a registry file");
}

// A key no registry can hold is skipped with one notice naming its line; a
// copy of the file as it was is kept before a write drops the key.
TEST_F(StoreFaultTest, OneBadKeyHidesNoOtherSet)
{
    StoreUserSets(path);
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orwen\\Tavelin\\deep";
    for (int i = 0; i < 600; ++i)
        text += "\\k";
    text += "]\r\n";
    tRegistryTree tree = ParseRegFile(ReadAll(path));
    std::string withDeepKey = WriteRegFile(tree);
    // Re-encoded as UTF-8 text the reader also takes.
    std::string utf8 = Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t *>(withDeepKey.data() + 2),
                                                  (withDeepKey.size() - 2) / 2));
    utf8 += text.substr(text.find("[HKEY"));
    WriteText(path, utf8);
    tSettingsStore store(path);
    std::vector<std::string> notices;
    store.SetNoticeHandler([&](const std::string &note) { notices.push_back(note); });
    EXPECT_EQ(settings::ListSettingsSets(store).size(), 5u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("deeper than 512"), std::string::npos) << notices[0];
    const size_t kept = notices[0].find(".unreadable-");
    ASSERT_NE(kept, std::string::npos) << notices[0];
    settings::StoreSettingsSet(store, "new", tParameterValues());
    EXPECT_EQ(settings::ListSettingsSets(store).size(), 6u);
    EXPECT_EQ(std::system(("grep -q 'k\\\\k\\\\k' '" + folder + "'/Tavelin.reg.unreadable-*").c_str()), 0)
        << "the copy holds the deep key";
}

} // namespace
