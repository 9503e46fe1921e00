#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"

#include <array>
#include <utility>

namespace tv {
namespace {

// Widths of the codes 32..126 in 1/60 inch, ten codes a row.
constexpr std::array<uint8_t, 95> widths = {
    5, 3, 4, 6, 5, 7, 7, 3, 3, 3,  // 32..41   blank ! " # $ % & ' ( )
    5, 5, 3, 4, 3, 4, 5, 5, 5, 5,  // 42..51   * + , - . / 0 1 2 3
    5, 5, 5, 5, 5, 5, 3, 3, 5, 5,  // 52..61   4 5 6 7 8 9 : ; < =
    5, 5, 8, 7, 6, 7, 7, 6, 6, 7,  // 62..71   > ? @ A B C D E F G
    7, 3, 5, 7, 6, 8, 7, 7, 6, 7,  // 72..81   H I J K L M N O P Q
    7, 5, 6, 7, 6, 8, 7, 7, 6, 5,  // 82..91   R S T U V W X Y Z [
    4, 6, 5, 5, 4, 5, 5, 5, 5, 5,  // 92..101  \ ] ^ _ ` a b c d e
    4, 5, 5, 3, 3, 5, 3, 8, 5, 5,  // 102..111 f g h i j k l m n o
    5, 5, 4, 4, 4, 5, 5, 7, 5, 5,  // 112..121 p q r s t u v w x y
    5, 5, 5, 6, 5,                 // 122..126 z { | } ~
};

// Letters and signs of code page 437 above 127, measured as the letter they
// are built on (è as e, Ä as A, ñ as n), the ligatures æ and Æ as m and M,
// currency signs as "$", fractions as "%". The box and line characters
// (176..223) keep no width, and so do the codes from 225 on: they are the
// printer codes a driver assigns (225, which is also ß, is bold on).
constexpr std::pair<uint8_t, uint8_t> letters_above_127[] = {
    {128, 7}, {129, 5}, {130, 5}, {131, 5}, {132, 5}, {133, 5}, {134, 5}, {135, 5},  // Ç ü é â ä à å ç
    {136, 5}, {137, 5}, {138, 5}, {139, 3}, {140, 3}, {141, 3}, {142, 7}, {143, 7},  // ê ë è ï î ì Ä Å
    {144, 6}, {145, 8}, {146, 8}, {147, 5}, {148, 5}, {149, 5}, {150, 5}, {151, 5},  // É æ Æ ô ö ò û ù
    {152, 5}, {153, 7}, {154, 7}, {155, 5}, {156, 5}, {157, 5}, {158, 5}, {159, 4},  // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    {160, 5}, {161, 3}, {162, 5}, {163, 5}, {164, 5}, {165, 7}, {166, 3}, {167, 3},  // á í ó ú ñ Ñ ª º
    {168, 5}, {169, 5}, {170, 5}, {171, 7}, {172, 7}, {173, 3}, {174, 5},            // ¿ ⌐ ¬ ½ ¼ ¡ «
    {224, 5},                                                                        // α
};

}  // namespace

namespace detail {
const std::array<uint8_t, 256> code_widths = [] {
    std::array<uint8_t, 256> all{};
    for (std::size_t c = 32; c <= 126; ++c) all[c] = widths[c - 32];
    for (const auto& [code, width] : letters_above_127) all[code] = width;
    return all;
}();
}  // namespace detail

namespace {
// text_width's tables: the code widths with the fixed blank as a blank, and
// with the soft hyphen counted as well.
constexpr std::size_t fixed_blank_code = static_cast<uint8_t>(chars::fixed_blank);
constexpr std::size_t soft_hyphen_code = static_cast<uint8_t>(chars::soft_hyphen);
const std::array<uint8_t, 256> free_hyphen_widths = [] {
    auto all = detail::code_widths;
    all[fixed_blank_code] = static_cast<uint8_t>(blank_width.value);
    all[soft_hyphen_code] = 0;
    return all;
}();
const std::array<uint8_t, 256> counted_hyphen_widths = [] {
    auto all = free_hyphen_widths;
    all[soft_hyphen_code] = 4;
    return all;
}();
}  // namespace

Units text_width(std::string_view text, SoftHyphen hyphen) {
    const uint8_t* const widths = (hyphen == SoftHyphen::CountsAsHyphen ? counted_hyphen_widths : free_hyphen_widths).data();
    // Four bytes a step into four sums: the look-ups do not wait on each other.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += widths[p[i]];
        s1 += widths[p[i + 1]];
        s2 += widths[p[i + 2]];
        s3 += widths[p[i + 3]];
    }
    for (; i < n; ++i) s0 += widths[p[i]];
    return Units(s0 + s1 + s2 + s3);
}

}  // namespace tv
