#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "print/line_output.hpp"
#include "print/merge_engine.hpp"
#include "print/page_layout.hpp"
#include "print/page_parts.hpp"
#include "shared/field_entry.hpp"
#include "shared/runtime.hpp"

namespace tv {

// The print formatter: prints the document in the block, its copies, odd or
// even pages, with pauses between pages; paginates it for the editor (page
// marker lines); prints the next file of a linked print.
void run_propprint(Machine& m);

// The characters the page range field of a PAGES job takes ("Print Page
// Number(s):").
inline constexpr int page_range_field_width = 9;

// What a build of the print formatter brings to the one print run: its line
// output, its layout differences, its set-up line, its texts and what its
// error trap closes. The defaults are propprint's.
class PrintFlavour {
public:
    virtual ~PrintFlavour() = default;
    virtual std::unique_ptr<PrinterLineOutput> make_output(const SharedBlock& b, PrinterPort& port,
                                                           std::function<void()> wheel_exchange) {
        return std::make_unique<PrinterLineOutput>(b, port, std::move(wheel_exchange));
    }
    // The header, footer and footnote printer over that output.
    virtual std::unique_ptr<PrintPageParts> make_parts(const SharedBlock& b, Files& files, PrinterLineOutput& out,
                                                       LayoutHost& host) {
        return std::make_unique<PrintPageParts>(b, files, out, host);
    }
    // Null: propprint's layout.
    virtual LayoutVariant* layout_variant() { return nullptr; }
    // The printer set-up line before the copies of a print.
    virtual bool sends_setup_line() const { return true; }
    // What the standard error trap closes.
    virtual void close_files_in_trap(Files& f) const { f.close_all(); }
    // The texts of its prompts and menus that differ between builds.
    struct Texts {
        std::string_view wheel_prompt = "EXCHANGE DAISY WHEEL *   ";
        std::string_view file_list_menu = "<1> ENTER FILESPEC    <2> EDIT    <3> DONE   <4> DIR A:   <5> DIR ";
        std::string_view link_kind_menu = "  <1> REGULAR LINK     <2> MERGE LINK      <3> MENU";
        std::string_view do_prompt = "<1> DO ";
        std::string_view variable_prompt = ": Press <ENTER> for Variable ";
    };
    virtual MergeRules merge_rules() const { return {}; }
    // How its answer fields behave (the fill Enter writes into their empty part).
    virtual FieldVariant fields() const { return field_variants::propprint(); }
    virtual const Texts& texts() const {
        static constexpr Texts proportional{};
        return proportional;
    }
};

// The print run of a build of the formatter.
void run_print_formatter(Machine& m, PrintFlavour& flavour);

}  // namespace tv
