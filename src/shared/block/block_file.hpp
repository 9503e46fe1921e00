// The block file: how the shared block travels between separate processes.
// Layout: "TVBLK1\r\n", a 32-bit little-endian heap length, the 12884-byte
// block image (text slots hold length and slot index), the text heap in slot
// order, and a CRC-32 of everything before it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "shared/base/errors.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// A block file that cannot be used; the message names the file and the fault.
struct BlockFileError : UserError {
    using UserError::UserError;
};

std::string encode_block(const SharedBlock& b);
// Throws BlockFileError naming `source` when the bytes are not a valid block file.
SharedBlock decode_block(std::string_view bytes, const std::string& source);

// Read as a stream: a file longer than max_block_file_size() (every text slot
// at 32767 bytes) is refused before more of it is read.
SharedBlock read_block_file(const std::filesystem::path& path);
std::size_t max_block_file_size();
// Written through the safe writer (safe_write.hpp): a crash leaves either
// the old block or the new one; a device, FIFO or folder is not replaced.
// The new bytes are flushed before the rename, the folder is not flushed
// after it (one wait for the disk, not two): after a power loss the block
// may be the one from before the last run, never a mixture.
// Failures are BlockFileError naming the file and the cause.
void write_block_file(const std::filesystem::path& path, const SharedBlock& b);
// The same, written only when the block differs from what the file holds now
// (or the file cannot be read): held against the file piece by piece (a
// block that differs is found so in its first piece, mostly), so a run that
// changed nothing leaves the file untouched (its time stamp too), costs no
// flush to the disk and keeps no copy of the file through the run.
// Returns whether the file was written.
bool write_changed_block_file(const std::filesystem::path& path, const SharedBlock& b);
// Whether the file at `path` holds exactly encode_block(b).
bool block_file_holds(const std::filesystem::path& path, const SharedBlock& b);

// zlib's CRC-32 of `bytes`; crc32_update carries a CRC on over more bytes
// (crc32(a + b) == crc32_update(crc32(a), b)).
uint32_t crc32(std::string_view bytes);
uint32_t crc32_update(uint32_t crc, std::string_view bytes);

}  // namespace tv
