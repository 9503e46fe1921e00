// Safe whole-file writes: temporary in the target's folder, rename, mode and
// links kept, anything but a regular file refused.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "shared/base/errors.hpp"
#include "shared/io/files.hpp"
#include "shared/base/safe_write.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
// stat follows links, so for a link this is the mode of its target.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Names in the folder, to see that no temporary is left behind.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to compare them with a
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

// A child process that runs `set_up`, which calls the wait it is given once
// what it made is in place (the child then waits there to be ended). The
// constructor returns when it does; end() sends a signal and returns how
// the child ended.
class WaitingChild {
public:
    explicit WaitingChild(const std::function<void(const std::function<void()>& wait)>& set_up) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("no fork");
        if (pid_ == 0) {
            set_up([&] {
                (void)::write(ready[1], "r", 1);
                for (;;) ::pause();
            });
            ::_exit(0);
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    int end(int sig) {
        ::kill(pid_, sig);
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
        return status;
    }

private:
    pid_t pid_ = -1;
};

TEST(SafeWrite, ReplacesAFileAndKeepsItsMode) {
    ScratchDir dir;
    dir.write("A.DOC", "old");
    ::chmod((dir / "A.DOC").c_str(), 0640);
    write_file_safely(dir / "A.DOC", "new bytes");
    EXPECT_EQ(dir.read("A.DOC"), "new bytes");
    // The rename puts a new file in place of the old one, so the mode has to be carried over. 0640
    // tells this apart from the 0644 a new file gets under a umask of 022.
    EXPECT_EQ(mode_of(dir / "A.DOC"), 0640u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"A.DOC"});
}

// Each way of flushing replaces the file whole and leaves no temporary;
// an abandoned writer leaves the old file as it was.
TEST(SafeWrite, EveryDurabilityReplacesWholeOrNotAtAll) {
    for (Durability d : {Durability::AtCommit, Durability::Deferred, Durability::BytesAtCommit}) {
        ScratchDir dir;
        dir.write("A.TXT", "old");
        {
            SafeFileWriter out(dir / "A.TXT", d);
            out.write("new ");
            out.write("bytes");
            out.commit();
        }
        {
            SafeFileWriter dropped(dir / "A.TXT", d);
            dropped.write("never seen");
        }
        sync_folder(dir.path());
        sync_folder("");  // the current folder
        EXPECT_EQ(dir.read("A.TXT"), "new bytes") << static_cast<int>(d);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.TXT"})) << static_cast<int>(d);
    }
}

TEST(SafeWrite, ANewFileGetsTheUsualModeLessTheUmask) {
    ScratchDir dir;
    // 0666 less 027 is 0640. The umask belongs to the whole process, so it is put back right after
    // the write, or files made by later tests would change too.
    const mode_t old = ::umask(027);
    write_file_safely(dir / "NEW.DOC", "x");
    ::umask(old);
    EXPECT_EQ(mode_of(dir / "NEW.DOC"), 0640u);
}

TEST(SafeWrite, WritesThroughASymbolicLinkToItsTarget) {
    ScratchDir dir;
    fs::create_directory(dir / "real");
    dir.write("real/T.DOC", "old");
    // The link's text is relative to the folder the link is in. The writer has to follow LINK2 to
    // LINK to real/T.DOC and rename there; a rename onto the link's own name would replace the
    // link with a plain file.
    fs::create_symlink("real/T.DOC", dir / "LINK.DOC");
    fs::create_symlink("LINK.DOC", dir / "LINK2.DOC");  // a chain of links
    write_file_safely(dir / "LINK2.DOC", "through");
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.DOC"));
    EXPECT_TRUE(fs::is_symlink(dir / "LINK2.DOC"));
    EXPECT_EQ(dir.read("real/T.DOC"), "through");
    // A dangling link creates the file it names.
    fs::create_symlink("real/MISSING.DOC", dir / "DANGLING.DOC");
    write_file_safely(dir / "DANGLING.DOC", "made");
    EXPECT_EQ(dir.read("real/MISSING.DOC"), "made");
    EXPECT_TRUE(fs::is_symlink(dir / "DANGLING.DOC"));
}

TEST(SafeWrite, RefusesWhatIsNotARegularFileAndSaysWhatItIs) {
    ScratchDir dir;
    fs::create_directory(dir / "FOLDER");
    // Opening a pipe for writing waits until a reader comes, so the type has to be checked before
    // any open, or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir / "NULLLINK");
    // The two links name each other, so following them never arrives at a file.
    fs::create_symlink("LOOP2", dir / "LOOP1");
    fs::create_symlink("LOOP1", dir / "LOOP2");
    const struct {
        fs::path target;
        std::string words;
    } cases[] = {
        {dir / "FOLDER", "is a folder"},
        {dir / "PIPE", "is a named pipe"},
        {"/dev/null", "is a character device"},
        {dir / "NULLLINK", "is a character device"},
        {dir / "LOOP1", "Too many levels of symbolic links"},
        {dir / "no" / "such" / "folder.doc", "No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            write_file_safely(c.target, "x");
            // Reached only if the write did not throw; the loop still goes on to the other cases.
            ADD_FAILURE() << c.target << " was written";
        } catch (const RunError& e) {
            // The words may stand in either part of the error, so both are joined before the
            // search.
            EXPECT_NE((e.detail + ": " + e.reason).find(c.words), std::string::npos) << e.detail;
            // The message has to name the path the caller gave: for NULLLINK the link itself, not
            // the device behind it.
            EXPECT_NE(e.detail.find(c.target.filename().string()), std::string::npos) << e.detail;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "FOLDER"));
    EXPECT_TRUE(fs::is_fifo(dir / "PIPE"));
}

TEST(SafeWrite, AFolderThatCannotBeWrittenIsErrorSeventyAndTheFileStays) {
    // Permission bits do not hold root back, so the error could not be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    ScratchDir dir;
    fs::create_directory(dir / "ro");
    dir.write("ro/A.DOC", "kept");
    // Read and search stay, write goes. A.DOC itself is not changed, but a temporary cannot be
    // created or renamed in a folder without write permission.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    try {
        write_file_safely(dir / "ro" / "A.DOC", "lost?");
        ADD_FAILURE() << "written";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, err::write_protected);
        EXPECT_NE(e.reason.find("Permission denied"), std::string::npos) << e.detail;
    }
    // Write permission is needed again before anything in this folder can be deleted.
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(dir.read("ro/A.DOC"), "kept");
}

TEST(SafeWrite, AWriterDroppedBeforeCommitLeavesTheOldFile) {
    ScratchDir dir;
    dir.write("A.DOC", "old");
    {
        // The inner block destroys the writer without a commit, which must remove the temporary
        // and leave the target alone.
        SafeFileWriter w(dir / "A.DOC");
        w.write("half of the new");
        EXPECT_EQ(names_in(dir.path()).size(), 2u);  // the temporary sits beside the target
    }
    EXPECT_EQ(dir.read("A.DOC"), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"A.DOC"});
}

TEST(SafeWrite, AnEndingSignalRemovesTheTemporariesAndLeavesTheOldFile) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        ScratchDir dir;
        dir.write("A.DOC", "old");
        WaitingChild child([&](const auto& wait) {
            SafeFileWriter first(dir / "A.DOC");
            first.write("half of the new");
            SafeFileWriter second(dir / "B.DOC");
            second.finish();  // written, waiting for its commit
            wait();
        });
        EXPECT_EQ(names_in(dir.path()).size(), 3u);
        const int status = child.end(sig);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;  // the signal still ends the process
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"A.DOC"}) << sig;
        EXPECT_EQ(dir.read("A.DOC"), "old");
    }
}

// A new file is written without a name where the file system allows: a
// process killed outright (no handler runs) leaves nothing in the folder;
// one that commits leaves exactly the new file.
TEST(SafeWrite, ANewFileKilledBeforeItsCommitLeavesNothing) {
    ScratchDir dir;
    const int probe = ::open(dir.path().c_str(), O_WRONLY | O_TMPFILE, 0600);
    if (probe < 0) GTEST_SKIP() << "this file system has no files without a name";
    ::close(probe);
    WaitingChild child([&](const auto& wait) {
        SafeFileWriter done(dir / "DONE.DOC");
        done.write("whole");
        done.commit();
        SafeFileWriter open(dir / "NEW.DOC");
        open.write("half of the new");
        wait();
    });
    child.end(SIGKILL);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"DONE.DOC"});
    EXPECT_EQ(dir.read("DONE.DOC"), "whole");
}

TEST(SafeWrite, AReadOnlyFileOrFolderIsRefusedByItsModeEvenForTheSuperuser) {
    ScratchDir dir;
    dir.write("RO.DOC", "kept");
    ::chmod((dir / "RO.DOC").c_str(), 0444);
    fs::create_directory(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    for (const fs::path& target : {dir / "RO.DOC", dir / "ro" / "NEW.DOC"}) {
        try {
            write_file_safely(target, "lost?");
            ADD_FAILURE() << target << " written";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, err::write_protected);
            EXPECT_NE(e.detail.find("read-only"), std::string::npos) << e.detail;
        }
        EXPECT_THROW(check_output_target(target), RunError);
    }
    EXPECT_EQ(dir.read("RO.DOC"), "kept");
    EXPECT_FALSE(fs::exists(dir / "ro" / "NEW.DOC"));
    ::chmod((dir / "ro").c_str(), 0755);
}

ino_t inode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_ino;
}

// Whether the file system of `dir` exchanges two names in one step (where
// it cannot, a spare is never kept and replacing falls back to a rename).
bool exchanges_names(const ScratchDir& dir) {
    dir.write(".probe1", "1");
    dir.write(".probe2", "2");
    const bool ok = ::renameat2(AT_FDCWD, (dir / ".probe1").c_str(), AT_FDCWD, (dir / ".probe2").c_str(), RENAME_EXCHANGE) == 0;
    fs::remove(dir / ".probe1");
    fs::remove(dir / ".probe2");
    return ok;
}

// Files replaced one after another with a spare: each gets exactly its new
// bytes (longer or shorter than the file written over) and keeps its mode,
// the file a replacement displaces takes the next one's bytes, and nothing
// but the targets is left once the spare is dropped.
TEST(SpareFile, CarriesEachDisplacedFileToTheNextReplacement) {
    ScratchDir dir;
    const bool exchanges = exchanges_names(dir);
    const std::vector<std::pair<std::string, unsigned>> targets = {{"A.QV", 0640}, {"B.QV", 0604}, {"C.QV", 0600}};
    const std::vector<std::string> news = {"a new and longer text", "b", std::string(10000, 'c')};
    for (const auto& [name, mode] : targets) {
        dir.write(name, "old " + name + std::string(5000, 'o'));
        ::chmod((dir / name).c_str(), mode);
    }
    {
        SpareFile spare;
        ino_t displaced = 0;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const fs::path target = dir / targets[i].first;
            const ino_t old = inode_of(target);
            SafeFileWriter out(target, Durability::Deferred, NullDevice::Refused, &spare);
            out.write(news[i]);
            out.commit();
            if (exchanges && i > 0) {
                EXPECT_EQ(inode_of(target), displaced) << "the file displaced before is written over";
            }
            displaced = old;
            EXPECT_EQ(dir.read(targets[i].first), news[i]);
            EXPECT_EQ(mode_of(target), targets[i].second);
        }
        EXPECT_EQ(names_in(dir.path()).size(), exchanges ? 4u : 3u);  // the last displaced file waits as the spare
    }
    for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(dir.read(targets[i].first), news[i]);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.QV", "B.QV", "C.QV"}));
}

// An old file that someone still reads, or that has another name, is never
// written over: the reader and the other name keep the old bytes.
TEST(SpareFile, AnOldFileOpenElsewhereOrLinkedIsNotWrittenOver) {
    ScratchDir dir;
    dir.write("A.QV", "old a");
    dir.write("B.QV", "old b");
    dir.write("C.QV", "old c");
    dir.write("D.QV", "old d");
    fs::create_hard_link(dir / "C.QV", dir / "C.LINK");
    std::ifstream reader(dir / "A.QV", std::ios::binary);
    {
        SpareFile spare;
        for (const char* name : {"A.QV", "B.QV", "C.QV", "D.QV"}) {
            SafeFileWriter out(dir / name, Durability::Deferred, NullDevice::Refused, &spare);
            out.write(std::string("new ") + name);
            out.commit();
        }
    }
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old a");
    EXPECT_EQ(dir.read("C.LINK"), "old c");
    EXPECT_EQ(dir.read("B.QV"), "new B.QV");
    EXPECT_EQ(dir.read("D.QV"), "new D.QV");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.QV", "B.QV", "C.LINK", "C.QV", "D.QV"}));
}

// A displaced file carries extended attributes (an access list naming
// another user, a note) that belong to it alone: the next file written over
// it must not inherit them.
TEST(SpareFile, AnOldFilesExtendedAttributesDoNotPassToTheNextFile) {
    ScratchDir dir;
    dir.write("A.QV", "old a");
    dir.write("B.QV", "old b");
    if (::setxattr((dir / "A.QV").c_str(), "user.note", "of a", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";
    {
        SpareFile spare;
        for (const char* name : {"A.QV", "B.QV"}) {
            SafeFileWriter out(dir / name, Durability::Deferred, NullDevice::Refused, &spare);
            out.write(std::string("new ") + name);
            out.commit();
        }
    }
    EXPECT_EQ(::getxattr((dir / "B.QV").c_str(), "user.note", nullptr, 0), -1);
    EXPECT_EQ(dir.read("B.QV"), "new B.QV");
}

// A new file whose name someone else takes while it is written replaces
// what took the name, as any replacement does: written straight, finished
// first (a set of files put in place together), and with a spare at hand.
TEST(SafeWrite, ANewFileWhoseNameIsTakenMeanwhileReplacesWhatTookIt) {
    for (int way = 0; way < 3; ++way) {
        ScratchDir dir;
        SpareFile spare;
        SafeFileWriter out(dir / "NEW.QV", Durability::AtCommit, NullDevice::Refused, way == 2 ? &spare : nullptr);
        out.write("ours");
        dir.write("NEW.QV", "theirs, longer");
        if (way == 1) out.finish();
        out.commit();
        EXPECT_EQ(dir.read("NEW.QV"), "ours") << way;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"NEW.QV"}) << way;
    }
}

// A replacement of someone else's file (the superuser writing it) keeps its
// owner and all its permission bits, the set-user and set-group ones too
// (which a change of owner after them would clear); with a spare, the owner
// is that of the file replaced, not of the file the spare was.
TEST(SpareFile, TheNextFileKeepsItsOwnOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser gives files away";
    struct Target {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    const std::vector<Target> targets = {{"A.QV", 1234, 06755}, {"B.QV", 0, 0644}, {"C.QV", 4321, 02775}};
    for (const bool with_spare : {false, true}) {
        ScratchDir dir;
        for (const Target& t : targets) {
            dir.write(t.name, "old");
            ASSERT_EQ(::chown((dir / t.name).c_str(), t.owner, t.owner), 0);
            ASSERT_EQ(::chmod((dir / t.name).c_str(), t.mode), 0);
        }
        SpareFile spare;
        for (const Target& t : targets) {
            SafeFileWriter out(dir / t.name, Durability::Deferred, NullDevice::Refused, with_spare ? &spare : nullptr);
            out.write("new");
            out.commit();
            struct stat st {};
            ASSERT_EQ(::stat((dir / t.name).c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, t.owner) << t.name;
            EXPECT_EQ(st.st_gid, t.owner) << t.name;
            EXPECT_EQ(st.st_mode & 07777, t.mode) << t.name << (with_spare ? " with a spare" : "");
        }
    }
}

// The file a spare holds is removed by an ending signal like a temporary.
TEST(SpareFile, AnEndingSignalRemovesTheSpare) {
    ScratchDir dir;
    if (!exchanges_names(dir)) GTEST_SKIP() << "this file system does not exchange names";
    dir.write("A.QV", "old");
    WaitingChild child([&](const auto& wait) {
        SpareFile spare;
        SafeFileWriter out(dir / "A.QV", Durability::Deferred, NullDevice::Refused, &spare);
        out.write("new");
        out.commit();
        wait();
    });
    EXPECT_EQ(names_in(dir.path()).size(), 2u);
    child.end(SIGTERM);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"A.QV"});
    EXPECT_EQ(dir.read("A.QV"), "new");
}

TEST(SafeWrite, NumberedOutputFilesReplaceTheFileOnlyWhenClosed) {
    ScratchDir dir;
    dir.write("OUT.QV", "old");
    DriveMap drives;
    drives.drives = {dir.path(), dir.path(), dir.path()};
    {
        Files files(drives);
        files.open(2, "A:OUT.QV", FileMode::Output);
        files.write_line(2, "one");
        // While number 2 is open the new text is not under the final name yet; close puts it
        // there.
        EXPECT_EQ(dir.read("OUT.QV"), "old");
        files.close(2);
        EXPECT_EQ(dir.read("OUT.QV"), "one\r\n");
        // This time the inner block ends with number 2 still open. Destroying Files must drop the
        // unfinished output and not commit it, so "one" from the first round stays.
        files.open(2, "A:OUT.QV", FileMode::Output);
        files.write_line(2, "never closed");
    }
    EXPECT_EQ(dir.read("OUT.QV"), "one\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.QV"});
}

}  // namespace
}  // namespace tv
