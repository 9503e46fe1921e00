// Header and footer lines of the plain-print formatter: prepared by
// character counts and sent in fixed pitch at their margin, never justified.
#pragma once

#include "print/page_parts.hpp"
#include "print/plain/plain_output.hpp"

namespace tv::plain {

// A header or footer text made ready for a line of `length` characters on
// page `page`: the first "#" becomes the page number; the first "\" becomes
// the blanks that push the rest to the right end; a text ending with a fixed
// blank has it removed and its first character in 33..126 stretched to a run
// as long as the line.
Text plain_page_line(Text text, int page, int length, const SharedBlock& b);

class PlainPageParts : public PrintPageParts {
public:
    PlainPageParts(const SharedBlock& b, Files& files, PlainLineOutput& out, LayoutHost& host)
        : PrintPageParts(b, files, out, host), b_(b), out_(out) {}

    void print_page_line(PageLineKind kind, const Text& text, OutputMode mode) override;

private:
    const SharedBlock& b_;
    PlainLineOutput& out_;
};

}  // namespace tv::plain
