#pragma once

#include "explorer.h"

#include <string>

namespace zevok {

// Writes the function, both views, the limit and the 601 colours into the fractal file,
// editing an existing INI file in place. All or nothing: a target that cannot be written
// throws "Unable to write to <path>" and leaves the old file as it was.
void savetofile(Explorer &explorer, const std::string &path);

// The fractal file's text for the state, written over the given existing text.
std::string fractalFileText(Explorer &explorer, const std::string &existing);

// Reads the fractal file into the state. All or nothing: a float beyond the range of a
// double throws "Floating point overflow" and leaves the state as it was. A missing or
// unreadable file loads every default; one that is no regular file or larger than 16 MB throws
// "Cannot open file "<path>". <reason>" and leaves the state as it was.
void loadfromfile(Explorer &explorer, const std::string &path);
void loadFractalText(Explorer &explorer, const std::string &text);

} // namespace zevok
