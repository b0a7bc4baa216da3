#pragma once

namespace zevok {

// For a program's main, never the library: on SIGINT, SIGTERM and SIGHUP the temporary files
// of the saves in progress are removed, then the program ends by the same signal, so its
// parent sees the usual status (128 + N in a shell). A signal that the program was started
// with ignored (nohup) stays ignored. SIGXFSZ is ignored, so that a write past the file size
// limit is an error like any other.
void removeTemporaryFilesOnSignals();

} // namespace zevok
