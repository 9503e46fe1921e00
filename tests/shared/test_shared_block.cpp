// The shared block's layout is a contract with the editor: every field at its
// offset with its size, and the block file that carries it between processes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include <zlib.h>

#include "shared/block/block_file.hpp"
#include "shared/block/shared_block.hpp"
#include "support/run_torvale.hpp"

namespace tv {
namespace {

// How a range of the block is read: Int is a run of two-byte integers, Text a run of four-byte
// slots, and Raw marks bytes that the tests address only by position because they have no field
// name.
enum class K { Int, Text, Raw };
// One row of the expected layout. The size covers the whole field, not one element: doc_lines with
// 4336 bytes is 1084 text slots of four bytes, and line_attr with 6504 bytes is three attributes
// of 1084 two-byte integers. The rows must stay in block order, since the layout test pairs them
// with block_layout() by position.
struct Expected {
    const char* name;  // "" for the editor's own ranges
    std::size_t offset, size;
    K kind;
};

// The layout as the editor lays it out (offsets in hexadecimal, sizes in bytes).
const Expected expected_layout[] = {
    {"doc_lines", 0x0000, 4336, K::Text},
    {"header_numbers", 0x10F0, 20, K::Int},
    {"", 0x1104, 14, K::Raw},
    {"mode_names", 0x1112, 80, K::Text},
    {"mode_flag_text", 0x1162, 4, K::Text},
    {"", 0x1166, 16, K::Raw},
    {"link_files", 0x1176, 80, K::Text},
    {"code_chars", 0x11C6, 44, K::Int},
    {"code_strings", 0x11F2, 88, K::Text},
    {"printer_bytes", 0x124A, 8, K::Int},
    {"", 0x1252, 2, K::Raw},
    {"back_color", 0x1254, 2, K::Int},
    {"", 0x1256, 8, K::Raw},
    {"entry_count", 0x125E, 2, K::Int},
    {"", 0x1260, 2, K::Raw},
    {"format_word4", 0x1262, 2, K::Int},
    {"format_word5", 0x1264, 2, K::Int},
    {"", 0x1266, 4, K::Raw},
    {"free_space_base", 0x126A, 2, K::Int},
    {"", 0x126C, 2, K::Raw},
    {"error_number", 0x126E, 2, K::Int},
    {"", 0x1270, 2, K::Raw},
    {"lowercase_mode", 0x1272, 2, K::Int},
    {"", 0x1274, 2, K::Raw},
    {"help_menu_mode", 0x1276, 2, K::Int},
    {"", 0x1278, 6, K::Raw},
    {"format_values", 0x127E, 34, K::Int},
    {"status_texts_a", 0x12A0, 8, K::Text},
    {"status_texts_b", 0x12A8, 8, K::Text},
    {"line_attr", 0x12B0, 6504, K::Int},
    {"header_fields", 0x2C18, 128, K::Text},
    {"slot_attrs", 0x2C98, 36, K::Int},
    {"drive_flag", 0x2CBC, 4, K::Text},
    {"entry_cursor", 0x2CC0, 4, K::Text},
    {"", 0x2CC4, 4, K::Raw},
    {"group3_texts", 0x2CC8, 40, K::Text},
    {"print_words", 0x2CF0, 6, K::Int},
    {"pair_find_lengths", 0x2CF6, 50, K::Int},
    {"pair_code_differences", 0x2D28, 50, K::Int},
    {"pair_replace_lengths", 0x2D5A, 50, K::Int},
    {"pair_find_texts", 0x2D8C, 300, K::Text},
    {"pair_has_forms", 0x2EB8, 50, K::Int},
    {"pair_replace_texts", 0x2EEA, 300, K::Text},
    {"control_codes", 0x3016, 48, K::Int},
    {"control_print_codes", 0x3046, 12, K::Int},
    {"pair_marks", 0x3052, 52, K::Int},
    {"merge_names", 0x3086, 100, K::Text},
    {"merge_values", 0x30EA, 100, K::Text},
    {"current_line", 0x314E, 2, K::Int},
    {"cursor_row", 0x3150, 2, K::Int},
    {"draw_row", 0x3152, 2, K::Int},
    {"last_line", 0x3154, 2, K::Int},
    {"line_spacing", 0x3156, 2, K::Int},
    {"spacing_extra", 0x3158, 2, K::Int},
    {"lines_per_page", 0x315A, 2, K::Int},
    {"top_margin", 0x315C, 2, K::Int},
    {"line_length", 0x315E, 2, K::Int},
    {"left_margin", 0x3160, 2, K::Int},
    {"page_length", 0x3162, 2, K::Int},
    {"reset_word", 0x3164, 2, K::Int},
    {"print_type", 0x3166, 2, K::Int},
    {"first_column", 0x3168, 2, K::Int},
    {"author", 0x316A, 4, K::Text},
    {"text_setting2", 0x316E, 4, K::Text},
    {"header_texts", 0x3172, 36, K::Text},
    {"text_setting6", 0x3196, 4, K::Text},
    {"pages_only", 0x319A, 2, K::Int},
    {"text_setting4", 0x319C, 4, K::Text},
    {"text_setting5", 0x31A0, 4, K::Text},
    {"text_setting7", 0x31A4, 4, K::Text},
    {"blank_string", 0x31A8, 4, K::Text},
    {"ruler_tabs", 0x31AC, 4, K::Text},
    {"work_text_a", 0x31B0, 4, K::Text},
    {"work_text_b", 0x31B4, 4, K::Text},
    {"", 0x31B8, 4, K::Raw},
    {"link_mode", 0x31BC, 2, K::Int},
    {"job_kind", 0x31BE, 2, K::Int},
    {"request_code", 0x31C0, 2, K::Int},
    {"doc_name", 0x31C2, 4, K::Text},
    {"source_name", 0x31C6, 4, K::Text},
    {"pitch_units", 0x31CA, 2, K::Int},
    {"driver_suffix", 0x31CC, 4, K::Text},
    {"driver_name", 0x31D0, 4, K::Text},
    {"cursor_column", 0x31D4, 2, K::Int},
    {"function_code", 0x31D6, 2, K::Int},
    {"ruler_line", 0x31D8, 4, K::Text},
    {"alternate_left_margin", 0x31DC, 2, K::Int},
    {"alternate_line_length", 0x31DE, 2, K::Int},
    {"active_line_length", 0x31E0, 2, K::Int},
    {"reload_flag", 0x31E2, 2, K::Int},
    {"entry_file_name", 0x31E4, 4, K::Text},
    {"link_last", 0x31E8, 2, K::Int},
    {"active_left_margin", 0x31EA, 2, K::Int},
    {"printer_type", 0x31EC, 2, K::Int},
    {"driver_value", 0x31EE, 2, K::Int},
    {"page_from", 0x31F0, 2, K::Int},
    {"page_to", 0x31F2, 2, K::Int},
    {"page_range_flag", 0x31F4, 2, K::Int},
    {"page_counter", 0x31F6, 2, K::Int},
    {"first_page_number", 0x31F8, 2, K::Int},
    {"status_index_a", 0x31FA, 2, K::Int},
    {"status_index_b", 0x31FC, 2, K::Int},
    {"footnote_lines", 0x31FE, 2, K::Int},
    {"", 0x3200, 4, K::Raw},
    {"command_prefix", 0x3204, 4, K::Text},
    {"footer_texts", 0x3208, 36, K::Text},
    {"format_word1", 0x322C, 2, K::Int},
    {"window_frame_2", 0x322E, 4, K::Text},
    {"window_frame_1", 0x3232, 4, K::Text},
    {"reverse_feed_code", 0x3236, 2, K::Int},
    {"operation_label", 0x3238, 4, K::Text},
    {"entry_page", 0x323C, 2, K::Int},
    {"link_index", 0x323E, 2, K::Int},
    {"return_line", 0x3240, 2, K::Int},
    {"return_row", 0x3242, 2, K::Int},
    {"block_last", 0x3244, 2, K::Int},
    {"block_first", 0x3246, 2, K::Int},
    {"range_line", 0x3248, 2, K::Int},
    {"range_end", 0x324A, 2, K::Int},
    {"block_column", 0x324C, 2, K::Int},
    {"block_width", 0x324E, 2, K::Int},
    {"file_name", 0x3250, 4, K::Text},};

// Translates the table's kinds into those of the code under test. Whatever is neither Int nor Text
// falls through to EditorBytes, so a kind added to K needs its own branch here.
FieldKind kind_of(K k) {
    return k == K::Int ? FieldKind::Integer : k == K::Text ? FieldKind::String : FieldKind::EditorBytes;
}

TEST(SharedBlockLayout, EveryFieldAtItsOffsetWithItsSize) {
    const auto layout = block_layout();
    // The counts must agree before the loop starts, because it indexes the table with the layout's
    // length. A failed ASSERT leaves the test here instead of reading past the table's end.
    ASSERT_EQ(layout.size(), std::size(expected_layout));
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const Expected& e = expected_layout[i];
        // Unnamed ranges share the name "", so the offset in the trace is what tells them apart in
        // a failure message.
        SCOPED_TRACE(std::string("field ") + e.name + " at " + std::to_string(e.offset));
        EXPECT_EQ(layout[i].name, e.name);
        EXPECT_EQ(layout[i].offset, e.offset);
        EXPECT_EQ(layout[i].size(), e.size);
        EXPECT_EQ(layout[i].kind, kind_of(e.kind));
    }
    const Expected& last = expected_layout[std::size(expected_layout) - 1];
    // The table's last row also fixes the size of the whole block: 0x3250 + 4 is 12884. A field
    // appended after file_name has to change this number as well.
    EXPECT_EQ(last.offset + last.size, 12884u);
}

// Reads a two-byte integer stored low byte first, so the bytes E8 03 give 1000. Each char goes
// through uint8_t before it is widened; where char is signed, a low byte such as F0 would
// otherwise fill the high byte with ones. The caller must keep at + 1 inside the image.
uint16_t u16(const std::string& image, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(image[at]) | (static_cast<uint8_t>(image[at + 1]) << 8));
}

// Writes a distinct value into the first element of every field and finds it
// in the encoded image at the field's offset.
TEST(SharedBlockLayout, EncodedImagePutsEachFieldAtItsOffset) {
    SharedBlock b;
    // Each named field takes one number from this counter in table order: doc_lines takes 1000,
    // header_numbers 1001, mode_names 1002. Integer fields store the number itself, so two swapped
    // fields show up.
    int16_t next = 1000;
    for (const Expected& e : expected_layout) {
        if (!*e.name) continue;
        const FieldInfo* f = find_field(e.name);
        ASSERT_NE(f, nullptr) << e.name;
        if (f->kind == FieldKind::Integer) f->ints(b)[0] = next++;
        // A text is recognised by its length alone, kept within 1 to 50: 1000 gives one character
        // and 1002 gives three. The length is never zero, so a slot left unwritten cannot pass for
        // a filled one.
        if (f->kind == FieldKind::String) f->texts(b)[0] = std::string(static_cast<std::size_t>(next++ % 50 + 1), 'x');
    }
    b.attr(5, 2) = -7;  // line_attr is stored column by column: (5, 2) is integer 5 + 1084 * 2
    const std::string file = encode_block(b);
    // The block's image starts at byte 12 of the encoded file, behind the eight-byte magic and
    // four more bytes. Cutting out exactly block_size bytes lets the table's offsets be used
    // unchanged and leaves off the text bytes and the checksum that follow.
    const std::string image = file.substr(12, block_size);
    // The second loop replays the same numbers instead of keeping a list of them. It must skip the
    // same rows and advance once for each named field, or every later comparison would be off by
    // one.
    next = 1000;
    for (const Expected& e : expected_layout) {
        if (!*e.name) continue;
        SCOPED_TRACE(e.name);
        if (e.kind == K::Int) {
            EXPECT_EQ(static_cast<int16_t>(u16(image, e.offset)), next++);
        } else if (e.kind == K::Text) {
            EXPECT_EQ(u16(image, e.offset), next++ % 50 + 1);  // slot: length first
        }
    }
    // The cast back to int16_t restores the sign, as u16 returns -7 as 65529. The factor 2 turns
    // the integer's index, 2173, into a byte distance from the start of line_attr.
    EXPECT_EQ(static_cast<int16_t>(u16(image, 0x12B0 + 2 * (5 + 1084 * 2))), -7);
    // Text slots carry their index among all slots in image order.
    EXPECT_EQ(u16(image, 0x0000 + 2), 0);
    // The second slot starts at byte 4, and its index is the upper of its two words, hence the +
    // 2.
    EXPECT_EQ(u16(image, 0x0004 + 2), 1);
    EXPECT_EQ(u16(image, 0x1112 + 2), 1084);  // mode_names[0] follows the 1084 document lines
}

// Builds the same block for the same seed, since the generator's sequence is fixed by the C++
// standard; a failing seed can be run again. Integers and editor bytes take any value. About a
// third of the texts are filled, with 0 to 89 bytes of any value, zero bytes included, so code
// that treats a text as ending at a zero byte would fail.
SharedBlock random_block(unsigned seed) {
    std::mt19937 rng(seed);
    SharedBlock b;
    for (const auto& f : block_layout()) {
        for (std::size_t i = 0; i < f.count; ++i) {
            if (f.kind == FieldKind::Integer) f.ints(b)[i] = static_cast<int16_t>(rng());
            if (f.kind == FieldKind::EditorBytes) f.bytes(b)[i] = static_cast<uint8_t>(rng());
            if (f.kind == FieldKind::String && rng() % 3 == 0) {
                std::string t(rng() % 90, '\0');
                for (auto& c : t) c = static_cast<char>(rng());
                f.texts(b)[i] = t;
            }
        }
    }
    return b;
}

TEST(BlockFile, RoundTripKeepsEveryByteIncludingTheEditorsRanges) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const SharedBlock b = random_block(seed);
        const std::string bytes = encode_block(b);
        EXPECT_EQ(bytes.substr(0, 8), "TVBLK1\r\n");
        EXPECT_EQ(decode_block(bytes, "mem"), b);
        // Equal blocks alone would not show that the encoding is unique; encoding the decoded
        // block again must give the same bytes, which is what allows files to be compared byte for
        // byte.
        EXPECT_EQ(encode_block(decode_block(bytes, "mem")), bytes);
    }
}

TEST(BlockFile, LongestTextTravels) {
    SharedBlock b;
    // The limit itself is accepted and one byte more is refused while encoding, before any file is
    // involved. The refusal is a std::length_error, not the BlockFileError that damaged files
    // raise.
    b.file_name = std::string(max_text_length, '\xFF');
    EXPECT_EQ(decode_block(encode_block(b), "mem").file_name, b.file_name);
    b.file_name.push_back('x');
    EXPECT_THROW(encode_block(b), std::length_error);
}

// The checksum is zlib's CRC-32 for every length and start (the fast path
// takes 16-byte blocks from 64 bytes on, the rest byte by byte), and for
// the known value of the standard check string.
TEST(BlockFile, ChecksumIsZlibsCrc32) {
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32(""), 0u);
    std::mt19937 random(7);
    std::string bytes(70000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::vector<std::size_t> lengths;
    // Every length up to 300 passes the switch at 64 bytes and meets every remainder of a 16-byte
    // block many times over. The larger lengths added next lie on and around round sizes.
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (std::size_t n : {1023u, 1024u, 1025u, 4096u + 48u, 65535u, 69990u}) lengths.push_back(n);
    for (const std::size_t n : lengths)
        for (std::size_t start = 0; start < 4 && start + n <= bytes.size(); ++start) {
            const std::string_view piece = std::string_view(bytes).substr(start, n);
            // The leading :: selects zlib's function; the plain name in this namespace is the
            // project's own, which takes the bytes as one view. Starting at 0 is zlib's initial
            // value for a fresh checksum.
            const auto expected = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(n)));
            ASSERT_EQ(crc32(piece), expected) << "length " << n << " from " << start;
        }
    const std::string ones(1 << 20, '\xFF');
    EXPECT_EQ(crc32(ones), static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(ones.data()), 1u << 20)));
}

// Replaces the last four bytes with a checksum that fits the bytes before them, low byte first:
// 0xCBF43926 is stored as 26 39 F4 CB. Deliberate damage thus gets past the checksum test and
// reaches the check it is meant for. The input must hold at least four bytes, or the size would
// wrap around.
std::string with_crc(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    const uint32_t c = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((c >> (8 * i)) & 0xFF));
    return bytes;
}

// Each corruption is refused with a message naming the file and the fault.
TEST(BlockFile, DamagedFilesAreRefused) {
    SharedBlock b;
    b.doc_lines[1] = "hello";
    b.file_name = "X";
    const std::string good = encode_block(b);
    const std::size_t slot0 = 12;  // doc_lines[0] slot in the file
    struct Case {
        const char* what;
        std::string bytes;
        const char* expect;
    };
    std::string bad_index = good;
    // Byte 18 of the file: 12 for the start of the image, 4 to reach the second slot, 2 to reach
    // its index. Only the low byte is changed, turning index 1 into 9.
    bad_index[slot0 + 4 + 2] = 9;  // doc_lines[1] claims to be slot 9
    std::string bad_length = good;
    bad_length[slot0 + 4] = 4;     // doc_lines[1] says 4 bytes where the heap holds 5
    // Each case damages a copy of the good file in one way and names a word the message must
    // contain. The wrong checksum case flips one bit in the last byte before the four checksum
    // bytes. The two slot cases are sealed again by with_crc, as otherwise they would be reported
    // as checksum errors too.
    const Case cases[] = {
        {"empty", "", "too short"},
        {"a few bytes", "TVB", "too short"},
        {"wrong magic", "XXBLK1\r\n" + good.substr(8), "wrong magic"},
        {"truncated", good.substr(0, good.size() - 1), "truncated"},
        {"trailing bytes", good + "z", "trailing"},
        {"wrong checksum", good.substr(0, good.size() - 5) + char(good[good.size() - 5] ^ 1) + good.substr(good.size() - 4), "checksum"},
        {"slot index", with_crc(bad_index), "index"},
        {"lengths disagree with heap", with_crc(bad_length), "heap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)decode_block(c.bytes, "A.BLK");
            // Reached only when decoding did not throw. The failure is recorded without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const BlockFileError& e) {
            EXPECT_NE(std::string(e.what()).find("A.BLK"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

// The file written is encode_block's bytes also when the texts are long
// enough to be written in several pieces (texts of every size up to the
// longest, lying across the writer's pieces); the CRC carried on piece by
// piece is that of the whole.
TEST(BlockFile, AFileWrittenInPiecesHoldsTheEncodedBlock) {
    testing::ScratchDir dir;
    SharedBlock b = random_block(5);
    for (std::size_t i = 0; i < 40; ++i)
        b.doc_lines[i] = std::string(i * 997 % (max_text_length + 1), static_cast<char>('a' + i % 26));
    b.doc_lines[40] = std::string(max_text_length, 'L');
    const std::string encoded = encode_block(b);
    // Guards the test's own premise: if the limit on texts shrank and the file fell to 262144
    // bytes or less, the test stops here instead of passing without exercising large writes.
    ASSERT_GT(encoded.size(), 4u * 65536u);
    write_block_file(dir / "P.BLK", b);
    // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes of
    // binary data.
    EXPECT_TRUE(dir.read("P.BLK") == encoded);
    EXPECT_EQ(read_block_file(dir / "P.BLK"), b);
    const std::string_view bytes(encoded);
    // The first and last cuts leave one side empty: carrying on from the checksum of nothing must
    // equal starting fresh, and adding nothing must leave the checksum as it is.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{64}, std::size_t{12345}, encoded.size()})
        EXPECT_EQ(crc32_update(crc32(bytes.substr(0, cut)), bytes.substr(cut)), crc32(bytes)) << cut;
}

// Held against the file on the disk: the same block is not written (the file
// keeps its time), anything else is: a change anywhere in the block, a file
// that is longer, shorter or missing, and something that is not a file.
TEST(BlockFile, AChangedBlockIsFoundAgainstTheFileOnTheDisk) {
    testing::ScratchDir dir;
    const auto path = dir / "C.BLK";
    SharedBlock b = random_block(9);
    b.doc_lines[300] = std::string(20000, 'w');  // a block of several pieces
    write_block_file(path, b);
    const auto stamp = std::filesystem::last_write_time(path);
    EXPECT_TRUE(block_file_holds(path, b));
    EXPECT_FALSE(write_changed_block_file(path, b));
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

    const std::string encoded = encode_block(b);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    SharedBlock late = b;
    late.doc_lines[1083] += "z";
    // Each action leaves the file, or its absence, in a state that differs from b. They capture by
    // reference, so they work on the locals above at the moment they are called.
    const Case cases[] = {
        {"a change in the last text", [&] { write_block_file(path, late); }},
        {"bytes after the block", [&] { dir.write("C.BLK", encoded + "x"); }},
        {"the block cut short", [&] { dir.write("C.BLK", encoded.substr(0, encoded.size() - 1)); }},
        {"the last byte changed", [&] { dir.write("C.BLK", encoded.substr(0, encoded.size() - 1) + "\x01"); }},
        {"no file", [&] { std::filesystem::remove(path); }},
    };
    for (const Case& c : cases) {
        c.make();
        // Has to be asked before the write below, which puts b back on the disk. That write also
        // gives the next case a clean start, confirmed by comparing the file with the encoded
        // bytes.
        EXPECT_FALSE(block_file_holds(path, b)) << c.what;
        EXPECT_TRUE(write_changed_block_file(path, b)) << c.what;
        EXPECT_TRUE(dir.read("C.BLK") == encoded) << c.what;
    }
    std::filesystem::create_directory(dir / "FOLDER.BLK");
    // A folder under the name merely counts as not holding the block, so the question gives false
    // without throwing; the attempt to write there is what raises the error.
    EXPECT_FALSE(block_file_holds(dir / "FOLDER.BLK", b));
    EXPECT_THROW(write_changed_block_file(dir / "FOLDER.BLK", b), BlockFileError);
}

// A block that is what the file holds is not written again; any change,
// down to one byte of any kind of field, is.
TEST(BlockFile, OnlyAChangedBlockIsWrittenBack) {
    testing::ScratchDir dir;
    const auto path = dir / "B.BLK";
    struct Change {
        const char* what;
        void (*apply)(SharedBlock&);
    };
    // Each change touches one kind of data. Moving a byte between slots is the subtle one: "ab"
    // becomes "a" and the b goes to the front of the next text, so the texts strung together stay
    // the same and only the two lengths differ.
    const Change changes[] = {
        {"an integer", [](SharedBlock& b) { b.error_number = static_cast<int16_t>(b.error_number + 1); }},
        {"an editor byte", [](SharedBlock& b) { b.editor_3200[0] ^= 1; }},
        {"a text's last byte", [](SharedBlock& b) { b.merge_values[24] += 'x'; b.merge_values[24].back() ^= 1; }},
        {"a text's first byte, same length", [](SharedBlock& b) { b.doc_lines[0] = "Y" + b.doc_lines[0].substr(1); }},
        {"a byte moved to the next slot", [](SharedBlock& b) {
             b.doc_lines[2] = b.doc_lines[1].back() + b.doc_lines[2];
             b.doc_lines[1].pop_back();
         }},
        {"a text made longer", [](SharedBlock& b) { b.file_name += "z"; }},
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SharedBlock b = random_block(seed);
        b.doc_lines[0] = "X";
        b.doc_lines[1] = "ab";
        b.merge_values[24] = "v";
        write_block_file(path, b);
        const SharedBlock read = read_block_file(path);
        EXPECT_FALSE(write_changed_block_file(path, read));
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            // A fresh copy for each change keeps them from adding up, and the file is put back to
            // the unchanged block at the end of each round, so every write is judged against the
            // same starting point.
            SharedBlock changed = read;
            c.apply(changed);
            EXPECT_TRUE(write_changed_block_file(path, changed));
            EXPECT_EQ(read_block_file(path), changed);
            write_block_file(path, read);
        }
    }
}

// A run of one attribute is set for exactly its lines: none before or
// after it, nor in the other two attributes; lines outside 0..1083 are refused.
TEST(SharedBlock, FillAttrSetsExactlyItsLines) {
    // Both ends belong to the run: 7 to 7 sets one line, and 500 to 499 is an empty run that sets
    // nothing and is not an error. The first case covers a whole attribute, where a write one line
    // too far would spill into the next one.
    const struct {
        int j, from, to;
    } cases[] = {{0, 0, doc_line_count - 1}, {1, 1, 1083}, {2, 7, 7}, {1, 500, 499}, {0, 1, 3}, {2, 0, 1000}};
    for (const auto& c : cases) {
        SharedBlock b;
        b.fill_attr(c.j, c.from, c.to, -3);
        for (int i = 0; i < doc_line_count; ++i)
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(b.attr(i, j), j == c.j && i >= c.from && i <= c.to ? -3 : 0) << c.j << " " << c.from << ".." << c.to << " line " << i;
    }
    SharedBlock b;
    // Each call breaks one bound alone: a start below 0, an end of 1084 where 1083 is the last
    // line, and an attribute of 3 where 0 to 2 exist.
    EXPECT_THROW(b.fill_attr(0, -1, 5, 1), std::out_of_range);
    EXPECT_THROW(b.fill_attr(2, 0, doc_line_count, 1), std::out_of_range);
    EXPECT_THROW(b.fill_attr(3, 0, 1, 1), std::out_of_range);
}

TEST(SharedBlock, TextBytesCountsEveryTextSlot) {
    SharedBlock b;
    // The texts sit in the last document line, the last merge value and the block's final field,
    // so a count that stops short of an array's end misses some of the 3 + 2 + 1 bytes.
    b.doc_lines[1083] = "abc";
    b.file_name = "de";
    b.merge_values[24] = "f";
    EXPECT_EQ(text_bytes(b), 6u);
    // The number of slots is worked out from the table, four bytes to a slot, so it follows the
    // layout instead of being a second constant to maintain.
    std::size_t slots = 0;
    for (const Expected& e : expected_layout)
        if (e.kind == K::Text) slots += e.size / 4;
    EXPECT_EQ(text_slots(b).size(), slots);
}

}  // namespace
}  // namespace tv
