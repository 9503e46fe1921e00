// The pagination of an index or table job: each document file is read from
// disk and laid out by the print formatter's own page layout engine, on a
// block of its own, so that the pages counted are the pages the printout
// has. Nothing is printed; the caller sees every page start, every line that
// may carry a key or a mark, and is asked for the stop key before each line.
#pragma once

#include <memory>

#include "print/line_output.hpp"
#include "print/page_layout.hpp"
#include "shared/io/files.hpp"
#include "shared/block/shared_block.hpp"

namespace tv {

// What the entry scan does while the documents are laid out.
class ScanClient {
public:
    virtual ~ScanClient() = default;
    // A page has begun; `page_counter` of the scanned block holds its number.
    virtual void page_start(int page) = 0;
    // A placed text line or a comment line on page `page`.
    virtual void examine(const Text& line, int page) = 0;
    // Asked before every line is placed; true stops the scan.
    virtual bool stop_key() = 0;
};

class ScanPagination {
public:
    ScanPagination(Files& files, ScanClient& client);
    ~ScanPagination();

    // Lays out the file named by `source_name` of `job`, its pages numbered
    // on from `page_counter`, with the link words (`link_mode`,
    // `link_index`, `link_last`) of `job`: a merge-linked file goes on on
    // the page the previous one left open. Afterwards `job` holds the new
    // `page_counter`, the file's settings and `block_first` (the line the
    // scan stopped at). Returns true when the user stopped the scan.
    bool scan_document(SharedBlock& job);

    // The laid-out document of the last file (for tests).
    const SharedBlock& document() const { return *doc_; }

private:
    class Host;
    class Parts;
    class NoPort;
    Files& files_;
    std::unique_ptr<SharedBlock> doc_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<NoPort> port_;
    std::unique_ptr<PrinterLineOutput> out_;
    std::unique_ptr<Parts> parts_;
    LayoutState state_;  // carried from file to file: columns, widow control, footnotes
    PageTables tables_;
};

}  // namespace tv
