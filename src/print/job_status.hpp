// The status line of a job that runs through the pages (printing, or the
// index scanner's count): row 25 with the job word, the file, the page and
// the pause setting.
#pragma once

#include <cstddef>

#include "shared/console/console.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// The text cut to n characters or filled with blanks to n.
Text cut_or_fill(const Text& t, std::size_t n);

// At row 25, column 1, in prompt colours: `operation_label`, ":", the file
// (`source_name`) in 25 columns, " █ Page:", the page in 4 columns,
// " █ Pause:" and " ON  " or " OFF ". The colours stay the prompt's.
enum class PauseShown { Off, On };
void write_job_status(Console& con, const SharedBlock& b, int page, PauseShown pause);

}  // namespace tv
