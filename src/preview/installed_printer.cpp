#include "preview/installed_printer.hpp"

namespace tv::preview {

InstalledPrinter installed_from(const SharedBlock& b) {
    InstalledPrinter i;
    i.printer_type = b.printer_type;
    if (b.reverse_feed_code > 0 && b.reverse_feed_code < 256) i.model.reverse_feed_code = b.reverse_feed_code;
    if (!b.command_prefix.empty()) i.model.command_prefix = static_cast<uint8_t>(b.command_prefix[0]);
    if (b.page_length > 0) i.model.form_length = b.page_length * line_feed;
    return i;
}

}  // namespace tv::preview
