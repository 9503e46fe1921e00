#pragma once

#include <memory>

#include "print/page_layout.hpp"
#include "print/plain/plain_output.hpp"
#include "print/propprint.hpp"
#include "shared/runtime.hpp"

namespace tv {

// The plain-print formatter: the print formatter for printers without
// proportional spacing. Same jobs, dialogues and layout as propprint; every
// measure a count of characters, fixed-pitch lines, the printer's pitch and
// line-spacing commands behind `command_prefix`.
void run_plainprint(Machine& m);

namespace plain {

// Its dot commands, right alignment by characters, and the pitch around
// header and footer blocks.
class PlainLayout : public LayoutVariant {
public:
    PlainLayout(SharedBlock& b, PlainState& st, PlainLineOutput& out) : b_(b), st_(st), out_(out) {}

    bool proportional_commands() const override { return false; }
    void command_line(const Text& line, int i, LayoutState& s) override;
    void right_align(Text& copy, const SharedBlock& b, int i) const override;
    void page_block_start(PageLineKind) override;
    void page_block_end(PageLineKind) override;

private:
    SharedBlock& b_;
    PlainState& st_;
    PlainLineOutput& out_;
    bool block_pitch_ = false;  // the pitch of the header or footer block was sent
};

// What plainprint brings to the print run.
class PlainFlavour : public PrintFlavour {
public:
    explicit PlainFlavour(SharedBlock& b) : b_(b) {}
    std::unique_ptr<PrinterLineOutput> make_output(const SharedBlock& b, PrinterPort& port,
                                                   std::function<void()> wheel_exchange) override;
    std::unique_ptr<PrintPageParts> make_parts(const SharedBlock& b, Files& files, PrinterLineOutput& out,
                                               LayoutHost& host) override;
    LayoutVariant* layout_variant() override { return layout_.get(); }
    bool sends_setup_line() const override { return false; }
    void close_files_in_trap(Files& f) const override { f.close(1); }
    const Texts& texts() const override {
        static constexpr Texts plain{"EXCHANGE DAISY WHEEL  *  ",
                                     "<1> ENTER FILESPEC    <2> EDIT   <3> DONE    <4> DIR A:   <5> DIR ",
                                     "  <1> REGULAR LINK     <2> MERGE LINK     <3> MENU", " <1> DO ",
                                     ": Press <ENTER> for Variable"};
        return plain;
    }
    MergeRules merge_rules() const override { return {true, true, true, true}; }
    FieldVariant fields() const override { return field_variants::plainprint(); }

private:
    SharedBlock& b_;
    PlainState state_;
    std::unique_ptr<PlainLayout> layout_;
    PlainLineOutput* output_ = nullptr;
};

}  // namespace plain
}  // namespace tv
