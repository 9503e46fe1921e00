// Graphs: the chart engine on its lines, and the job run whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_torvale.hpp"
#include "window/graphs.hpp"

namespace tv {
namespace {

using testing::run_torvale;
using testing::ScratchDir;

// Chart line p (1 = the line after the command) from column c, n characters.
std::string at(const GraphChart& g, int p, int c, int n = 1) { return g.lines.at(static_cast<std::size_t>(p - 1)).substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n)); }
// The chart line of scale row j.
int row_line(const GraphChart& g, int j) { return 8 + g.steps - j; }

TEST(Graphs, MonthlyBarsEndWithSmallXOnTheirLabel) {
    const auto g = build_graph("/.ABG 0*100,50,100");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, 2);
    ASSERT_EQ(g->labels.size(), 21u);
    for (int i = 0; i <= 20; ++i) EXPECT_DOUBLE_EQ(g->labels[static_cast<std::size_t>(i)], 5.0 * i);
    ASSERT_EQ(g->lines.size(), 31u);
    for (const auto& l : g->lines) EXPECT_EQ(l.size(), 68u);
    // The first bar (columns 17-19) ends on row 10, the second (21-23) on row 20.
    for (int j = 0; j < 10; ++j) EXPECT_EQ(at(*g, row_line(*g, j), 17, 3), "XXX") << j;
    // The row whose label equals the value holds small x, the rows below it hold capitals and the
    // row above stays blank.
    EXPECT_EQ(at(*g, row_line(*g, 10), 17, 3), "xxx");
    EXPECT_EQ(at(*g, row_line(*g, 11), 17, 3), "   ");
    for (int j = 0; j < 20; ++j) EXPECT_EQ(at(*g, row_line(*g, j), 21, 3), "XXX") << j;
    EXPECT_EQ(at(*g, row_line(*g, 20), 21, 3), "xxx");
    // Labels on every second row from the top, ending at column 10; the axis.
    EXPECT_EQ(at(*g, row_line(*g, 20), 1, 15), "       100   -|");
    // Row 19 is an odd row, so it has the tick mark but no number.
    EXPECT_EQ(at(*g, row_line(*g, 19), 1, 15), "             -|");
    EXPECT_EQ(at(*g, row_line(*g, 0), 1, 15), "         0   -|");
    EXPECT_EQ(at(*g, 1, 1, 68), std::string(68, ' '));
    EXPECT_EQ(at(*g, 29, 15, 54), std::string(54, '_'));
    EXPECT_EQ(at(*g, 30, 16, 5), "|   |");
    EXPECT_EQ(at(*g, 31, 1, 24), "                JAN FEB ");
}

// 150 and -5 are not cut down to the nearest label; their columns stay blank from bottom to top.
// The third bar starts at column 25, as bars stand 4 columns apart, and its value 0 still gets the
// small x of the lowest row.
TEST(Graphs, ValuesOutsideTheRangeLeaveTheirBarEmpty) {
    const auto g = build_graph("/.BG 0*100,150,-5,0");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, 4);
    for (int j = 0; j <= 20; ++j) {
        EXPECT_EQ(at(*g, row_line(*g, j), 17, 3), "   ") << j;
        EXPECT_EQ(at(*g, row_line(*g, j), 21, 3), "   ") << j;
    }
    EXPECT_EQ(at(*g, row_line(*g, 0), 25, 3), "xxx");  // equal to label 0
    EXPECT_EQ(at(*g, row_line(*g, 1), 25, 3), "   ");
}

// Labels are 0.5 apart, so the value 5 lies on row 10. The three points join into one run of
// underscores over columns 17 to 21, with a blank on either side.
TEST(Graphs, LevelLineIsAFlatRun) {
    const auto g = build_graph("/.LG 0*10,5,5,5");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, 3);
    EXPECT_EQ(at(*g, row_line(*g, 10), 16, 7), " _____ ");
    // Nothing else is drawn right of the axis on the other rows.
    for (int j = 0; j <= 20; ++j)
        if (j != 10) {
            EXPECT_EQ(at(*g, row_line(*g, j), 16, 20), std::string(20, ' ')) << j;
        }
}

// Labels given one by one get the mean of each neighbouring pair put between them: 0, 10 and 20
// become 0, 5, 10, 15 and 20, which is 4 steps. The chart is steps + 11 lines long, 15 here and 31
// for 20 steps.
TEST(Graphs, LabelFormGivesTheMeansBetween) {
    const auto g = build_graph("/.LG [0[10[20,5,15");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->steps, 4);
    EXPECT_EQ(g->labels, (std::vector<double>{0, 5, 10, 15, 20}));
    EXPECT_EQ(g->lines.size(), 15u);
    EXPECT_EQ(g->series.at(0), (std::vector<double>{5, 15}));
    // Index 2 is the label 10; the space in front stands where a minus sign would be.
    EXPECT_EQ(g->label_texts.at(2), " 10");
}

TEST(Graphs, CommandForms) {
    struct Case {
        const char* line;
        int kind;
        std::vector<std::vector<double>> series;
    };
    // A + and its digit end one series, and the digit is not taken as a value: "1,2+9,3,4" gives
    // 1, 2 and then 3, 4. Series beyond the limit are dropped: the /.SG case writes five and keeps
    // three, the /.LG case writes five and keeps four. The last case shows that text may stand
    // before the command.
    const Case cases[] = {
        {"/.ABG 0*100,50,100,", 2, {{50, 100}}},  // a trailing "," adds no value
        {"/.AG 0*100,1,2,3", 1, {{1, 2, 3}}},
        {"/.SG 0*10,1,2+9,3,4+0,5+0,6+0,7", 3, {{1, 2}, {3, 4}, {5}}},  // sets 1-3: three series
        {"/.LG 0*10,1+0,2+0,3+0,4+0,5", 3, {{1}, {2}, {3}, {4}}},
        {"/.BG -100*-50,-75", 4, {{-75}}},
        {"text /.BG 0*10,1", 4, {{1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto g = build_graph(c.line);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->kind, c.kind);
        EXPECT_EQ(g->series, c.series);
    }
    // Far more values than a chart takes: the surplus is dropped without an error, leaving 26 for
    // /.BG and 12 for /.AG.
    std::string many = "/.BG 0*1000";
    for (int i = 0; i < 5000; ++i) many += "," + std::to_string(i);
    auto g = build_graph(many);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->series.at(0).size(), 26u);
    // The first 11 characters are "/.BG 0*1000", so substr keeps just the list of values, starting
    // at its comma.
    g = build_graph("/.AG 0*10" + many.substr(11));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->series.at(0).size(), 12u);
    // 14 to 17 bars are 2 columns wide, 3 apart; more are 2 apart.
    g = build_graph("/.BG 0*10,10,10,10,10,10,10,10,10,10,10,10,10,10,10");
    // The values equal the top label, so their small x belongs on row 20, and row 19 just below
    // shows capitals.
    EXPECT_EQ(at(*g, row_line(*g, 19), 17, 5), "XX XX");
}

// Missing values, a range that falls or has no width, and labels that are not numbers give an
// empty result, not an exception.
TEST(Graphs, NoChartForMalformedCommands) {
    for (const char* line : {"", "plain text", "/.ABG", "/.BG 10*5,1", "/.BG 5*5,1", "/.LG x*y,1"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(build_graph(line));
    }
    // The upper label has 401 digits, more than a double can hold, and this does raise an error.
    EXPECT_THROW(build_graph("/.BG 0*1" + std::string(400, '9')), RunError);
    // Numbers from zero up carry a leading space and negative ones their minus sign, so 5 and -5
    // take the same width.
    EXPECT_EQ(graph_number_text(5), " 5");
    EXPECT_EQ(graph_number_text(2.5), " 2.5");
    EXPECT_EQ(graph_number_text(-10), "-10");
    EXPECT_EQ(graph_number_text(0), " 0");
}

// The document has 2 lines and the chart 31, so last_line becomes 33 and chart line p lands on
// document line p + 2.
TEST(GraphsRun, AppendsTheChartBelowTheCommand) {
    ScratchDir d;
    const auto r = run_torvale(d, {"run", "filewindow", "--file-name", "G", "--set", "doc_lines[1]=Sales", "--set",
                                   "doc_lines[2]=/.ABG 0*100,50,100", "--set", "last_line=2", "--get", "last_line", "--get",
                                   "doc_lines[2]", "--get", "line_attr[3][0]", "--get", "line_attr[33][1]", "--get", "cursor_row",
                                   "--get", "current_line", "--get", "request_code", "--get", "doc_lines[10]", "--get",
                                   "merge_values[0]", "--get", "merge_values[1]", "--get", "header_fields[1]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.trace, std::vector<std::string>{"TORVALE.EXE"});
    EXPECT_TRUE(fields_are(r, {{"last_line", "33"}, {"doc_lines[2]", "/.ABG 0*100,50,100"}, {"line_attr[3][0]", "10"},
                               {"line_attr[33][1]", "68"}, {"cursor_row", "1"}, {"current_line", "1"}, {"request_code", "2"},
                               {"doc_lines[10]", "       100   -|" + std::string(5, ' ') + "xxx" + std::string(45, ' ')},
                               {"merge_values[0]", " 0"},  // label 0 stays; the others are emptied
                               {"merge_values[1]", ""}, {"header_fields[1]", ""}}));
}

// A refusal is not a failure: the run ends with status 0 and last_line keeps the value it was
// given.
TEST(GraphsRun, RefusalsLeaveTheDocument) {
    struct Case {
        std::vector<std::string> args;
        const char* last_line;
    };
    const Case cases[] = {
        {{"--set", "doc_lines[1]=/.BG 5*1,1", "--set", "last_line=1"}, "1"},
        {{"--set", "doc_lines[1]=no graph", "--set", "last_line=1"}, "1"},
        {{"--set", "doc_lines[1050]=/.BG 0*10,1", "--set", "last_line=1050"}, "1050"},
        {{"--set", "doc_lines[1083]=/.BG 0*10,1", "--set", "last_line=1083"}, "1083"},
        {{"--set", "doc_lines[1]=/.BG 0*10,1", "--set", "last_line=1", "--string-space", "4000"}, "1"},
        {{"--set", "doc_lines[1]=/.BG 0*10,1", "--set", "last_line=0"}, "0"},
    };
    ScratchDir d;
    for (const Case& c : cases) {
        // args[1] is the text of the first --set, which tells most of the cases apart in a failure
        // message.
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> a{"run", "filewindow", "--file-name", "G", "--get", "last_line", "--get", "request_code"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        const auto r = run_torvale(d, a);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.get("last_line"), c.last_line);
        EXPECT_EQ(r.get("request_code"), "2");
    }
    // A number too large for the scale ends the job on its failure; nothing is drawn.
    const auto huge = run_torvale(d, {"run", "filewindow", "--file-name", "G", "--set",
                                      "doc_lines[1]=/.BG 0*1" + std::string(400, '9') + ",1", "--set", "last_line=1", "--get",
                                      "last_line", "--get", "request_code"});
    // The failed run still reports its block fields, so the document can be checked after the
    // error as well.
    EXPECT_EQ(huge.status, 5);
    EXPECT_EQ(huge.get("last_line"), "1");
    EXPECT_EQ(huge.get("request_code"), "2");
    // Repeats the case with little string space to check the message on the bottom row, which the
    // loop above does not look at.
    const auto full = run_torvale(d, {"run", "filewindow", "--file-name", "G", "--set", "doc_lines[1]=/.BG 0*10,1", "--set",
                                      "last_line=1", "--string-space", "4000"});
    EXPECT_EQ(full.row(25).substr(0, 11), "BUFFER*FULL");
}

}  // namespace
}  // namespace tv
