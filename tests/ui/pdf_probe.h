// Reads back what Qt's PDF writer drew: the page content that draws the first image, and the
// image itself.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

#include <cmath>

struct PdfDrawing {
    QSizeF size; // of the first image drawn, in points; 0 x 0 when none is drawn
    QPointF origin; // the translation of the page's first "cm": the painter's origin, in points
};

// The streams of a PDF, decompressed where they are Flate-encoded.
struct PdfStream {
    QByteArray dict, data;
};

inline QList<PdfStream> pdfStreams(const QByteArray &pdf)
{
    QList<PdfStream> out;
    for (int at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        const int end = pdf.indexOf("endstream", at);
        const int open = pdf.lastIndexOf("<<", at);
        PdfStream s { pdf.mid(open, at - open), pdf.mid(at + 7, end - at - 7) };
        if (s.dict.contains("/FlateDecode")) {
            // qUncompress wants the zlib data behind a size hint, big-endian.
            const quint32 hint = 4u << 20;
            QByteArray sized(4, '\0');
            for (int i = 0; i < 4; ++i)
                sized[i] = char(hint >> (24 - 8 * i));
            s.data = qUncompress(sized + s.data);
        }
        out << s;
    }
    return out;
}

// The product of the scales of the "cm" matrices of the page content up to its first "Do".
inline PdfDrawing pdfDrawing(const QByteArray &pdf)
{
    static const QRegularExpression cm(
        "(-?[\\d.]+) (-?[\\d.]+) (-?[\\d.]+) (-?[\\d.]+) (-?[\\d.]+) (-?[\\d.]+) cm");
    for (const PdfStream &s : pdfStreams(pdf)) {
        if (s.dict.contains("/Image"))
            continue;
        const int Do = s.data.indexOf(" Do");
        if (Do < 0)
            continue;
        PdfDrawing d { { 1, 1 }, {} };
        bool first = true;
        for (auto m = cm.globalMatch(QString::fromLatin1(s.data.left(Do))); m.hasNext();) {
            const auto match = m.next();
            d.size.rwidth() *= std::abs(match.captured(1).toDouble());
            d.size.rheight() *= std::abs(match.captured(4).toDouble());
            if (first)
                d.origin = { match.captured(5).toDouble(), match.captured(6).toDouble() };
            first = false;
        }
        return d;
    }
    return { { 0, 0 }, {} };
}

// The first image of the PDF as an RGB picture, when it is stored losslessly (Flate, 8-bit
// RGB); a null image for a JPEG or anything else.
inline QImage pdfLosslessImage(const QByteArray &pdf)
{
    static const QRegularExpression width("/Width (\\d+)"), height("/Height (\\d+)");
    for (const PdfStream &s : pdfStreams(pdf)) {
        if (!s.dict.contains("/Image"))
            continue;
        if (!s.dict.contains("/FlateDecode") || !s.dict.contains("/DeviceRGB"))
            return {};
        const int w = width.match(QString::fromLatin1(s.dict)).captured(1).toInt();
        const int h = height.match(QString::fromLatin1(s.dict)).captured(1).toInt();
        if (w <= 0 || h <= 0 || s.data.size() != w * h * 3)
            return {};
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto *p
                    = reinterpret_cast<const uchar *>(s.data.constData()) + (y * w + x) * 3;
                img.setPixel(x, y, qRgb(p[0], p[1], p[2]));
            }
        return img;
    }
    return {};
}
