// `torvale print DOC --lp` and `--raw-lp` against a real CUPS: a scratch
// cupsd with a cups-pdf queue and a raw file: queue, and what arrived read
// back (the PDF's text with pdftotext, the raw bytes exactly).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <unistd.h>

#include "outside_tools.hpp"
#include "support/run_torvale.hpp"

extern char** environ;

namespace tv {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::run_torvale;
using testing::ScratchDir;

using testing::have;

void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A page description for the raw queue: its one filter passes the job through.
std::string raw_ppd(const fs::path& filter) {
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"RAW.PPD\"\n*Manufacturer: \"Scratch\"\n*Product: \"(Raw)\"\n"
           "*ModelName: \"Raw capture\"\n*ShortNickName: \"Raw capture\"\n*NickName: \"Raw capture\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
           "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
           "*cupsFilter: \"application/vnd.cups-raw 0 " + filter.string() + "\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n*CloseUI: *PageSize\n"
           "*DefaultImageableArea: Letter\n*ImageableArea Letter: \"0 0 612 792\"\n*DefaultPaperDimension: Letter\n"
           "*PaperDimension Letter: \"612 792\"\n";
}

// A cupsd of our own, on a socket in a scratch folder, stopped at the end.
class ScratchCups {
public:
    explicit ScratchCups(const ScratchDir& dir) : root_(dir / "cups") {
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "out", "filter"}) fs::create_directories(root_ / sub);
        // The filters and backends run as the lp user: their folders must let them in.
        for (const char* sub : {"tmp", "out"}) fs::permissions(root_ / sub, fs::perms::all | fs::perms::sticky_bit);
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        socket_ = (root_ / "cups.sock").string();
        write(root_ / "conf/cupsd.conf", "Listen " + socket_ + "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        const std::string r = root_.string();
        write(root_ / "conf/cups-files.conf", "ServerRoot " + r + "/conf\nRequestRoot " + r + "/spool\nCacheDir " + r +
                                                  "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nErrorLog " + r +
                                                  "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                                                  "/log/page_log\nFileDevice Yes\n");
        write(root_ / "filter/passthrough", "#!/bin/sh\nexec cat \"${6:--}\"\n");
        fs::permissions(root_ / "filter/passthrough", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                          fs::perms::others_read | fs::perms::others_exec);
        write(root_ / "raw.ppd", raw_ppd(root_ / "filter/passthrough"));

        std::vector<std::string> words = {"cupsd", "-f", "-c", (root_ / "conf/cupsd.conf").string(), "-s",
                                          (root_ / "conf/cups-files.conf").string()};
        std::vector<char*> args;
        for (auto& w : words) args.push_back(w.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (root_ / "log/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawnp(&pid_, "cupsd", &actions, nullptr, args.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        for (int k = 0; k < 50 && pid_ && !running(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~ScratchCups() {
        if (pid_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        ::unsetenv("CUPS_SERVER");
    }

    bool running() const { return std::system("lpstat -r >/dev/null 2>&1") == 0; }
    std::string why_not() const {
        std::ifstream in(root_ / "log/out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path& root() const { return root_; }

    // Waits until no job is left; false after the time runs out.
    bool idle() const {
        for (int k = 0; k < 300; ++k) {
            FILE* p = ::popen("lpstat -o 2>/dev/null", "r");
            char c;
            const bool jobs = p && std::fread(&c, 1, 1, p) == 1;
            if (p) ::pclose(p);
            if (!jobs) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    fs::path root_;
    std::string socket_;
    pid_t pid_ = 0;
};

TEST(CupsPrint, TheDrawnPdfAndTheRawStreamArriveAtTheirQueues) {
    if (!have("cupsd") || !have("lp") || !have("lpadmin")) GTEST_SKIP() << "CUPS is not installed (scripts/setup.sh installs cups)";
    ScratchDir dir;
    ScratchCups cups(dir);
    if (!cups.running()) GTEST_SKIP() << "cupsd cannot start here: " << cups.why_not();
    const std::string raw_out = (cups.root() / "out/raw.out").string();
    const bool pdf_queue = fs::exists("/usr/lib/cups/backend/cups-pdf");
    auto r = run_command(dir, {"/bin/sh", "-c",
                               "lpadmin -p RAW -v file://" + raw_out + " -P '" + (cups.root() / "raw.ppd").string() + "' -E" +
                                   (pdf_queue ? " && lpadmin -p PDF -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E" : "")});
    ASSERT_EQ(r.status, 0) << r.err;

    fs::copy_file(testing::examples_dir() / "LETTER.DOC", dir / "LETTER.DOC");
    fs::copy_file(testing::examples_dir() / "FOOTNOTE.DOC", dir / "FOOTNOTE.DOC");
    // The raw queue gets exactly the bytes the printer would have got.
    r = run_torvale(dir, {"print", "LETTER.DOC", "--raw-lp", "RAW"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("request id is RAW-"), std::string::npos) << r.err;
    ASSERT_TRUE(cups.idle());
    const auto printed = run_torvale(dir, {"run", "propprint", "--doc", "LETTER.DOC", "--request", "2", "--printer", "LETTER.PRN"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    ASSERT_TRUE(fs::exists(raw_out));
    EXPECT_EQ(dir.read("cups/out/raw.out"), dir.read("LETTER.PRN"));

    // The stand-in editor with the setting: its print job goes to the queue too
    // (the print reads the keyboard once a line: the idle reads are for it).
    fs::remove(raw_out);
    const auto edited = run_torvale(dir, {"edit", "LETTER.DOC", "--keys", "<F9>P<idle:200><Ctrl-Q>"}, {"TORVALE_PRINT_TO=raw-lp:RAW"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    ASSERT_TRUE(cups.idle());
    ASSERT_TRUE(fs::exists(raw_out));
    EXPECT_EQ(dir.read("cups/out/raw.out"), dir.read("PRINTER.OUT"));
    EXPECT_EQ(dir.read("PRINTER.OUT"), dir.read("LETTER.PRN"));

    // A destination CUPS does not know: lp's own words, status 2.
    r = run_torvale(dir, {"print", "LETTER.DOC", "--lp", "NOSUCH"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "torvale: print: lp -d NOSUCH: The printer or class does not exist.\n");

    if (!pdf_queue || !have("pdftotext")) GTEST_SKIP() << "cups-pdf or pdftotext is not installed";
    // The PDF queue: cups-pdf writes what it got into the job owner's PDF
    // folder; its file counts once it is whole (cups-pdf writes it in place).
    const fs::path home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    // cups-pdf names its file by the job's title: a name of this run's own
    // keeps another test run on this machine (whose scratch cupsd numbers
    // its jobs alike) from taking this file or leaving one of the same name.
    const std::string name = "L" + std::to_string(::getpid() % 100000) + ".DOC";
    fs::copy_file(dir / "LETTER.DOC", dir / name);
    std::error_code ec;
    // A file left by an earlier run under the same name counts as new only
    // when its time changes.
    std::map<fs::path, fs::file_time_type> before;
    for (const auto& e : fs::directory_iterator(home / "PDF", ec)) before[e.path()] = fs::last_write_time(e.path(), ec);
    r = run_torvale(dir, {"print", name, "--lp", "PDF"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(cups.idle());
    fs::path arrived;
    testing::TorvaleRun info;
    for (int k = 0; k < 300; ++k) {
        if (arrived.empty())
            for (const auto& e : fs::directory_iterator(home / "PDF", ec))
                if (e.path().extension() == ".pdf" &&
                    (!before.count(e.path()) || before[e.path()] != fs::last_write_time(e.path(), ec)))
                    arrived = e.path();
        if (!arrived.empty()) {
            info = run_command(dir, {"/bin/sh", "-c", "pdfinfo '" + arrived.string() + "' && pdftoppm -r 20 -gray -f 1 -l 1 '" +
                                                          arrived.string() + "' " + (dir / "page").string()});
            if (info.status == 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(arrived.empty()) << "no PDF of " << name << " arrived in " << (home / "PDF");
    // cups-pdf turns what it gets into PostScript and back (pdftops, then
    // ghostscript), which draws the glyphs without a text layer: so what
    // arrived is checked by its pages, its title and the ink on them.
    fs::remove(arrived, ec);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("(" + name + ")"), std::string::npos) << info.out;
    const std::string page = dir.read("page-1.pgm");
    const long dark = std::count_if(page.begin() + static_cast<long>(std::min<std::size_t>(page.size(), 15)), page.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 128; });
    EXPECT_GT(dark, 50) << "the first page arrived blank";
}

}  // namespace
}  // namespace tv
