// Graphs: a chart in text characters drawn into new document lines below
// the graph command on the document's last line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/runtime.hpp"

namespace tv {

// A chart built from a graph command line.
struct GraphChart {
    int kind = 0;                         // 1 stars, 2 monthly bars, 3 slope line, 4 bars
    int steps = 0;                        // S: rows 0..S of the scale
    std::vector<double> labels;           // label 0..S
    std::vector<std::string> label_texts;
    std::vector<std::vector<double>> series;  // the values; several series only for kind 3
    std::vector<std::string> lines;       // the S + 11 chart lines, 68 characters each
};

// The chart of a graph command ("/.ABG 0*100,50,100", "/.LG [0[10[20,5,15",
// "/.LG 0*10,1,2+0,3,4"); none when the line holds no graph command or its
// range is empty (a maximum not above the minimum). Numbers too large for a
// double are run-time error 6.
std::optional<GraphChart> build_graph(std::string_view command);

// A number as the chart's labels show it: a leading blank or "-", then up to
// seven significant digits (" 5", " 2.5", "-10").
std::string graph_number_text(double v);

// The graphs job: appends the chart below the command on the last line and
// hands back to "TORVALE.EXE" with `request_code` 2.
[[noreturn]] void run_graphs(Machine& m);

}  // namespace tv
