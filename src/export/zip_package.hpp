// Zip packages of XML parts (ODT, DOCX), written with libzip in memory.
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

namespace tv {

struct PackagePart {
    std::string name;
    std::string bytes;
    bool stored = false;  // kept uncompressed (the "mimetype" of an ODF package)
};

// The package's bytes, the parts in the order given.
std::string zip_package(const std::vector<PackagePart>& parts);

// An XML document's bytes with the UTF-8 declaration, without indentation.
std::string xml_bytes(const pugi::xml_document& doc);

}  // namespace tv
