// The writers of each format, over the model; export.cpp picks one.
#pragma once

#include <ostream>
#include <string>

#include "export/model.hpp"

namespace tv {

void write_html(const ExportDocument& doc, std::ostream& out);
void write_markdown(const ExportDocument& doc, std::ostream& out);
std::string odt_package(const ExportDocument& doc);
std::string docx_package(const ExportDocument& doc);

// Text escaped for XML and HTML (&, <, >, ").
std::string xml_escaped(std::string_view text);
// A length in inches as CSS, ODF and the like write it ("1.25in").
std::string inches(double value);

}  // namespace tv
