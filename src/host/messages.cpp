/*
 * Turns failures into the words the user reads. The two formatters take the error screen's words
 * by number and append whatever detail or reason is present, so empty parts leave no stray colon.
 */
#include "host/messages.hpp"

#include "host/hand_off_loop.hpp"

#ifndef TV_VERSION
#define TV_VERSION "0.0.0"
#endif

namespace tv {

std::string failure_line(const JobFailure& f) {
    std::string line = "torvale: " + f.program + ": error " + std::to_string(f.number);
    const std::string words = error_screen_words(f.number);
    if (!words.empty()) line += " " + words;
    if (!f.detail.empty()) line += ": " + f.detail;
    if (!f.reason.empty()) line += ": " + f.reason;
    return line;
}

std::string describe_failure(const RunError& e) {
    std::string words = error_screen_words(e.number);
    // A number without screen words stands alone as "error N", without brackets.
    std::string text = words.empty() ? "error " + std::to_string(e.number) : words + " (error " + std::to_string(e.number) + ")";
    if (!e.reason.empty()) text += ": " + e.reason;
    return text;
}

// Anything thrown that is neither a UserError nor a std::exception passes on to the caller.
int guarded(std::string_view prefix, const std::function<int()>& body, std::ostream& err) {
    try {
        return body();
    } catch (const UserError& e) {
        err << prefix << ": " << e.what() << "\n";
        return e.status;
    } catch (const std::exception& e) {
        err << prefix << ": internal fault: " << e.what() << "\n";
        return exit_fault;
    }
}

std::string version_text() { return std::string("torvale ") + TV_VERSION; }

}  // namespace tv
