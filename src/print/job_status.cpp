#include "print/job_status.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

Text cut_or_fill(const Text& t, std::size_t n) {
    Text out = t.substr(0, n);
    out.resize(n, ' ');
    return out;
}

void write_job_status(Console& con, const SharedBlock& b, int page, PauseShown pause) {
    // Drawn at every page: the parts go to the screen as they are, the file
    // cut or filled in a buffer of its own, nothing allocated.
    constexpr std::size_t name_columns = 25;
    constexpr std::string_view page_word = " \xDB Page:";
    std::array<char, 1 + name_columns + page_word.size()> middle;
    middle.fill(' ');
    middle[0] = ':';
    const std::string_view name = b.source_name;
    std::copy_n(name.begin(), std::min(name.size(), name_columns), middle.begin() + 1);
    std::copy(page_word.begin(), page_word.end(), middle.begin() + 1 + name_columns);
    con.locate(25, 1);
    set_prompt_colors(con, b);
    con.write(b.operation_label);
    con.write(std::string_view(middle.data(), middle.size()));
    con.write_picture(page, 4);
    con.write(pause == PauseShown::On ? " \xDB Pause: ON  " : " \xDB Pause: OFF ");
}

}  // namespace tv
