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
// `as_read`, when given, receives the file's bytes (for write_block_file).
SharedBlock read_block_file(const std::filesystem::path& path, std::string* as_read = nullptr);
std::size_t max_block_file_size();
// Written through the safe writer (safe_write.hpp): a crash leaves either
// the old block or the new one; a device, FIFO or folder is not replaced.
// The new bytes are flushed before the rename, the folder is not flushed
// after it (one wait for the disk, not two): after a power loss the block
// may be the one from before the last run, never a mixture.
// Failures are BlockFileError naming the file and the cause.
// When `as_read` holds the bytes the file was read as (by read_block_file,
// which checked them) and the block encodes to exactly those, nothing is
// written: a run that changed nothing leaves the file untouched (its time
// stamp too) and costs no flush to the disk.
// Returns whether the file was written.
bool write_block_file(const std::filesystem::path& path, const SharedBlock& b, const std::string* as_read = nullptr);
// The same without the bytes as read kept: the block is held against the
// file as it is now, read piece by piece (a block that differs is found
// so in its first piece, mostly), and written only when it differs or the
// file cannot be read. A run that reads its block file at the start keeps
// no copy of it for the end this way.
bool write_changed_block_file(const std::filesystem::path& path, const SharedBlock& b);
// Whether the file at `path` holds exactly encode_block(b).
bool block_file_holds(const std::filesystem::path& path, const SharedBlock& b);

// zlib's CRC-32 of `bytes`; crc32_update carries a CRC on over more bytes
// (crc32(a + b) == crc32_update(crc32(a), b)).
uint32_t crc32(std::string_view bytes);
uint32_t crc32_update(uint32_t crc, std::string_view bytes);

}  // namespace tv
