#include "window/graphs.hpp"

#include <cmath>
#include <cstdio>

#include "shared/base/decimal.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {
namespace {

constexpr int chart_width = 68;
constexpr int chart_margin = 10;
constexpr int status_row = 25;
constexpr long memory_needed = 5000;
constexpr int graph_line_limit = 1080;

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// x rounded to two decimals: x * 100 + 0.4999999, rounded down, over 100.
double round2(double x) { return std::floor(x * 100 + 0.4999999) / 100; }

// The value of the number that starts at `pos` (0-based) of `s`; none is 0.
double number_at(std::string_view s, std::size_t pos) { return pos < s.size() ? read_decimal(s.substr(pos)) : 0.0; }

// The numbers after the commas of `part` from `from` on; a "," is added at the
// end when the part does not end with one, and the number after the last
// "," is not taken.
std::vector<double> comma_values(std::string part, std::size_t from) {
    if (part.empty() || part.back() != ',') part += ',';
    std::vector<double> values;
    std::size_t comma = part.find(',', from);
    while (comma != std::string::npos) {
        const std::size_t next = part.find(',', comma + 1);
        if (next == std::string::npos) break;  // the last comma: nothing after it counts
        values.push_back(number_at(part, comma + 1));
        comma = next;
    }
    return values;
}

struct Kind {
    std::string_view text;
    int kind;
    std::size_t start;  // 1-based position of the first number
    int symbols;
};
constexpr Kind kinds[] = {
    {"/.AG", 1, 6, 0}, {"/.ABG", 2, 6, 0}, {"/.LG", 3, 5, 0}, {"/.BG", 4, 5, 0}, {"/.SG", 3, 5, 1},
};

// The chart lines, L + 1 to L + S + 11, as `lines[p - 1]`; writes outside
// the chart (above or below it, or past its 68 columns) are dropped, so a
// chart never touches the document's own lines.
class Canvas {
public:
    explicit Canvas(int steps) : steps_(steps), lines_(at(steps + 11), std::string(chart_width, ' ')) {}

    // The chart line of scale row j.
    int line_of(int row) const { return 8 + steps_ - row; }

    void put(int p, int c, char ch) {
        if (p < 1 || p > static_cast<int>(lines_.size()) || c < 1 || c > chart_width) return;
        lines_[at(p - 1)][at(c - 1)] = ch;
    }
    char get(int p, int c) const {
        if (p < 1 || p > static_cast<int>(lines_.size()) || c < 1 || c > chart_width) return ' ';
        return lines_[at(p - 1)][at(c - 1)];
    }
    void put_text(int p, int c, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) put(p, c + static_cast<int>(i), text[i]);
    }
    std::vector<std::string> take() { return std::move(lines_); }

private:
    int steps_;
    std::vector<std::string> lines_;
};

// The scale: which row a value falls on.
class Scale {
public:
    explicit Scale(const std::vector<double>& labels) : labels_(labels) {}
    int steps() const { return static_cast<int>(labels_.size()) - 1; }
    double label(int i) const { return labels_[at(i)]; }

    // The smallest row i from 1 with v <= label i (`Below`: v < label i); a
    // value at or below label 0, or above every label, is row 0.
    enum class Bound { AtOrBelow, Below };
    int row(double v, Bound bound) const {
        if (v <= labels_[0]) return 0;
        for (int i = 1; i <= steps(); ++i)
            if (bound == Bound::Below ? v < labels_[at(i)] : v <= labels_[at(i)]) return i;
        return 0;
    }

private:
    std::vector<double> labels_;
};

struct Symbols {
    char flat, vertical, rising, falling;
};
constexpr Symbols symbol_sets[] = {{'_', '|', '/', '\\'}, {'*', '*', '*', '*'}, {'#', '#', '#', '#'}, {'@', '@', '@', '@'}};

// Stars one point per month, 4 columns apart.
void draw_stars(Canvas& cv, const Scale& sc, const std::vector<double>& values) {
    if (values.empty()) return;
    int c = 17;
    int q = sc.row(values[0], Scale::Bound::AtOrBelow);
    int p = cv.line_of(q);
    for (std::size_t k = 1; k < values.size(); ++k) {
        int r = sc.row(values[k], Scale::Bound::AtOrBelow);
        int v = 0, dir = 0;
        if (q <= r) {
            v = r - q;
            q = r;
            dir = -1;
        } else {
            r = sc.row(values[k], Scale::Bound::Below);
            v = q - r + 1;
            q = r - 1;
            dir = 1;
        }
        int h = 4;
        auto step_right = [&] {
            if (h > 0) {
                ++c;
                --h;
                if (h == 3 || h == 1) cv.put(p, c, '*');
            }
        };
        do {
            if (v > 0) {
                cv.put(p, c, '*');
                --v;
                p += dir;
            }
            step_right();
        } while (v > 0);
        while (h > 0) step_right();
    }
}

// Bars: "X" up to the row below the value, "x" on the value's own row when it
// equals that row's label.
void draw_bars(Canvas& cv, const Scale& sc, int kind, const std::vector<double>& values) {
    const int n = static_cast<int>(values.size());
    for (int k = 1; k <= n; ++k) {
        int first = 0, last = 0;
        if (kind == 2 || n < 14) {
            first = 4 * k + 13;
            last = 4 * k + 15;
        } else if (n <= 17) {
            first = 3 * k + 14;
            last = 3 * k + 15;
        } else {
            first = 2 * k + 15;
            last = 2 * k + 16;
        }
        const double v = values[at(k - 1)];
        const int r = sc.row(v, Scale::Bound::AtOrBelow);
        for (int j = 0; j <= r; ++j) {
            char ch = 0;
            if (j == r)
                ch = v == sc.label(r) ? 'x' : 0;
            else
                ch = j == 0 ? (sc.label(0) < v ? 'X' : 'x') : 'X';
            if (ch)
                for (int col = first; col <= last; ++col) cv.put(cv.line_of(j), col, ch);
        }
    }
}

// The slope line's marks that carry over from one series to the next.
struct SlopeFlags {
    bool falling_mark = false, vertical_mark = false, half_step = false;
};

void draw_slope(Canvas& cv, const Scale& sc, const std::vector<double>& values, const Symbols& sym, SlopeFlags& fl) {
    if (values.empty()) return;
    // Row C: the row of A; a value below its row's label sets the half-step flag.
    auto row_c = [&](double v) {
        const int r = sc.row(v, Scale::Bound::AtOrBelow);
        if (v < sc.label(r)) fl.half_step = true;
        return r;
    };
    int c = 16;
    int q = row_c(values[0]);
    int p = cv.line_of(q);
    for (std::size_t k = 1; k < values.size(); ++k) {
        const double v = values[k];
        const int r = row_c(v);
        ++c;
        if (q > r) {
            fl.falling_mark = false;
            ++p;
            cv.put(p - 1, c, ' ');
            cv.put(p, c, sym.falling);
            cv.put(p, c + 1, sym.flat);
            if (r + 1 < q) cv.put(p, c + 1, ' ');
            ++p;
            --q;
            ++c;
            for (;;) {
                if (r == q) {
                    if (v < sc.label(r)) {
                        fl.vertical_mark = false;
                        fl.falling_mark = true;
                        fl.half_step = false;
                        cv.put(p, c, sym.vertical);
                        ++p;
                        --q;
                    }
                    if (fl.vertical_mark) {
                        cv.put(p - 1, c - 2, ' ');
                        cv.put(p - 1, c - 1, sym.flat);
                        fl.vertical_mark = false;
                    }
                    --p;
                    break;
                }
                cv.put(p, c, sym.vertical);
                if (r + 1 < q) {
                    cv.put(p, c + 1, ' ');
                    fl.vertical_mark = false;
                }
                ++p;
                --q;
            }
        } else if (q < r) {
            if (fl.falling_mark) {
                cv.put(p, c - 3, ' ');
                cv.put(p, c - 2, ' ');
                cv.put(p, c - 1, sym.falling);
                fl.falling_mark = false;
            }
            cv.put(p, c, sym.rising);
            if (cv.get(p - 1, c) == sym.flat) cv.put(p - 1, c, ' ');
            ++c;
            ++q;
            for (;;) {
                --p;
                if (r < q) {
                    if (fl.half_step) {
                        cv.put(p + 1, c, ' ');
                        cv.put(p + 1, c + 1, sym.flat);
                        fl.half_step = false;
                        ++p;
                        --q;
                    }
                    break;
                }
                cv.put(p, c, sym.vertical);
                ++q;
                fl.vertical_mark = true;
            }
        } else {
            cv.put(p, c, sym.flat);
            cv.put(p, c + 1, sym.flat);
            cv.put(p, c + 2, sym.flat);
            fl.half_step = false;
            fl.vertical_mark = false;
            ++c;
        }
    }
}

// Labels on every second row from the top, the axis, the base line, the
// tick marks and, for the monthly kinds, the month names.
void draw_frame(Canvas& cv, const Scale& sc, const std::vector<std::string>& label_texts, int kind, int n) {
    const int s = sc.steps();
    for (int j = s; j >= 0; j -= 2) {
        const std::string text = label_texts[at(j)].substr(0, 10);
        cv.put_text(cv.line_of(j), 11 - static_cast<int>(text.size()), text);
    }
    for (int p = 8; p <= 8 + s; ++p) {
        cv.put(p, 14, '-');
        cv.put(p, 15, '|');
    }
    for (int c = 15; c <= chart_width; ++c) cv.put(s + 9, c, '_');
    int first = 16, step = 2, last = 0;
    switch (kind) {
    case 1: first = 17, step = 4, last = 65; break;
    case 2: first = 16, step = 4, last = 64; break;
    case 3: first = 16, step = 2, last = 2 * n + 15; break;
    default:
        if (n < 14)
            step = 4, last = 4 * n + 18;
        else if (n <= 17)
            step = 3, last = 3 * n + 16;
        else
            step = 2, last = 2 * n + 17;
    }
    for (int c = first; c <= last; c += step) cv.put(s + 10, c, '|');
    if (kind == 1) cv.put_text(s + 11, 1, "                 JAN FEB MAR APL MAY JUN JUL AUG SEP OCT NOV DEC");
    if (kind == 2) cv.put_text(s + 11, 1, "                JAN FEB MAR APL MAY JUN JUL AUG SEP OCT NOV DEC");
}

}  // namespace

std::string graph_number_text(double v) {
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", std::fabs(v));
    return (v < 0 ? "-" : " ") + std::string(buf);
}

std::optional<GraphChart> build_graph(std::string_view command) {
    if (command.empty()) return std::nullopt;
    // The parts after "+" signs (not one in the first position) are further series.
    std::vector<std::string> parts;
    {
        std::size_t from = 0, plus = command.find('+', 1);
        while (plus != std::string_view::npos) {
            parts.emplace_back(command.substr(from, plus - from));
            from = plus + 1;
            plus = command.find('+', from);
        }
        parts.emplace_back(command.substr(from));
    }
    const std::string& cmd = parts.front();
    const Kind* found = nullptr;
    for (const Kind& k : kinds)
        if (cmd.find(k.text) != std::string::npos) {
            found = &k;
            break;
        }
    if (!found) return std::nullopt;

    GraphChart g;
    g.kind = found->kind;
    if (cmd.find('[') == std::string::npos) {
        const double minimum = number_at(cmd, found->start - 1);
        const std::size_t star = cmd.find('*');
        const double maximum = star == std::string::npos ? 0.0 : number_at(cmd, star + 1);
        if (!(maximum > minimum)) return std::nullopt;
        const double step = (maximum - minimum) / 20;
        double x = minimum;
        g.labels.push_back(round2(x));
        for (int i = 1; i <= 20; ++i) {
            x += step;
            g.labels.push_back(round2(x));
        }
    } else {
        std::vector<double> given;
        for (std::size_t b = cmd.find('['); b != std::string::npos && given.size() < 13; b = cmd.find('[', b + 1))
            given.push_back(number_at(cmd, b + 1));
        g.labels.push_back(given[0]);
        for (std::size_t m = 1; m < given.size(); ++m) {
            g.labels.push_back(std::floor((given[m] + given[m - 1]) * 50 + 0.4999999) / 100);
            g.labels.push_back(given[m]);
        }
    }
    g.steps = static_cast<int>(g.labels.size()) - 1;

    // Values: at most 12 for the monthly kinds, 26 for the others, all series together.
    const std::size_t limit = g.kind <= 2 ? 12 : 26;
    std::size_t taken = 0;
    auto take = [&](std::vector<double> v) {
        if (v.size() > limit - taken) v.resize(limit - taken);
        taken += v.size();
        g.series.push_back(std::move(v));
    };
    take(comma_values(cmd, 5));
    if (g.kind == 3)
        for (std::size_t i = 1; i < parts.size() && found->symbols + static_cast<int>(i) <= 3; ++i) take(comma_values(parts[i], 0));

    Canvas cv(g.steps);
    const Scale sc(g.labels);
    for (double l : g.labels) g.label_texts.push_back(graph_number_text(l));
    SlopeFlags flags;
    for (std::size_t i = 0; i < g.series.size(); ++i) {
        const auto& values = g.series[i];
        if (g.kind == 1) draw_stars(cv, sc, values);
        if (g.kind == 2 || g.kind == 4) draw_bars(cv, sc, g.kind, values);
        if (g.kind == 3) draw_slope(cv, sc, values, symbol_sets[at(found->symbols + static_cast<int>(i))], flags);
        draw_frame(cv, sc, g.label_texts, g.kind, static_cast<int>(values.size()));
    }
    g.lines = cv.take();
    return g;
}

void run_graphs(Machine& m) {
    SharedBlock& b = m.block;
    Console& con = m.console;
    if (free_string_space(m) < memory_needed) {
        con.locate(status_row, 1);
        con.set_colors(20, 0);
        con.write("BUFFER*FULL");
        set_normal_colors(con);
    } else {
        // Any failure leaves; what has been put in the document stays.
        (void)trapped_job(m, [&] {
            con.locate(status_row, 1);
            set_prompt_colors(con, b);
            con.write("GRAPHS     ");
            set_normal_colors(con);
            const int L = b.last_line;
            if (L < 1 || L > max_text_lines || b.last_line + 31 > graph_line_limit) return;
            const auto g = build_graph(b.doc_lines[at(L)]);
            if (!g) return;
            // A chart that would pass the last line the block holds is not drawn.
            const int added = g->steps + 11;
            if (L + added > max_text_lines) return;
            for (std::size_t i = 0; i < g->label_texts.size() && i < 25; ++i) b.merge_values[i] = g->label_texts[i];
            std::size_t slot = 1;
            for (const auto& series : g->series)
                for (double v : series)
                    if (slot <= 26) b.header_fields[slot++] = graph_number_text(v);
            for (int i = 0; i < added; ++i) {
                const int line = L + 1 + i;
                b.doc_lines[at(line)] = g->lines[at(i)];
                b.attr(line, 0) = chart_margin;
                b.attr(line, 1) = chart_width;
                b.attr(line, 2) = 0;
            }
            b.cursor_row = 1;
            b.current_line = wrap16(L - 1);
            b.last_line = wrap16(L + added);
        });
    }
    b.request_code = to_editor::done;
    for (int i = 1; i <= 24; ++i) b.merge_values[at(i)].clear();
    for (int i = 1; i <= 26; ++i) b.header_fields[at(i)].clear();
    hand_off(m, "TORVALE.EXE");
}

}  // namespace tv
