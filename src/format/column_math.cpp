#include "format/column_math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shared/base/decimal.hpp"

namespace tv::format {
namespace {

constexpr char marker = '`';
constexpr int division_by_zero = 11;

// 1-based column access; columns past the end read as "end of line".
char at(const Text& t, int col) { return col >= 1 && col <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(col - 1)] : '\0'; }
void put(Text& t, int col, char c) {
    if (col >= 1 && col <= static_cast<int>(t.size())) t[static_cast<std::size_t>(col - 1)] = c;
}
int find_from(const Text& t, char c, int col) {
    if (col < 1) col = 1;
    if (col > static_cast<int>(t.size())) return 0;
    const auto p = t.find(c, static_cast<std::size_t>(col - 1));
    return p == Text::npos ? 0 : static_cast<int>(p) + 1;
}

// The number that begins at a column (leading blanks skipped; none is 0).
double number_at(const Text& t, int col) {
    if (col < 1 || col > static_cast<int>(t.size())) return 0;
    try {
        return read_decimal(std::string_view(t).substr(static_cast<std::size_t>(col - 1)));
    } catch (const RunError&) {
        return 0;
    }
}

class Table {
public:
    Table(SharedBlock& b, LineRange block) : b_(b), first_(block.first), formula_(block.last) {}

    void run() {
        // Every line filled one past its length, closed by a paragraph mark.
        for (int i = first_; i <= formula_; ++i) {
            Text& t = line(b_, i);
            if (ends_with_mark(t)) t.pop_back();
            const auto width = static_cast<std::size_t>(std::max(b_.attr(i, 1) + b_.attr(i, 2) + 1, 0));
            if (t.size() < width) t.resize(width, ' ');
            t += paragraph_mark;
        }
        // A product field is not cut by the blanks between "*" and its "#".
        Text& f = formula();
        const int star = find_from(f, '*', 1);
        if (star != 0) {
            const int hash = find_from(f, '#', star);
            if (hash != 0)
                for (int c = star + 1; c < hash; ++c)
                    if (at(f, c) == ' ') put(f, c, '#');
        }
        // The blank columns of the formula line separate the fields. They are
        // marked in the formula line only: the data lines keep every character.
        for (int c = 1; c <= static_cast<int>(f.size()); ++c)
            if (at(f, c) == ' ') separators_.push_back(c);
        for (int c : separators_) put(f, c, marker);

        try {
            per_line('*');
            per_line('/');
            totals('+');
            totals('@');
        } catch (const RunError&) {
            clean_up();
            throw;
        }
        clean_up();
    }

private:
    Text& formula() { return line(b_, formula_); }
    int data_lines() const { return std::max(formula_ - 1 - first_, 0); }

    // Products or quotients of each data line, in its own "#" field.
    void per_line(char op) {
        for (int p = find_from(formula(), op, 1); p != 0;) {
            const int q = find_from(formula(), op, p + 1);
            if (q == 0) break;
            for (int i = first_; i <= formula_ - 2; ++i) {
                Text& t = line(b_, i);
                const int h = find_from(t, '#', q);
                if (h == 0) continue;  // no field for this line's result
                const double x = number_at(t, p), y = number_at(t, q);
                if (op == '/' && y == 0) throw RunError(division_by_zero, "division by zero in column arithmetic");
                write(i, h, single_value(op == '*' ? x * y : x / y));
            }
            p = find_from(formula(), op, q + 1);
        }
    }

    // Sums or averages of a column, in the formula line's field.
    void totals(char op) {
        for (int p = find_from(formula(), op, 1); p != 0; p = find_from(formula(), op, p + 1)) {
            double sum = 0;
            for (int i = first_; i <= formula_ - 2; ++i) sum = single_value(sum + number_at(line(b_, i), p));
            const double v = op == '+' ? sum : data_lines() == 0 ? 0 : single_value(sum / data_lines());
            const int h = find_from(formula(), '#', p);
            if (h != 0) write(formula_, h, v);
        }
    }

    void write(int i, int h, double v) {
        Text& t = line(b_, i);
        // The field ends before the next separator column, or one past the line's length.
        const auto next = std::lower_bound(separators_.begin(), separators_.end(), h);
        int end = next != separators_.end() ? *next - 1 : b_.attr(i, 1) + b_.attr(i, 2) + 1;
        end = std::min(end, static_cast<int>(t.size()));
        if (end < h) return;
        const Text field = t.substr(static_cast<std::size_t>(h - 1), static_cast<std::size_t>(end - h + 1));
        std::optional<int> decimals;
        if (const auto dot = field.find('.'); dot != Text::npos) decimals = static_cast<int>(field.size() - dot - 1);
        const std::string shown = field_text(v, end - h + 1, decimals);
        for (int c = h; c <= end; ++c)
            if (at(t, c) == '#') put(t, c, ' ');
        for (std::size_t k = 0; k < shown.size(); ++k) put(t, end - static_cast<int>(k), shown[shown.size() - 1 - k]);
    }

    void clean_up() {
        for (int c : separators_) put(formula(), c, ' ');
        std::replace(formula().begin(), formula().end(), '#', ' ');
        for (int i = first_; i <= formula_; ++i) refresh_width_free(b_, i);
    }

    SharedBlock& b_;
    int first_, formula_;
    std::vector<int> separators_;
};

}  // namespace

double single_value(double v) {
    if (!std::isfinite(v)) throw RunError(err::overflow, "column arithmetic result too large");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return std::strtod(buf, nullptr);
}

std::string field_text(double v, int width, std::optional<int> decimals) {
    if (width < 1) return {};
    std::string digits;
    char buf[512];
    if (decimals) {
        // Decimals cut, not rounded, from the value's seven-digit form.
        const double scale = std::pow(10.0, *decimals);
        const double cut = std::trunc(single_value(v) * scale + (v >= 0 ? 1e-9 : -1e-9)) / scale;
        std::snprintf(buf, sizeof buf, "%.*f", *decimals, cut);
    } else {
        std::snprintf(buf, sizeof buf, "%.0f", round_half_away(v));
    }
    digits = buf;
    if (digits == "-0" || digits.find_first_not_of("-0.") == std::string::npos) digits.erase(0, digits[0] == '-' ? 1 : 0);
    if (static_cast<int>(digits.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

void column_arithmetic(SharedBlock& b) {
    const LineRange block = marked_block(b);
    if (block.empty() || block.first != std::min(b.block_first, b.block_last) ||
        block.last != std::max(b.block_first, b.block_last))
        return;  // the formula line must be a line of the document
    if (line(b, block.last).find('#') == Text::npos) return;
    Table(b, block).run();
}

}  // namespace tv::format
