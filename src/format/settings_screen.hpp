// The document settings screen: name, author and the twelve layout values,
// then the header and footer editor and the margin pass.
#pragma once

#include "format/format_common.hpp"

namespace tv::format {

// Runs the screen until the user chooses "1 = RETURN" (or the typography
// file is being edited); the caller hands back to the editor.
void run_settings_screen(Machine& m, FormatState& s);

}  // namespace tv::format
