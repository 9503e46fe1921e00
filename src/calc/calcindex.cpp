#include "calc/calcindex.hpp"

#include "calc/calculator.hpp"
#include "calc/index_format.hpp"
#include "shared/block/job_codes.hpp"

namespace tv {

void run_calcindex(Machine& m) {
    if (m.block.request_code == request::calc::index_formatter) run_index_formatter(m);
    // The calculator installs its own trap and runs until Home.
    Calculator(m).run();
}

}  // namespace tv
