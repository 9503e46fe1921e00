// The calculator's engine, run in-process: the decimal texts of its registers,
// the display's number format, the error form, the block cursor, and many
// random key sequences that must never break the display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "calc/calculator.hpp"
#include "calculator_box.hpp"
#include "host/editor_defaults.hpp"
#include "shared/base/cp437.hpp"
#include "shared/base/keys.hpp"
#include "shared/console/scripted_backend.hpp"

namespace tv {
namespace {

// Keys from a script; remembers the screen at each error pause and the
// cursor the terminal would show.
class WatchingBackend : public ScriptedBackend {
public:
    using ScriptedBackend::ScriptedBackend;
    void pause_ms(int ms) override {
        ScriptedBackend::pause_ms(ms);
        if (console) paused_screens.push_back(console->screen());
    }
    void present(const Screen&, const CursorView& c) override { cursor = c; }

    const Console* console = nullptr;
    std::vector<Screen> paused_screens;
    CursorView cursor;
};

struct Rig {
    explicit Rig(std::string_view keys, SharedBlock b = fresh_block())
        : backend(new WatchingBackend(parse_key_script(keys))),
          m(std::move(b), std::unique_ptr<ConsoleBackend>(backend), std::make_unique<Printer>(), MachineSettings{}, nullptr),
          calc(m) {
        backend->console = &m.console;
    }
    // Starts the calculator and gives it keys until they run out; true when Home handed back.
    bool run() {
        calc.start();
        try {
            for (;;) calc.step();
        } catch (const KeysExhausted&) {
            return false;
        } catch (const HandOff&) {
            return true;
        }
    }
    std::string text(int row, int col, int n) const {
        std::string s;
        for (int c = col; c < col + n; ++c) s += static_cast<char>(m.console.cell_char(row, c));
        return s;
    }
    std::string display() const { return text(14, 3, 26); }

    WatchingBackend* backend;
    Machine m;
    Calculator calc;
};

std::string form(char letter, const std::string& value) {
    return std::string(1, letter) + std::string(24 - value.size(), ' ') + value + " ";
}

TEST(Calculator, DecimalTextOfResults) {
    const std::pair<double, const char*> cases[] = {
        {8, " 8"},
        {-5, "-5"},
        {0, " 0"},
        {-0.0, " 0"},
        {0.5, " 0.5"},
        {0.1 + 0.2, " 0.3"},
        {1.0 / 3, " 0.3333333333333333"},
        {2.0 / 3, " 0.6666666666666666"},
        {123456.789, " 123456.789"},
        {-0.000001234, "-0.000001234"},
        {1e24, " 1000000000000000000000000"},
        {99999999999999.5, " 99999999999999.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(decimal_text(value), text) << value;
    // Every text reads back as the value it was made from.
    for (double v : {1.0 / 3, -2.0 / 7, 1e-20, 12345678.9, 6.02e23}) EXPECT_EQ(read_decimal(decimal_text(v)), v) << v;
    // A result that is not finite is an overflow, a run-time failure.
    EXPECT_THROW(decimal_text(std::numeric_limits<double>::infinity()), RunError);
    EXPECT_THROW(decimal_text(std::nan("")), RunError);
}

TEST(Calculator, NumberFieldRoundsToNineDecimalsInFourteenPositions) {
    const auto field = [](const std::string& before, const std::string& after) {
        return std::string(14 - before.size(), ' ') + before + "." + after + " ";
    };
    const std::pair<double, std::string> fits[] = {
        {8, field("8", "000000000")},
        {-2, field("-2", "000000000")},
        {0, field("0", "000000000")},
        {2.0 / 3, field("0", "666666667")},
        {0.0000000005, field("0", "000000001")},   // half away from zero
        {-0.0000000005, field("-0", "000000001")},
        {-0.0000000004, field("0", "000000000")},  // rounds to 0: no minus sign
        {9.9999999995, field("10", "000000000")},  // the carry reaches the whole part
        {99999999999999, field("99999999999999", "000000000")},
        {-9999999999999, field("-9999999999999", "000000000")},
        {12345.678901234, field("12345", "678901234")},
    };
    for (const auto& [value, text] : fits) EXPECT_EQ(number_field(value), text) << value;
    // Values the 14 positions cannot hold, the limits themselves included.
    for (double v : {1e14, 99999999999999.9999999999, 1e14 + 2, 1e20, -1e13, -1e13 - 1, -9999999999999.9999999999})
        EXPECT_EQ(number_field(v), std::nullopt) << v;
}

TEST(Calculator, ErrorFormWithBeepPauseAndFreshTotal) {
    // Beyond the display's limits, and a failure (square root of a negative number).
    const std::pair<const char*, bool> cases[] = {{"100000000000001+", false}, {"-5<Enter>S", true}, {"5M-2x3<Enter>RS", true}};
    for (const auto& [keys, failure] : cases) {
        SCOPED_TRACE(keys);
        Rig rig(keys);
        rig.run();
        ASSERT_EQ(rig.backend->paused_screens.size(), 1u);
        const Screen& shown = rig.backend->paused_screens[0];
        for (int c = 0; c < 7; ++c) {
            EXPECT_EQ(shown.at(14, 3 + c).ch, static_cast<uint8_t>("Error* "[c]));
            EXPECT_EQ(shown.at(14, 3 + c).attr, 0x04);  // red on black
        }
        EXPECT_EQ(rig.backend->beeps(), 1);
        EXPECT_EQ(rig.backend->paused_ms(), Calculator::pause_ms);
        EXPECT_EQ(rig.m.block.block_first, 32001);
        EXPECT_EQ(rig.display(), form('T', "0.000000000"));
        EXPECT_EQ(rig.m.console.cell_attr(14, 3), 0x02);
        // ("+" sets its pending operation after showing the total, error form or not.)
        if (failure) {
            EXPECT_EQ(rig.calc.pending(), Calculator::Op::None);
        }
        EXPECT_EQ(rig.calc.total(), "");
    }
}

TEST(Calculator, MemoryTakesOnlyValuesItsDisplayCanShow) {
    Rig rig("99999999999999M+1M+M");
    rig.run();
    EXPECT_EQ(rig.backend->paused_screens.size(), 1u);  // the second add failed
    EXPECT_EQ(rig.calc.memory(), " 99999999999999");
    EXPECT_EQ(rig.display(), form('M', "99999999999999.000000000"));
}

TEST(Calculator, AfterAFailureWithTheSecondOperandOpenTypingGoesToTheThirdRegister) {
    // A failure leaves the entry index at 1 with nothing pending; "x" then moves it to 2.
    Rig rig("5M-2xRSx78");
    rig.run();
    EXPECT_EQ(rig.calc.entry_index(), 2);
    EXPECT_EQ(rig.calc.entry(2), "8");  // the register keeps one typed character
    EXPECT_EQ(rig.display(), " 8" + std::string(23, ' ') + " ");
}

TEST(Calculator, RegistersZeroAndOneStayRightAligned) {
    // Values put into the operand registers keep their 24 characters, so typing afterwards keeps every digit.
    const std::pair<const char*, const char*> cases[] = {
        {"1234567890123456789012345678", "567890123456789012345678"},
        {"50P", "50"},
        {"5+3=7C/<Enter>123", "123"},
    };
    for (const auto& [keys, entry0] : cases) {
        SCOPED_TRACE(keys);
        Rig rig(keys);
        rig.run();
        EXPECT_EQ(rig.calc.entry(0), std::string(24 - std::string(entry0).size(), ' ') + entry0);
        EXPECT_EQ(rig.calc.entry(1).size(), 24u);
    }
}

TEST(Calculator, ArrowsShowTheBlockCursorAndStopAtTheEdges) {
    struct Case {
        std::string keys;
        bool visible;
        int row, col;
    };
    const Case cases[] = {
        {"<Up><Up><Left>", true, 12, 28},
        {"<Down><Right>", true, 15, 30},
        {"<Up>5", false, 14, 29},  // any other key hides it; the entry form leaves it after the display
        {"<Up>x", false, 13, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Rig rig(c.keys);
        rig.run();
        EXPECT_EQ(rig.backend->cursor.visible, c.visible);
        EXPECT_EQ(rig.m.console.cursor_row(), c.row);
        EXPECT_EQ(rig.m.console.cursor_column(), c.col);
    }
    // Past the screen's edge the cursor stays at the edge: no failure, no error form.
    std::string keys;
    for (int i = 0; i < 60; ++i) keys += "<Right><Down>";
    Rig rig(keys);
    rig.run();
    EXPECT_EQ(rig.m.console.cursor_row(), 25);
    EXPECT_EQ(rig.m.console.cursor_column(), 80);
    EXPECT_EQ(rig.backend->cursor, (CursorView{true, 25, 80}));
    EXPECT_TRUE(rig.backend->paused_screens.empty());
}

TEST(Calculator, StartLeavesTheDocumentRowsAlone) {
    Rig rig("");
    for (auto& cell : rig.m.console.screen().cells) cell = Cell{'d', 0x07};
    rig.run();
    for (int r = 1; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) {
            const bool calculator = r >= 12 && r <= 22 && c <= 31;
            if (!calculator) {
                ASSERT_EQ(rig.m.console.cell_char(r, c), 'd') << r << "," << c;
            }
        }
    EXPECT_EQ(rig.text(25, 1, 12), "CALCULATOR d");
    EXPECT_EQ(rig.m.block.request_code, 2);
}

TEST(Calculator, InsertRefusesALineItCannotShowBack) {
    // Left margin 0 (a line no editor shows), and a line past the end of the table.
    struct Case {
        int left_margin;
        int last_line, cursor_row;
    };
    for (const Case& c : {Case{0, 1, 5}, Case{10, 2000, -1500}}) {
        SharedBlock b = fresh_block();
        const int line = 0 - c.cursor_row + 5 + 1;
        if (line < doc_line_count) {
            b.doc_lines[static_cast<std::size_t>(line)] = "Total: ";
            b.attr(line, 0) = static_cast<int16_t>(c.left_margin);
            b.attr(line, 1) = 60;
        }
        b.first_column = 1;
        b.current_line = 0;
        b.cursor_row = static_cast<int16_t>(c.cursor_row);
        b.last_line = static_cast<int16_t>(c.last_line);
        Rig rig("120+<Up><Up><Up><Up><Up><Up><Up><Up><Up><Ins>", b);
        rig.run();
        EXPECT_EQ(rig.backend->paused_screens.size(), 1u);
        EXPECT_EQ(rig.display(), form('T', "0.000000000"));
        if (line < doc_line_count) {
            EXPECT_EQ(rig.m.block.doc_lines[static_cast<std::size_t>(line)], "Total: ");
        }
    }
}

// --- Random key sequences ----------------------------------------------------

bool is_number_field(const std::string& f) {
    // "##############.######### ": blanks, an optional minus, digits; the point; 9 digits; a blank.
    if (f.size() != 25 || f[14] != '.' || f[24] != ' ') return false;
    std::size_t i = 0;
    while (i < 14 && f[i] == ' ') ++i;
    if (i < 14 && f[i] == '-') ++i;
    if (i == 14) return false;
    for (; i < 14; ++i)
        if (f[i] < '0' || f[i] > '9') return false;
    for (i = 15; i < 24; ++i)
        if (f[i] < '0' || f[i] > '9') return false;
    return true;
}

// The box is whole and the display shows exactly one of its forms.
void expect_well_formed(const Rig& rig) {
    static const std::vector<std::string> box = [] {
        std::vector<std::string> rows;
        for (const char* g : calculator_box) rows.push_back(utf8_to_cp437(g));
        return rows;
    }();
    for (int i = 0; i < 11; ++i) {
        const std::string& want = box[static_cast<std::size_t>(i)];
        const std::string have = rig.text(12 + i, 1, 31);
        if (i == 2) {
            ASSERT_EQ(have.substr(0, 2), want.substr(0, 2));
            ASSERT_EQ(have.substr(28), want.substr(28));
        } else {
            ASSERT_EQ(have, want) << "box row " << 12 + i;
        }
    }
    const std::string d = rig.display();
    if (d[0] == 'T' || d[0] == 'M' || d[0] == 'R') {
        ASSERT_TRUE(is_number_field(d.substr(1))) << '"' << d << '"';
    } else {
        ASSERT_EQ(d[0], ' ') << '"' << d << '"';
        ASSERT_EQ(d[25], ' ') << '"' << d << '"';
        ASSERT_EQ(d.substr(1, 24).find_first_not_of("0123456789.- "), std::string::npos) << '"' << d << '"';
    }
    ASSERT_EQ(rig.text(25, 1, 11), "CALCULATOR ");
    ASSERT_GE(rig.calc.entry(0).size(), 24u);
    ASSERT_GE(rig.calc.entry(1).size(), 24u);
    ASSERT_TRUE(number_field(read_decimal(rig.calc.total())));
    ASSERT_TRUE(number_field(read_decimal(rig.calc.memory())));
}

TEST(Calculator, RandomKeySequencesKeepTheDisplayWellFormed) {
    const std::vector<std::string> keys = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "5", "9", ".", ".",
        "x", "X", "/", "?", "-", "-", "+", "=", "<Enter>", "<Enter>", "c", "C", "p", "P", "s", "S",
        "r", "R", "m", "M", "m", "<Up>", "<Down>", "<Left>", "<Right>", "<Up>", "<Up>", "<Ins>", "<Ins>", "a", "<F1>", "<Del>",
    };
    std::mt19937 gen(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    std::uniform_int_distribution<int> small(0, 3), margin(1, 12), length(5, 70), home(0, 399);

    int inserted = 0, failed = 0;  // how often the sequences reached the insert and the error form
    for (int sequence = 0; sequence < 300; ++sequence) {
        std::string script;
        for (int i = 0; i < 150; ++i) {
            if (home(gen) == 0) {
                script += "<Home>";
            } else if (small(gen) == 0 && small(gen) == 0) {
                // Up into the document rows, somewhere along the line, and insert.
                for (int up = 4 + small(gen) * 3; up > 0; --up) script += "<Up>";
                for (int left = small(gen) * 6; left > 0; --left) script += "<Left>";
                script += "<Ins>";
            } else {
                script += keys[pick(gen)];
            }
        }

        // A document of eight lines on rows 1 to 8, some scrolled, some with paragraph marks.
        SharedBlock b = fresh_block();
        for (int line = 1; line <= 8; ++line) {
            b.doc_lines[static_cast<std::size_t>(line)] = std::string(static_cast<std::size_t>(small(gen) * 9), 'w') + (small(gen) == 0 ? "\x14" : "");
            b.attr(line, 0) = static_cast<int16_t>(margin(gen));
            b.attr(line, 1) = static_cast<int16_t>(length(gen));
            b.attr(line, 2) = static_cast<int16_t>(small(gen));
        }
        b.first_column = static_cast<int16_t>(1 + small(gen));
        b.current_line = 0;
        b.cursor_row = 1;
        b.last_line = 8;

        SCOPED_TRACE("sequence " + std::to_string(sequence) + ": " + script);
        Rig rig(script, b);
        const SharedBlock before = rig.m.block;
        rig.calc.start();
        try {
            for (;;) {
                rig.calc.step();
                expect_well_formed(rig);
                if (::testing::Test::HasFatalFailure()) return;
            }
        } catch (const KeysExhausted&) {
        } catch (const HandOff& h) {
            EXPECT_EQ(h.target, "TORVALE.EXE");
        }
        expect_well_formed(rig);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(rig.m.block.request_code, 2);
        inserted += rig.m.block.doc_lines != before.doc_lines;
        failed += !rig.backend->paused_screens.empty();
    }
    EXPECT_GT(inserted, 30);
    EXPECT_GT(failed, 30);
}

}  // namespace
}  // namespace tv
