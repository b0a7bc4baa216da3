#pragma once

#include "bounded_read.h"
#include "document.h"
#include "error.h"

#include <string>
#include <string_view>

namespace zevok {

// The fractal file's text for the document, written over the given existing text: its other
// sections, keys and lines stay as they were.
std::string fractalFileText(
    const FractalDocument &document, const std::string &existing, char separator);

// The fractal file a picture carries (written with '.', so it loads in any locale): the
// document's, and with more than one sample a pixel a [Picture] section saying how many, so a
// resumed movie tells a frame of other samples from its own. One sample adds nothing.
std::string pictureFractalFileText(const FractalDocument &document, int supersample);

// Why an existing file's bytes cannot be edited as a fractal file (a PNG or a BMP, or any
// file that is not text), or nothing when they can.
const char *notAFractalFile(std::string_view bytes);

// Writes the function, both views, the limit and the 601 colours into the fractal file,
// editing an existing INI file in place. All or nothing: a target that cannot be written
// throws "Unable to write to <path>. <reason>" and leaves the old file as it was; a picture
// or another file that is not text is refused ("<path> is a picture, not a fractal file")
// and left untouched.
void savetofile(const FractalDocument &document, const std::string &path, char separator);

// A [Colouring] or [DeepView] section that cannot be read: the key and the reason; a loader
// that knows the file's name says it as "Cannot open file "<path>". <message>".
class SectionError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// Reads a fractal file's text; a missing key reads as its default. A float beyond the range of
// a double throws "Floating point overflow". The function index and the limit are brought
// within their ranges.
FractalDocument loadFractalText(std::string text, char separator);

// Whether an INI text holds any of the fractal file's five sections.
bool holdsFractalSections(const std::string &text);

// The fractal file's text of a file read whole: the file itself, or for a PNG (known by its
// signature) the fractal file its text chunk carries. A PNG without one throws "Cannot open
// file "<path>". The picture carries no fractal file", one that fails a chunk's CRC up to
// it "... The PNG is damaged: ...".
std::string fractalTextOfFile(const std::string &path, FileRead &&file);

// A fractal file, or the one a PNG carries. A file that is missing, unreadable, no regular
// file or larger than 16 MB throws "Cannot open file "<path>". <reason>", and so does one that
// holds none of the fractal file's sections ("... It is not a fractal file"); within a file
// that holds one, a missing key reads as its default.
FractalDocument loadfromfile(const std::string &path, char separator);

} // namespace zevok
