// Printers that fail are failures: a printer command that ends with a bad
// status is error 25 with that status, and a device or named pipe that does
// not take the bytes within the time-out is error 24 instead of a hang.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "shared/base/errors.hpp"
#include "shared/io/printer.hpp"
#include "support/run_names.hpp"

namespace tv {
namespace {

using namespace std::chrono_literals;

// Sends `bytes` and finishes the job; the failure it ended with, if any.
std::optional<RunError> print_job(Printer& p, const std::string& bytes) {
    try {
        for (std::size_t at = 0; at < bytes.size(); at += 4096) p.send(std::string_view(bytes).substr(at, 4096));
        p.finish();
        return std::nullopt;
    } catch (const RunError& e) {
        return e;
    }
}

TEST(HonestPrinters, ACommandThatFailsIsADeviceFaultWithItsStatus) {
    std::signal(SIGPIPE, SIG_IGN);  // as the programs do: a command that stops reading is a fault, not our end
    const struct {
        const char* target;
        std::size_t bytes;
        const char* words;
    } cases[] = {
        {"|exit 3", 10, "status 3"},
        {"|/nonexistent/cmd 2>/dev/null", 10, "status 127"},
        {"|cat >/dev/null; exit 7", 13u << 20, "status 7"},
        {"|head -c 10 >/dev/null; exit 4", 1u << 20, "status 4"},  // stops reading early
        {"|kill -TERM $$", 10, "signal 15"},
    };
    for (const auto& c : cases) {
        Printer p(c.target, std::nullopt);
        const auto e = print_job(p, std::string(c.bytes, 'x'));
        ASSERT_TRUE(e.has_value()) << c.target;
        EXPECT_EQ(e->number, err::device_fault) << c.target;
        EXPECT_NE((e->detail + ": " + e->reason).find(c.words), std::string::npos) << c.target << ": " << e->what();
    }
    Printer good("|cat >/dev/null", std::nullopt);
    EXPECT_FALSE(print_job(good, std::string(1u << 20, 'x')).has_value());
}

TEST(HonestPrinters, ANamedPipeThatTakesNothingTimesOut) {
    testing::ScratchDir dir;
    const auto fifo = (dir / "LPT").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {  // no reader at all
        Printer p(fifo, std::nullopt);
        p.set_timeout(200ms);
        const auto start = std::chrono::steady_clock::now();
        const auto e = print_job(p, "hello");
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->number, err::device_timeout) << e->what();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
    {  // a reader that opens the pipe and never reads
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        Printer p(fifo, std::nullopt);
        p.set_timeout(200ms);
        const auto e = print_job(p, std::string(1u << 20, 'x'));
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->number, err::device_timeout) << e->what();
        ::close(reader);
    }
    {  // a reader that takes everything, slowly at first
        std::string got;
        std::thread reader([&] {
            std::this_thread::sleep_for(100ms);
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            char buf[65536];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
            ::close(fd);
        });
        Printer p(fifo, std::nullopt);
        p.set_timeout(5s);
        const auto e = print_job(p, std::string(300000, 'y'));
        reader.join();
        EXPECT_FALSE(e.has_value()) << e->what();
        EXPECT_EQ(got, std::string(300000, 'y'));
    }
}

TEST(HonestPrinters, APrintJobToAFailingCommandEndsAtTheErrorScreen) {
    ScratchDir dir;
    const auto r = run_torvale(dir, with(with({"run", "propprint", "--keys", "x<idle:1000>x"}, testing::document_args({"one line<20>"}, 10, 60)),
                                         {"--request", "2", "--printer", "|cat >/dev/null; exit 7", "--get", "error_number"}));
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.get("error_number"), "25");
    EXPECT_NE(r.err.find("status 7"), std::string::npos) << r.err;
    EXPECT_EQ(r.trace, (std::vector<std::string>{"TORVALEX.EXE", "TORVALE.EXE"}));

    ASSERT_EQ(::mkfifo((dir / "LPT").c_str(), 0600), 0);
    const auto t = run_torvale(dir, with(with({"run", "propprint", "--keys", "x<idle:1000>x"}, testing::document_args({"one line<20>"}, 10, 60)),
                                         {"--request", "2", "--printer", "LPT", "--printer-timeout", "0.2", "--get", "error_number"}));
    EXPECT_EQ(t.status, 5) << t.err;
    EXPECT_EQ(t.get("error_number"), "24");
}

}  // namespace
}  // namespace tv
