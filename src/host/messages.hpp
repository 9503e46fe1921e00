// What the host tells the user on standard error about failures: the line for
// a program's job that ended on a run-time failure, and the words for a file
// the host itself could not use.
#pragma once

#include <exception>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/runtime.hpp"

namespace tv {

// "torvale: propprint: error 68 DEVICE UNAVAILABLE: printer /x/y: No such file or directory":
// the program, the number, the error screen's words for it (when it has any),
// what failed and the operating system's reason.
std::string failure_line(const JobFailure& f);

// "FILE NOT FOUND (error 53): No such file or directory": a failure in words,
// for messages that already name the file.
std::string describe_failure(const RunError& e);

// Runs a command's body and gives its exit status. A failure that ends it is
// reported on `err` as "PREFIX: WHAT": a refusal (any UserError) ends the
// command with the refusal's own status, anything else is an internal fault
// (status 1) and is called one.
int guarded(std::string_view prefix, const std::function<int()>& body, std::ostream& err);

// Bad usage: a wrong option value, a refused input or output. The message
// names the option or file and the reason; commands report it with status 2.
struct UsageError : UserError {
    using UserError::UserError;
};

// The version line of `torvale --version` and of every deliverable.
std::string version_text();

// The exit statuses, for --help and the README.
inline constexpr const char* exit_status_text =
    "Exit status: 0 control reached the editor; 5 control reached the editor after a run-time failure ended\n"
    "a program's job (one line on standard error names the program, the error and its reason); 3 the key\n"
    "script ran out while a program waited for a key; 4 a program ended without a hand-off; 2 bad usage, a\n"
    "refused block file or output file, or a document that cannot be loaded (--doc) or saved (--save);\n"
    "1 internal fault.\n";

}  // namespace tv
