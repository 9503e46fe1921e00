#include "print/job_status.hpp"

#include "shared/runtime.hpp"

namespace tv {

Text cut_or_fill(const Text& t, std::size_t n) {
    Text out = t.substr(0, n);
    out.resize(n, ' ');
    return out;
}

void write_job_status(Console& con, const SharedBlock& b, int page, PauseShown pause) {
    con.locate(25, 1);
    set_prompt_colors(con, b);
    con.write(b.operation_label + ":" + cut_or_fill(b.source_name, 25) + " \xDB Page:");
    con.write_picture(page, 4);
    con.write(" \xDB Pause:");
    con.write(pause == PauseShown::On ? " ON  " : " OFF ");
}

}  // namespace tv
