// Handing a printout to CUPS with its command-line client `lp`: the drawn
// PDF to a destination that prints PDF (`torvale print --lp`), or the
// printer byte stream to a raw queue (`--raw-lp`) for the old printer itself.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "shared/base/errors.hpp"

namespace tv {

// `lp` failed or could not be started; the message holds its own words.
struct CupsFailure : UserError {
    using UserError::UserError;
};

enum class LpMode { Document, Raw };

// Runs `lp [-d DEST] [-o raw] -t TITLE FILE` (no DEST: the CUPS default
// destination) and returns lp's answer ("request id is ..."). The program is
// `lp` on PATH, or the one TORVALE_LP names.
std::string send_to_lp(const std::string& file, const std::optional<std::string>& destination, LpMode mode,
                       const std::string& title);

}  // namespace tv
