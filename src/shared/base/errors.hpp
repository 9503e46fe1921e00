// Run-time failures and the control transfers that are not failures.
#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tv {

// Error numbers the programs tell apart.
namespace err {
inline constexpr int bad_argument = 5, overflow = 6, out_of_memory = 7, out_of_string_space = 14, device_timeout = 24,
                     device_fault = 25, out_of_paper = 27, bad_file_number = 52, file_not_found = 53,
                     file_already_open = 55, disk_full = 61, input_past_end = 62, bad_file_name = 64,
                     directory_full = 67, device_unavailable = 68, write_protected = 70, drive_not_ready = 71,
                     media_error = 72, path_not_found = 76;
}

// The words the error-recovery screen shows for an error number, after
// "ERROR CODE: N  -  ". `names_file`: the words are followed by `file_name`
// and a blank; `keeps_source`: a failure while loading, so the document to go
// back to is the file being loaded.
struct ErrorWords {
    int number;
    std::string_view text;
    bool names_file;
    bool keeps_source;
};

// The entry for an error number; numbers without words of their own get the
// general "PRESS ENTER TO RECOVER " (number 0).
const ErrorWords& error_words_for(int number);

// The words of that message for reports outside the screen ("FILE NOT FOUND",
// "DEVICE UNAVAILABLE"); empty for a number without words of its own.
std::string error_screen_words(int error_number);

// Exit status of a command refused for something the user can mend.
inline constexpr int exit_refused = 2;

// A refusal: bad usage, or an input or output the user can mend. The message
// names the file and the reason; `status` is the exit status the command ends
// with. Every kind of refusal derives from it, so a command tells refusals
// from internal faults with one catch.
struct UserError : std::runtime_error {
    int status;
    explicit UserError(const std::string& what, int exit_status = exit_refused)
        : std::runtime_error(what), status(exit_status) {}
};

// A run-time failure: goes to the error trap in force. `detail` says what
// failed (a file, the printer); `reason` is the operating system's own words
// for it, when the failure came from the system.
struct RunError : std::exception {
    int number;
    std::string detail;
    std::string reason;
    explicit RunError(int n, std::string d = {}, std::string why = {})
        : number(n), detail(std::move(d)), reason(std::move(why)) {
        text = "run-time error " + std::to_string(number) + (detail.empty() ? "" : ": " + detail) +
               (reason.empty() ? "" : ": " + reason);
    }
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

// Control transfers. They deliberately do not derive from std::exception, so
// that no error trap (which catches run-time failures) can swallow them.
struct HandOff {
    std::string target;  // exactly as handed to
};
struct KeysExhausted {};  // the key script ran out while a program waited for a key
struct ProgramEnd {};     // the program ends without a hand-off

// The number of a failure raised by the OS: ENOENT 53, ENOSPC 61, EACCES 70, ...
int error_from_errno(int os_error);
int error_from_code(const std::error_code& ec);
// The failure for an OS error: its number, `detail`, and the system's words.
RunError os_error(int os_error, std::string detail);
RunError os_error(const std::error_code& ec, std::string detail);
// The number for any C++ exception caught by a trap.
int error_number_of(const std::exception& e);

// Runs body; returns the error number when a run-time failure ended it.
// Hand-offs and the end of a key script pass through untouched.
template <class Body> std::optional<int> trapped(Body&& body) {
    try {
        body();
        return std::nullopt;
    } catch (const std::exception& e) {
        return error_number_of(e);
    }
}

}  // namespace tv
