// The explorer's deep views: the deep arithmetic's state, its moves and its render of the map.
#include "colouring.h"
#include "deep/rows.h"
#include "error.h"
#include "explorer.h"
#include "float_text.h"
#include "render.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zevok {

using deep::DeepView;
using deep::Real;

std::string deepText(const Real &v)
{
    // The fewest digits that read back as the same value at its precision: a centre typed as
    // -0.1 is written -1e-1, not with the binary fraction's tail.
    int low = 1, high = int(v.toText().size());
    while (low < high) {
        const int mid = (low + high) / 2;
        const auto back = Real::parse(v.toText(mid), v.precision());
        if (back && *back == v)
            high = mid;
        else
            low = mid + 1;
    }
    std::string text = v.toText(low);
    // toText(n) keeps trailing zeros of the mantissa; they say nothing.
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e), exponent = e == std::string::npos ? "" : text.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    return mantissa + exponent;
}

std::string locationText(const DeepView &view, int limit)
{
    return "re=" + deepText(view.re) + "\nim=" + deepText(view.im) + "\npixel="
        + deepText(view.pixel) + "\nlimit=" + std::to_string(limit) + "\n";
}

std::string Explorer::location() const
{
    if (deepMode)
        return locationText(deepThis, deepMaxIteration + 1);
    // The exact mode holds doubles: the middle of its corners and its dx, each as the shortest
    // text that reads back as that double (cell 400's sum would add dx's binary tail).
    const auto middle = [](double a, double b) { return double(((long double)a + b) / 2); };
    const double re = middle(thisIteration.BottomX, thisIteration.TopX);
    const double im = middle(thisIteration.BottomY, thisIteration.TopY);
    const auto shortest = [](double v) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        return std::string(buf, end);
    };
    return "re=" + shortest(re) + "\nim=" + shortest(im)
        + "\npixel=" + shortest(thisIteration.dx) + "\nlimit=" + std::to_string(maxIteration + 1)
        + "\n";
}

std::optional<LocationFields> splitLocation(std::string_view text)
{
    // "zoom=" stands for "pixel=" as the zoom factor the pixel field takes after an x.
    std::optional<std::string> values[5];
    const char *const keys[5] = { "re", "im", "pixel", "limit", "zoom" };
    const auto trim = [](std::string_view t) {
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
            t.remove_prefix(1);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
            t.remove_suffix(1);
        return t;
    };
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        for (int k = 0; k < 5; ++k)
            if (trim(line.substr(0, eq)) == keys[k])
                values[k] = std::string(trim(line.substr(eq + 1)));
    }
    if (!values[2] && values[4])
        values[2] = "x" + *values[4];
    for (int k = 0; k < 4; ++k)
        if (!values[k])
            return std::nullopt;
    return LocationFields { *values[0], *values[1], *values[2], *values[3] };
}

std::optional<Location> parseLocation(const LocationFields &f, std::string *why)
{
    const auto fail = [why](std::string reason) -> std::optional<Location> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    long long limit = 0;
    const auto [end, error] = std::from_chars(f.limit.data(), f.limit.data() + f.limit.size(), limit);
    if (f.limit.empty() || error != std::errc() || end != f.limit.data() + f.limit.size())
        return fail("The limit is not a whole number: \"" + f.limit + "\"");
    if (limit < LimitLow || limit > DeepIterationMax)
        return fail("The limit is not within " + std::to_string(LimitLow) + " .. "
            + std::to_string(DeepIterationMax));
    std::string pixel = f.pixel;
    if (!pixel.empty() && (pixel.front() == 'x' || pixel.front() == 'X')) {
        // A zoom factor: the start view's width (4 across, either function) over the view's.
        const std::string_view zoomText = std::string_view(pixel).substr(1);
        const long bits = long(zoomText.size() * 10 / 3) + 64;
        const auto zoom = isDecimalText(zoomText) ? Real::parse(zoomText, bits) : std::nullopt;
        if (!zoom)
            return fail("The location is not a place: the zoom is not a decimal number");
        if (zoom->sign() <= 0)
            return fail("The location is not a place: the zoom is not positive");
        Real spacing(4, bits);
        spacing /= PictureWidth;
        spacing /= *zoom;
        pixel = spacing.toText(std::max(17, int(zoomText.size()) + 3));
    }
    std::string reason;
    auto view = DeepView::parse(f.re, f.im, pixel, &reason);
    if (!view)
        return fail("The location is not a place: " + reason);
    return Location { std::move(*view), int(limit) };
}

std::string Explorer::goTo(const Location &place)
{
    if (iterating || filtering || selecting || functionIndex == -1)
        return "Wait for the render to end";
    if (deepMode) {
        keepLimitsForAStop();
        setLimit(place.limit);
        renderMovedView(nearestWindow(place.view), place.view);
        limitsToPutBack = false;
        return {};
    }
    if (place.limit > LimitHigh)
        return "The limit is past " + std::to_string(LimitHigh) + ": turn on View > Deep zoom";
    const TIterationWindow view = nearestWindow(place.view);
    // Square cells by construction: only whether its cells stay apart is in question, not the
    // ratio of the view it leaves (a drag may have made that one oblong).
    if (!exactMoveResolves(view, view))
        return "Too fine for the exact arithmetic: turn on View > Deep zoom";
    keepLimitsForAStop();
    setLimit(place.limit);
    renderMovedView(view);
    limitsToPutBack = false;
    return {};
}

std::string Explorer::goTo(const LocationFields &fields)
{
    std::string why;
    const auto place = parseLocation(fields, &why);
    return place ? goTo(*place) : why;
}

std::string deepStatusText(const Real &pixel)
{
    // Two digits tell the depth; the view fields carry the rest.
    return "Deep zoom: " + pixel.toText(2) + " a pixel";
}

bool sameDeepView(const DeepView &a, const DeepView &b)
{
    return a.re == b.re && a.im == b.im && a.pixel == b.pixel;
}

bool HistoryEntry::operator==(const HistoryEntry &o) const
{
    if (functionIndex != o.functionIndex || deep.has_value() != o.deep.has_value())
        return false;
    if (deep)
        return deepLimit == o.deepLimit && sameDeepView(*deep, *o.deep);
    return view == o.view && maxIteration == o.maxIteration;
}

Real deepEdge(const Real &centre, const Real &pixel, long cells)
{
    const long bits = DeepView::bitsFor(pixel);
    Real e(bits);
    e = pixel;
    e.setPrecision(bits);
    e *= cells;
    Real c = centre;
    c.setPrecision(std::max(bits, centre.precision()));
    c += e;
    return c;
}

TIterationWindow nearestWindow(const DeepView &v)
{
    TIterationWindow w;
    w.TopX = deepEdge(v.re, v.pixel, PictureWidth / 2).toDouble();
    w.BottomX = deepEdge(v.re, v.pixel, -PictureWidth / 2).toDouble();
    w.TopY = deepEdge(v.im, v.pixel, PictureHeight / 2).toDouble();
    w.BottomY = deepEdge(v.im, v.pixel, -PictureHeight / 2).toDouble();
    w.dx = w.dy = v.pixel.toDouble();
    return w;
}

namespace {

    // The decimal exponent of a value's first significant digit, or one more where rounding
    // to a few digits carries into the next power of ten.
    long decimalExponent(const Real &v)
    {
        mpfr_exp_t e = 0;
        char *digits = mpfr_get_str(nullptr, &e, 10, 3, v.raw(), MPFR_RNDN);
        mpfr_free_str(digits);
        return long(e) - 1;
    }

} // namespace

std::string viewFieldText(const Real &value, const Real &pixel, char separator)
{
    if (value.isZero())
        return "0";
    // The last digit a tenth of the spacing: neighbouring points differ there by 10 or more. A
    // click's point (spacing 0) shows the digits of its precision.
    const long wanted = pixel.isZero() ? long(std::ceil(double(value.precision()) * 0.30103))
                                       : decimalExponent(value) - decimalExponent(pixel) + 2;
    const std::size_t count = std::size_t(std::max(15L, wanted));
    mpfr_exp_t e = 0;
    char *raw = mpfr_get_str(nullptr, &e, 10, count, value.raw(), MPFR_RNDN);
    std::string digits(raw);
    mpfr_free_str(raw);
    const bool negative = digits.front() == '-';
    if (negative)
        digits.erase(0, 1);
    return formatDecimal(negative, std::move(digits), long(e) - 1, separator);
}

DeepView deepOfWindow(const TIterationWindow &w)
{
    DeepView v = DeepView::fromDoubles(w.BottomX, w.BottomY, w.dx);
    const long bits = v.re.precision();
    Real x((long double)w.dx, bits), y((long double)w.dx, bits);
    x *= PictureWidth / 2;
    y *= PictureHeight / 2;
    v.re += x;
    v.im += y;
    return v;
}

DeepView rectangleDeepView(const DeepView &from, int anchorX, int anchorY, int cornerX, int cornerY)
{
    if (cornerX < anchorX)
        std::swap(cornerX, anchorX);
    if (cornerY < anchorY)
        std::swap(cornerY, anchorY);
    DeepView next;
    next.pixel = from.pixel;
    next.pixel *= cornerX - anchorX;
    next.pixel /= PictureWidth;
    // Finer views need more bits; a view zoomed out keeps the bits its centre has.
    const long bits = std::max(DeepView::bitsFor(next.pixel), from.re.precision());
    // The rectangle's centre, in half pixels from the picture's centre: exact in binary.
    const auto moved = [bits, &from](const Real &centre, long halfPixels) {
        Real c = centre;
        c.setPrecision(bits);
        Real step = from.pixel;
        step.setPrecision(bits);
        step *= halfPixels;
        step /= 2;
        c += step;
        return c;
    };
    next.re = moved(from.re, long(anchorX) + cornerX - PictureWidth);
    next.im = moved(from.im, long(PictureHeight) - anchorY - cornerY);
    return next;
}

void Explorer::setDeep(bool on)
{
    if (on == deepMode)
        return;
    deepMode = on;
    controls.showDeep(on);
    if (on) {
        deepThis = deepOfWindow(thisIteration);
        setDeepNext(nextIteration.dx > 0 ? std::optional(deepOfWindow(nextIteration)) : std::nullopt);
        deepSavedThis = deepThis;
        deepSavedNext = deepNext;
        deepMaxIteration = maxIteration;
    } else {
        thisIteration = nearestWindow(deepThis);
        if (deepNext)
            nextIteration = nearestWindow(*deepNext);
        maxIteration = std::min(deepMaxIteration, LimitHigh - 1);
        controls.setStatus(StatusPanel::Mode, StatusTagline);
    }
    update_sheet();
}

void Explorer::setDeepView(const DeepView &view)
{
    deepThis = view;
    thisIteration = nearestWindow(view);
}

void Explorer::setDeepNext(std::optional<DeepView> view)
{
    deepNext = std::move(view);
    nextIteration = deepNext ? nearestWindow(*deepNext) : TIterationWindow {};
}

void Explorer::setDeepLimit(int limit) { deepMaxIteration = orez(limit, 1, DeepIterationMax); }

void Explorer::deepParameterstomemo(const DeepView &view, int limit)
{
    addLogLine("Centre Re :" + deepText(view.re));
    addLogLine("Centre Im :" + deepText(view.im));
    addLogLine("Pixel spacing :" + deepText(view.pixel));
    addLogLine("Iteration limit :" + std::to_string(limit + 1));
}

void Explorer::renderDeep()
{
    addLogLine(RenderLogLine[functionIndex]);
    deepParameterstomemo(deepThis, deepMaxIteration);
    endMemoWrite();
    deep::DeepRequest request;
    request.functionIndex = functionIndex;
    request.view = deepThis;
    request.width = PictureWidth;
    request.height = PictureHeight;
    request.maxIteration = deepMaxIteration;
    request.threads = renderThreads;
    deep::DeepHooks hooks;
    // A Stop nested in the pump ends the reference orbit as well as the rows.
    hooks.pump = [this] {
        controls.pump();
        return iterating;
    };
    hooks.referenceProgress = [this](double done) {
        showProgress(int(roundEven((long double)done * 100)), "Reference orbit");
    };
    const int limit = deepMaxIteration;
    const ColourMap colours(colouring, gradientTable, limit);
    // A deep map always keeps its cells' fractions, smooth colours on or not: turning them on
    // later could not make them again without the reference orbit.
    fractions.assign(IterationMap::Cells, 0.0f);
    // The cells' points in doubles, for the orbits' last steps past the escape (at |z| >= 2
    // the digits beyond a double's cannot move a fraction).
    const long double pixel = deepThis.pixel.toLongDouble();
    const long double centreRe = deepThis.re.toLongDouble(), centreIm = deepThis.im.toLongDouble();
    std::vector<double> re(MapWidth);
    for (int c = 0; c < MapWidth; ++c)
        re[std::size_t(c)] = double(centreRe + (long double)(2 * c - PictureWidth) / 2 * pixel);
    std::vector<EscapePoint> escapes(MapWidth);
    try {
        deep::DeepRowSource source(request, true, hooks, true);
        long long total = 0;
        for (int y = 0; y < MapHeight; ++y) {
            const std::int32_t *counts = iterating ? source.row(y) : nullptr;
            if (!counts) {
                source.cancel();
                iteration_stopped();
                break;
            }
            std::memcpy(iterationMap.row(y), counts, sizeof(std::int32_t) * MapWidth);
            const double *z = source.escapeValues();
            for (int c = 0; c < MapWidth; ++c)
                escapes[std::size_t(c)] = { z[2 * c], z[2 * c + 1] };
            float *f = fractions.data() + std::size_t(y) * MapWidth;
            const double im
                = double(centreIm + (long double)(PictureHeight - 2 * y) / 2 * pixel);
            if (functionIndex == 0)
                smoothRow<2>(counts, escapes.data(), re.data(), im, MapWidth, limit, f);
            else
                smoothRow<4>(counts, escapes.data(), re.data(), im, MapWidth, limit, f);
            if (y < Image1.height()) {
                colours.row(counts, colouring.smooth ? f : nullptr, Image1.width(), Image1.row(y));
                controls.pictureChanged(0, y, Image1.width(), y + 1);
            }
            for (int c = 0; c < MapWidth; ++c)
                total += counts[c];
            controls.pump();
            showProgress(renderProgress(y, PictureWidth, PictureHeight), std::to_string(total));
        }
    } catch (const deep::DeepStopped &) {
        iteration_stopped();
    } catch (const deep::DeepError &e) {
        throw PlatformError(e.what());
    }
    renderCompleted = iterating;
}

} // namespace zevok
