// Every output a run, an export or a preview writes, over every kind of
// target: each writer behaves the same. A regular file is replaced keeping
// its mode, a link is written through (a dangling one creates the file it
// names), a FIFO, a device or a folder is refused before anything runs, a
// read-only file or folder is refused with the reason, and a full disk
// leaves the old file whole. No temporary is ever left behind.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "host/editor_defaults.hpp"
#include "shared/document_file.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* name;
    // The command line with the target's path; run in the scratch folder.
    std::function<Args(const std::string&)> args;
    bool valid_seed_needed = false;  // the old file must be a real one (a block file)
};

std::vector<Writer> writers() {
    const auto run = [](Args extra) {
        return with({"run", "TORVALEX", "--keys", "x", "--set", "doc_lines[1]=Saved text", "--set", "last_line=1",
                     "--printer", "P.OUT"},
                    extra);
    };
    return {
        {"--screen", [=](const std::string& t) { return run({"--screen", t}); }},
        {"--attrs", [=](const std::string& t) { return run({"--attrs", t}); }},
        {"--trace", [=](const std::string& t) { return run({"--trace", t}); }},
        {"--save", [=](const std::string& t) { return run({"--save", t}); }},
        {"--block", [=](const std::string& t) { return run({"--block", t}); }, true},
        {"doc export --text", [](const std::string& t) { return Args{"doc", "export", "DOC.QV", "--text", t}; }},
        {"preview --text", [](const std::string& t) { return Args{"preview", "STREAM.OUT", "--text", t}; }},
        {"preview --pdf", [](const std::string& t) { return Args{"preview", "STREAM.OUT", "--pdf", t}; }},
        {"print --text", [](const std::string& t) { return Args{"print", "DOC.QV", "--text", t}; }},
    };
}

// Names in a folder that look like the writer's temporaries.
std::vector<std::string> temporaries_in(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 1 && n[0] == '.' && n.find(".tmp") == std::string::npos && n.rfind('.') != 0) out.push_back(n);
        if (n.find(".tmp") != std::string::npos) out.push_back(n);
    }
    return out;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A small file system that is full, where the system lets us mount one.
class FullDisk {
public:
    explicit FullDisk(const fs::path& at) : at_(at) {
        fs::create_directory(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullDisk() {
        if (mounted_) ::umount(at_.c_str());
    }
    bool mounted() const { return mounted_; }
    // Fills what is left after `keep` has been written.
    void fill() const {
        std::ofstream filler(at_ / "FILLER", std::ios::binary);
        const std::string block(512, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

struct Fixture {
    ScratchDir dir;
    std::string seed;
    explicit Fixture(const Writer& w) {
        SharedBlock b = fresh_block();
        b.doc_lines[1] = "A short document";
        b.attr(1, 0) = 5;
        b.attr(1, 1) = 60;
        b.last_line = 1;
        dir.write("DOC.QV", format_document(b, "DOC.QV"));
        dir.write("STREAM.OUT", "hello\r\n");
        seed = "old contents\n";
        if (w.valid_seed_needed) {
            const auto r = run_command(dir, {testing::torvale_binary(), "run", "TORVALEX", "--keys", "x", "--block", "SEED.BLK"});
            EXPECT_EQ(r.status, 0) << r.err;
            seed = dir.read("SEED.BLK");
            fs::remove(dir / "SEED.BLK");
        }
    }
    TorvaleRun run(const Writer& w, const std::string& target) const {
        Args argv = {testing::torvale_binary()};
        for (auto& a : w.args(target)) argv.push_back(a);
        return run_command(dir, argv);
    }
};

TEST(WriterTargets, EveryWriterTreatsEveryKindOfTargetAlike) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        {  // a regular file: replaced, its mode kept
            Fixture f(w);
            f.dir.write("OUT", f.seed);
            ::chmod((f.dir / "OUT").c_str(), 0640);
            const auto r = f.run(w, "OUT");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(f.dir.read("OUT"), f.seed);
            EXPECT_EQ(mode_of(f.dir / "OUT"), 0640u);
            EXPECT_EQ(temporaries_in(f.dir.path()), std::vector<std::string>{});
        }
        {  // a symbolic link and a dangling one: written through, the links stay
            Fixture f(w);
            fs::create_directory(f.dir / "real");
            f.dir.write("real/OUT", f.seed);
            fs::create_symlink("real/OUT", f.dir / "LINK");
            fs::create_symlink("real/NEW", f.dir / "DANGLING");
            auto r = f.run(w, "LINK");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::is_symlink(f.dir / "LINK"));
            EXPECT_NE(f.dir.read("real/OUT"), f.seed);
            r = f.run(w, "DANGLING");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::is_symlink(f.dir / "DANGLING"));
            EXPECT_TRUE(fs::is_regular_file(f.dir / "real/NEW"));
        }
        {  // a FIFO, a device, a folder: refused before the job, left as they are
            Fixture f(w);
            ASSERT_EQ(::mkfifo((f.dir / "FIFO").c_str(), 0600), 0);
            fs::create_directory(f.dir / "FOLDER");
            for (const std::string target : {"FIFO", "/dev/full", "FOLDER"}) {
                const auto r = f.run(w, target);
                EXPECT_EQ(r.status, 2) << target << ": " << r.err;
                EXPECT_NE(r.err.find(target), std::string::npos) << r.err;
            }
            EXPECT_TRUE(fs::is_fifo(f.dir / "FIFO"));
            EXPECT_TRUE(fs::is_directory(f.dir / "FOLDER"));
            EXPECT_TRUE(fs::is_character_file("/dev/full"));
        }
        {  // a read-only file, a file in a read-only folder: refused with the reason, kept
            Fixture f(w);
            f.dir.write("RO", f.seed);
            ::chmod((f.dir / "RO").c_str(), 0444);
            fs::create_directory(f.dir / "rofolder");
            f.dir.write("rofolder/OUT", f.seed);
            ::chmod((f.dir / "rofolder").c_str(), 0555);
            for (const std::string target : {"RO", "rofolder/OUT"}) {
                const auto r = f.run(w, target);
                EXPECT_EQ(r.status, 2) << target << ": " << r.err;
                EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
                EXPECT_EQ(f.dir.read(target), f.seed);
            }
            ::chmod((f.dir / "rofolder").c_str(), 0755);
            EXPECT_EQ(temporaries_in(f.dir.path()), std::vector<std::string>{});
        }
    }
}

TEST(WriterTargets, AFullDiskLeavesTheOldFileWhole) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        Fixture f(w);
        FullDisk disk(f.dir / "full");
        if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs the right to mount tmpfs)";
        f.dir.write("full/OUT", f.seed);
        disk.fill();
        const auto r = f.run(w, "full/OUT");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("full/OUT"), std::string::npos) << r.err;
        EXPECT_EQ(f.dir.read("full/OUT"), f.seed);
        EXPECT_EQ(temporaries_in(f.dir / "full"), std::vector<std::string>{});
    }
}

TEST(WriterTargets, TheNullDeviceTakesTheOutputsThatAreOnlyLookedAt) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        Fixture f(w);
        const bool allowed = std::string(w.name) != "--save" && std::string(w.name) != "--block";
        const auto r = f.run(w, "/dev/null");
        EXPECT_EQ(r.status, allowed ? 0 : 2) << r.err;
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

}  // namespace
}  // namespace tv
