// Encoding a drawn sheet as a PNG picture, quickly: a page of black print on
// white paper holds only greys, so it is written as an 8-bit grey picture
// (a third of the bytes of colour); a page with any colour as 8-bit RGB. The
// rows go out unfiltered at compression level 2, which costs a fraction of
// trying every filter at the default level; on pages of text the files are
// as small as with any filter at these levels. The pixels are those drawn.
#pragma once

#include <cstdint>
#include <string>

namespace tv::preview {

// The picture of `width` x `height` pixels in cairo's RGB24 layout (each a
// native 32-bit word 0xXXRRGGBB; rows `stride` bytes apart) as PNG bytes.
// Throws RenderError when the encoder fails.
std::string encode_png(const unsigned char* pixels, int width, int height, int stride);

}  // namespace tv::preview
