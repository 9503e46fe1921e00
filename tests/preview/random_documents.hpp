// Random documents for the preview's property tests, printed in process by
// either print formatter: words (with accented letters), every dot command
// of both formatters, the in-text characters (paragraph marks, soft hyphens,
// fixed blanks, cell separators, wheel exchange points, page breaks, printer
// codes, control characters, raised, lowered and underlined text), headers
// and footers, and either driver's printer set-up.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/editor_defaults.hpp"
#include "host/hand_off_loop.hpp"
#include "host/registry.hpp"
#include "shared/base/escapes.hpp"
#include "shared/console/scripted_backend.hpp"
#include "shared/io/files.hpp"
#include "shared/io/printer.hpp"
#include "window/driver.hpp"

namespace tv::preview_test {

// How wild a document is: Text keeps to what prints as words (letters,
// accents, justification, centring, alignment, pitch, spacing, headers and
// footers); Any adds everything a document may hold, plain print's
// microspacing among it (letters set closer or wider than their cells).
enum class Mix { Text, Any };

struct RandomDocument {
    SharedBlock block;
    std::string program;  // propprint or plainprint
};

class DocumentMaker {
public:
    explicit DocumentMaker(uint32_t seed) : rng_(seed) {}

    RandomDocument make(Mix mix) {
        RandomDocument d{fresh_block(), pick(2) ? "plainprint" : "propprint"};
        SharedBlock& b = d.block;
        const int driver = static_cast<int>(pick(3));  // none, DRIVER1, DRIVER2
        if (driver > 0) install(b, driver);
        // What the editor sets: escape before the dot-matrix commands; and
        // as `torvale print` does, the daisy wheel's own reverse feed when
        // no driver gave one.
        b.command_prefix = "\x1B";
        if (b.reverse_feed_code == 0 && b.printer_type != 0) b.reverse_feed_code = 'D';
        if (mix == Mix::Any && pick(4) == 0) b.blank_string = pick(2) ? "*" : "_";
        b.page_length = static_cast<int16_t>(20 + pick(47));
        b.top_margin = static_cast<int16_t>(pick(8));
        b.lines_per_page = static_cast<int16_t>(std::max<int>(4, b.page_length - b.top_margin - 2 - static_cast<int>(pick(6))));
        b.line_spacing = 1;
        if (pick(3) == 0) {
            b.header_texts[1] = words(3) + " #";
            b.format_values[0] = 10;
            b.format_values[1] = 60;
        }
        if (pick(3) == 0) {
            b.footer_texts[1] = words(2) + "\\" + words(1);
            b.format_values[2] = 10;
            b.format_values[3] = 60;
        }
        const int lines = 3 + static_cast<int>(pick(40));
        int n = 0;
        while (n < lines && n < 1000) {
            // Lines that stay on the paper (85 columns wide) with a shift of 2.
            const int left = 5 + static_cast<int>(pick(10)), length = 30 + static_cast<int>(pick(static_cast<uint32_t>(80 - 2 - left - 30)));
            ++n;
            b.doc_lines[static_cast<std::size_t>(n)] = line(mix, length);
            b.attr(n, 0) = static_cast<int16_t>(left);
            b.attr(n, 1) = static_cast<int16_t>(length);
        }
        b.last_line = static_cast<int16_t>(n);
        return d;
    }

private:
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

    std::string word() {
        static const char* const plain[] = {"the", "printer", "Margin", "index", "a", "I", "M", "wheel", "Willow", "jib", "lamp", "Boston",
                                            "order", "3.50", "(note)", "x-ray", "Quit", "mmm", "ill", "today"};
        static const char* const accented[] = {"Cr\x8Ame", "br\x96l\x82" "e", "M\x81ller", "se\xA4or", "\x8E" "rger", "\x90t\x82",
                                               "gar\x87on", "na\x8Bve", "\x85", "\xA8qu\x82?", "\x91on", "\x99l"};
        return pick(5) == 0 ? accented[pick(std::size(accented))] : plain[pick(std::size(plain))];
    }
    std::string words(int count) {
        std::string s;
        for (int k = 0; k < count; ++k) s += (k ? " " : "") + word();
        return s;
    }

    std::string line(Mix mix, int length) {
        static const char* const text_commands[] = {"/CS", "/SC", "/CT", "/TC", "/FJ", "/PS", "/SP", "/FR", "/RF", "/LS 2", "/LS 1",
                                                    "/JF", "/P 2", "/P 1", "/OFF", "/ON", "/TS 2", "/TS 0"};
        static const char* const other_commands[] = {"/WL", "/LW", "/CL 2 /TB 3", "/LC", "/CL 2 /TB 2 /CLL 4", "/HC", "/CH", "/AD", "/DA",
                                                     "/FG", "/GF", "/HD 2 <head #> E", "/FT 1 <foot>", "/\xED", "/.comment", "/*key",
                                                     "/MS 12", "/MS 10", "/MS 16"};
        const uint32_t kind = pick(20);
        if (kind == 0) return text_commands[pick(std::size(text_commands))];
        if (mix == Mix::Any && kind == 1) return other_commands[pick(std::size(other_commands))];
        if (mix == Mix::Any && kind == 2) return "\xF7";  // page break
        if (kind == 3) return "";
        if (kind == 4) return "\x14";
        // A text line: words up to about the line's length, now and then a paragraph end.
        std::string s;
        const int target = length - static_cast<int>(pick(static_cast<uint32_t>(length / 2)));
        while (static_cast<int>(s.size()) < target) {
            if (!s.empty()) s += ' ';
            if (mix == Mix::Any && pick(6) == 0) s += special();
            s += word();
        }
        if (pick(4) == 0) s += '\x14';
        return s;
    }

    // A character with a meaning in the text, or a run of marks around a word.
    std::string special() {
        static const std::string singles[] = {"\x16", "\xAF", "\xB3", "\xED", "\x01", "\x02", "\x03", "\x04", "\x05", "\x07",
                                              "\x0B", "\x0C", "\x0E", "\x0F", "\x10", "\x11", "\x12", "\x13", "\x17", "\x18",
                                              "\x19", "\x1A", "\x1C", "\x1D", "\x1E", "\x7F", "\xC4", "\xCD",
                                              "\xDB", "\xB0", "\xBA", "\x15" "1", std::string(1, '\0')};
        if (pick(2) == 0) return singles[pick(std::size(singles))];
        // A printer code 225..246 (raised 241, underline 242/243, lowered 246 among them).
        return std::string(1, static_cast<char>(225 + pick(22)));
    }

    void install(SharedBlock& b, int driver) {
        const std::string name = "DRIVER" + std::to_string(driver) + ".QV";
        const std::filesystem::path path = std::filesystem::path(TV_SOURCE_DIR) / "examples" / "drivers" / name;
        Files files(DriveMap{});
        files.open(1, path.string(), FileMode::Input);
        const DriverSetup d = read_driver(files, 1);
        files.close(1);
        install_driver(b, d, std::to_string(driver) + ".QV");
    }

    std::mt19937 rng_;
};

// Prints `d` in process into the file `printer` (every wheel exchange and
// prompt answered with Enter); the bytes sent.
inline std::string print_in_process(RandomDocument d, const std::filesystem::path& printer) {
    d.block.request_code = 2;
    const Registry registry;
    MachineSettings settings;
    settings.date = "01-02-2027";
    std::string keys;
    for (int k = 0; k < 400; ++k) keys += "<Enter>";
    Machine m(std::move(d.block), std::make_unique<ScriptedBackend>(parse_key_script(keys)),
              std::make_unique<Printer>(printer.string(), std::nullopt), settings, &registry);
    (void)follow_hand_offs(m, registry, d.program, nullptr);
    m.printer->finish();
    std::ifstream in(printer, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tv::preview_test
