#pragma once

#include "bitmap.h"

#include <QByteArray>

#include <optional>

// Decodes a colour or grey JPEG with libjpeg into a bitmap of its own size; nothing when the
// data are no JPEG it can read.
std::optional<zevok::Bitmap> decodeJpeg(const QByteArray &data);
