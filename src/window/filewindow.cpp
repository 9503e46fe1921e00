#include "window/filewindow.hpp"

#include "window/convert.hpp"
#include "window/driver.hpp"
#include "window/graphs.hpp"
#include "window/viewer.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {

void run_filewindow(Machine& m) {
    SharedBlock& b = m.block;
    // Fields of this program start in overwrite mode. No trap at start: each
    // job installs its own.
    b.entry_cursor = "_";
    if (b.request_code == request::window::envelope) run_envelope(m);
    if (b.file_name == "W") run_file_window(m);
    if (b.file_name == "G") run_graphs(m);
    if (b.file_name == "U") run_convert(m);
    run_driver_install(m);
}

}  // namespace tv
