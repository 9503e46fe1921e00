/*
 * Turns failures into error numbers and error numbers into the words shown for them. Operating
 * system errors, error codes and caught exceptions are all brought down to one number, which then
 * selects an entry in a constant table. Nothing here keeps state between calls.
 */
#include "shared/base/errors.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tv {

namespace {

// The closing blank is part of each text, because the recovery screen appends the file name
// directly after it.
constexpr ErrorWords error_table[] = {
    {err::out_of_memory, "OUT OF MEMORY ", false, true},
    {err::out_of_string_space, "OUT OF STRING SPACE ", false, true},
    {err::device_timeout, "DEVICE TIMEOUT - CHECK PRINTER ", false, false},
    {err::device_fault, "DEVICE FAULT ", false, false},
    {err::out_of_paper, "OUT OF PAPER ", false, false},
    {err::file_not_found, "FILE NOT FOUND: ", true, false},
    {err::disk_full, "DISK FULL ", false, false},
    {err::bad_file_name, "BAD FILE NAME: ", true, false},
    {err::directory_full, "DIRECTORY ENTRIES FULL ", false, false},
    {err::device_unavailable, "DEVICE UNAVAILABLE ", false, false},
    {err::write_protected, "DISK WRITE PROTECTED ", false, false},
    {err::drive_not_ready, "DISK NOT READY - CHECK DRIVE DOOR ", false, false},
    {err::media_error, "DISK MEDIA ERROR ", false, false},
};
// Number 0 marks this entry as the fallback, so no table entry may use 0.
constexpr ErrorWords general_words{0, "PRESS ENTER TO RECOVER ", false, true};

}  // namespace

const ErrorWords& error_words_for(int number) {
    // Returns a reference into constant tables, so it stays valid for the whole run.
    // Path_not_found (76), for one, has no entry and gets the general words.
    for (const auto& w : error_table)
        if (w.number == number) return w;
    return general_words;
}

std::string error_screen_words(int error_number) {
    const ErrorWords& w = error_words_for(error_number);
    if (w.number == 0) return {};
    // Only the end is trimmed: "FILE NOT FOUND: " loses its colon and blank, while a dash inside a
    // text stays.
    std::string words(w.text);
    while (!words.empty() && (words.back() == ' ' || words.back() == ':')) words.pop_back();
    return words;
}

int error_from_errno(int e) {
    switch (e) {
    case ENOENT: return err::file_not_found;
    case ENOTDIR: return err::path_not_found;
    case ENOSPC: case EDQUOT: case EFBIG: return err::disk_full;
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return err::bad_file_name;
    case EMFILE: case ENFILE: return err::directory_full;
    case EROFS: case EACCES: case EPERM: return err::write_protected;
    case EIO: return err::media_error;
    case ENXIO: case ENODEV: case EBUSY: return err::device_unavailable;
    case ETIMEDOUT: case EAGAIN: return err::device_timeout;
    case EPIPE: return err::device_fault;
    case ENOMEM: return err::out_of_memory;
    case ENOMEDIUM: return err::drive_not_ready;
    case EISDIR: return err::bad_file_name;
    // An errno of 0 would land here as well and read as a media error, so call this only after a
    // real failure.
    default: return err::media_error;
    }
}

int error_from_code(const std::error_code& ec) {
    // Only these two categories are read as errno values; the same value in another category, such
    // as iostream's, means something else and gives 5.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return error_from_errno(ec.value());
    return err::bad_argument;
}

// The text from strerror is copied into the RunError at once, since a later call may overwrite its
// buffer.
RunError os_error(int e, std::string detail) { return RunError(error_from_errno(e), std::move(detail), std::strerror(e)); }

RunError os_error(const std::error_code& ec, std::string detail) {
    return RunError(error_from_code(ec), std::move(detail), ec.message());
}

int error_number_of(const std::exception& e) {
    if (auto* r = dynamic_cast<const RunError*>(&e)) return r->number;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return err::out_of_memory;
    if (dynamic_cast<const std::length_error*>(&e)) return err::out_of_string_space;
    // Filesystem exceptions arrive here too, as they derive from system_error: one carrying ENOENT
    // gives 53.
    if (auto* s = dynamic_cast<const std::system_error*>(&e)) return error_from_code(s->code());
    return err::bad_argument;
}

}  // namespace tv
