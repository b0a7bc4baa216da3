// zevok-render's outputs: where each one goes, collisions between them, and writing them to
// files, standard output, pipes and devices.
#pragma once

#include "atomic_file.h"
#include "bmp.h"
#include "disk_files.h"
#include "explorer.h"
#include "options.h"
#include "png_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zevok::cli {

// Where an output goes: the same file for two names (a link, "-" and /dev/stdout) is one place.
struct Place {
    bool known = false;
    bool device = false; // a character device, such as /dev/null
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path; // a file that does not exist yet: its folder's place and its name
};

// The real path of the last folder looked up: the frames of a movie share theirs.
struct FolderCache {
    std::string folder, real;
};
Place placeOf(const std::string &name, FolderCache *folders = nullptr);
bool samePlace(const Place &a, const Place &b);
void refuseCollisions(const Options &o);
bool isSpecialOutput(const std::string &name);
void writeOutput(const std::string &name, const FilePieces &next);
void writeOutput(const std::string &name, std::string_view data);
// A map file: column by column, each column from the top row down, little-endian int32;
// `fill` gives column x.
void writeMap(const std::string &name, int columns, int rows,
    const std::function<void(int x, std::int32_t *column)> &fill);
void writeMap(const std::string &name, const IterationMap &m);
void noteStretch(const TIterationWindow &v, int w, int h);
// Once a run, on standard error: a picture of the exact mode past the wall, where the doubles
// no longer tell neighbouring cells apart.
void warnPastWall(const TIterationWindow &v, int w, int h, int supersample);

// The script's files: a fractal file is read as the window reads it; outputs may be standard
// output, pipes and devices.
class ScriptFiles : public DiskFiles {
public:
    explicit ScriptFiles(Format format)
        : format(format)
    {
    }

    void saveFractal(
        const std::string &path, const FractalDocument &document, char separator) override;

    void exportPicture(
        const std::string &path, const Bitmap &picture, const FractalDocument &document) override;

    // A picture of any size; with a map asked for, the counts of its grid are kept as they
    // come.
    void writePicture(
        const std::string &path, PictureRows &rows, const FractalDocument &document) override;

    // A picture whose writer has begun, so that its rows render before its file is written:
    // a movie renders its next frame while it writes the one before. The writer's first
    // piece waits in it; its fractal file's text (pictureFractalFileText) is given.
    struct BegunPicture {
        PictureRows *rows = nullptr;
        bool png = false;
        std::string text;
        FilePieces pieces;
        std::string head;
    };
    BegunPicture beginPicture(const std::string &path, PictureRows &rows, std::string fractalText);
    // Writes a begun picture's file, whole or not at all.
    void writeBegun(const std::string &path, BegunPicture &picture);

    // Where exportPicture will write a BMP file, begins writing it while the picture is
    // drawn (a BmpStream): the drawing tells its rows to rowsDrawn.
    void beginExport(const std::string &path, const Bitmap &picture);
    void rowsDrawn(int top, int bottom)
    {
        if (stream)
            stream->rowsDrawn(top, bottom);
    }

    // The kept grid as a map file.
    void writeGridMap(const std::string &name) const;

    bool keepGrid = false;
    // Movie frames: a BMP frame has its fractal file beside it, with its size and CRC-32, so
    // that a resumed run can tell it whole and its own (a PNG carries its fractal file).
    bool framesCarryTheirFile = false;
    bool writesPng(const std::string &path) const
    {
        return format == Format::ByName ? hasPngExtension(path) : format == Format::Png;
    }

private:
    Format format;
    std::vector<std::int32_t> grid;
    int gridColumns = 0, gridRows = 0;
    std::unique_ptr<BmpStream> stream;
};

} // namespace zevok::cli
