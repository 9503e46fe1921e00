// The built-in character width table of proportional printing, and the units
// that print widths are counted in. The print formatter, the document format
// program, the index formatter and the proportional-spacing preparation all
// measure text with it, so a line measured on screen fills the same width on
// paper.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string_view>

namespace tv {

// A length of a distinct kind: Units (1/60 inch) and HalfUnits (1/120 inch)
// cannot be mixed with each other or with plain column counts by mistake.
template <class Tag> struct Quantity {
    int value = 0;

    constexpr Quantity() = default;
    constexpr explicit Quantity(int v) : value(v) {}

    constexpr Quantity& operator+=(Quantity o) { value += o.value; return *this; }
    constexpr Quantity& operator-=(Quantity o) { value -= o.value; return *this; }
    friend constexpr Quantity operator+(Quantity a, Quantity b) { return Quantity(a.value + b.value); }
    friend constexpr Quantity operator-(Quantity a, Quantity b) { return Quantity(a.value - b.value); }
    friend constexpr Quantity operator*(Quantity a, int k) { return Quantity(a.value * k); }
    friend constexpr Quantity operator*(int k, Quantity a) { return Quantity(a.value * k); }
    friend constexpr auto operator<=>(Quantity, Quantity) = default;
};

// Print widths: 1/60 inch. A column of the base pitch (10 per inch) is 6, a blank 5.
using Units = Quantity<struct UnitsTag>;
// Microspacing: 1/120 inch, the step of the printer's carriage.
using HalfUnits = Quantity<struct HalfUnitsTag>;

inline constexpr Units units_per_column{6};
inline constexpr Units blank_width{5};

// The width of `columns` columns of the base pitch.
constexpr Units column_width(int columns) { return units_per_column * columns; }
constexpr HalfUnits in_half_units(Units u) { return HalfUnits(u.value * 2); }
// Half of a width: the carriage moves from the middle of one character to the
// middle of the next, so half a width in 1/60 inch is that many 1/120 inch.
constexpr HalfUnits half_of(Units u) { return HalfUnits(u.value); }

namespace detail {
// Widths of all 256 codes in 1/60 inch: the built-in table for 32..126 and
// the letters above 127, 0 for the rest (looked up for every printed
// character, so kept inline).
extern const std::array<uint8_t, 256> code_widths;
}  // namespace detail

// The table width of one character: codes 32..126 from the built-in table,
// the letters and signs 128..174 and 224 as the letter they are built on,
// every other code (control characters, the fixed blank, box and line
// characters, printer codes from 225 on) 0.
inline Units char_width(uint8_t c) { return Units(detail::code_widths[c]); }

// A character the table measures: a glyph that moves the carriage by its own
// width, as opposed to control characters, printer codes and box characters.
inline bool measured(uint8_t c) { return detail::code_widths[c] != 0; }

// How a soft hyphen (character 22) is measured: it prints as "-" in the end,
// so the line split of the mail merge counts it; everywhere else it is 0.
enum class SoftHyphen { Free, CountsAsHyphen };

// The print width of a text: 5 for each fixed blank (character 175), the
// table width of every other character (0 for control characters, printer
// codes and box characters), and 4 for character 22 when asked for.
Units text_width(std::string_view text, SoftHyphen soft_hyphen = SoftHyphen::Free);

}  // namespace tv
