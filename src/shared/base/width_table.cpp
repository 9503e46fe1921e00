#include "shared/base/width_table.hpp"
#include "shared/base/chars.hpp"

#include <array>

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

}  // namespace

namespace detail {
const std::array<uint8_t, 256> code_widths = [] {
    std::array<uint8_t, 256> all{};
    for (std::size_t c = 32; c <= 126; ++c) all[c] = widths[c - 32];
    return all;
}();
}  // namespace detail

Units text_width(std::string_view text, SoftHyphen hyphen) {
    int sum = 0;
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c >= 32 && c <= 126)
            sum += widths[c - 32];
        else if (c == chars::code(chars::fixed_blank))
            sum += blank_width.value;
        else if (c == chars::code(chars::soft_hyphen) && hyphen == SoftHyphen::CountsAsHyphen)
            sum += 4;
    }
    return Units(sum);
}

}  // namespace tv
