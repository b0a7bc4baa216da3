#include "reference.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace zevok::deep {

namespace {
    std::atomic<std::uint64_t> limitForTests { 0 };

    // Freeing a long orbit's pages takes about a millisecond for each 5 MB written (20 ms
    // after two seconds of orbit, far more after minutes): a large mapping goes on a thread
    // of its own, so that a Stop or the next render does not wait for it.
    void release(void *p, std::size_t bytes, std::size_t written)
    {
        if (written >= (std::size_t(16) << 20)) {
            try {
                std::thread([p, bytes] { munmap(p, bytes); }).detach();
                return;
            } catch (const std::system_error &) {
                // No thread to be had: free it here.
            }
        }
        munmap(p, bytes);
    }
}

void ReferenceOrbit::setMemoryLimitForTests(std::uint64_t bytes) { limitForTests.store(bytes); }

std::uint64_t ReferenceOrbit::memoryLimit()
{
    if (const std::uint64_t l = limitForTests.load())
        return l;
    std::uint64_t limit = std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE));
    std::ifstream cg("/sys/fs/cgroup/memory.max");
    std::string s;
    if (cg >> s && s != "max") {
        try {
            const std::uint64_t c = std::stoull(s);
            if (c > 0 && c < limit)
                limit = c;
        } catch (...) {
        }
    }
    return limit;
}

ReferenceOrbit::ReferenceOrbit(int power, const Real &re, const Real &im, const Real &pixel,
    const Real &radius, int maxIteration, const std::function<bool(double)> &pump)
{
    // Whether the orbit comes back to 0 (and is stored for one period) or escapes is known
    // only once it does: so the steps that fit are reserved, and an orbit that outgrows them
    // is refused then (run), never ended by the system running out of memory.
    const std::uint64_t most = std::uint64_t(maxIteration) + 2;
    const std::uint64_t half = memoryLimit() / 2;
    capacity = std::int64_t(std::min<std::uint64_t>(most, half / BudgetPerStep));
    budgetMb = half >> 20;
    // Address space for that; only the pages written become memory.
    mapped = std::max<std::size_t>(std::size_t(capacity), 1) * BytesPerStep;
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
        -1, 0);
    if (p == MAP_FAILED)
        throw DeepError("no address space for a reference orbit of " + std::to_string(capacity)
            + " steps");
    z = static_cast<Complex *>(p);

    const long bits = std::max(re.precision(), im.precision());
    Stepper o(bits);
    refRe = re;
    refIm = im;
    const long double d = pixel.toLongDouble();
    const long double r = radius.toLongDouble();
    const std::int64_t last = std::int64_t(maxIteration) + 1; // steps at most
    Pacer pace(pump, last);
    try {
        std::int64_t period = run(power, o, re, im, d, r, last, pace);
        if (period > 0) {
            // A nucleus of that period lies in the view: its orbit, stored for one period,
            // serves every cell as well and costs only the period.
            Real nre(bits), nim(bits);
            if (nucleus(power, o, re, im, period, d, r, pace, nre, nim)) {
                refRe = nre;
                refIm = nim;
                run(power, o, nre, nim, d, 0, last, pace);
            } else {
                // Go on from where the orbit was.
                run(power, o, re, im, d, 0, last, pace);
            }
        }
    } catch (...) {
        release(z, mapped, std::size_t(reached) * BytesPerStep);
        z = nullptr;
        throw;
    }
}

ReferenceOrbit::Stepper::Stepper(long bits)
{
    mpfr_inits2(mpfr_prec_t(bits), x, y, xx, yy, t, nullptr);
}
ReferenceOrbit::Stepper::~Stepper() { mpfr_clears(x, y, xx, yy, t, nullptr); }

void ReferenceOrbit::Stepper::step(int power, const Real &re, const Real &im)
{
    for (int s = 0; s < (power == 2 ? 1 : 2); ++s) {
        // (x + iy)^2
        mpfr_sqr(xx, x, MPFR_RNDN);
        mpfr_sqr(yy, y, MPFR_RNDN);
        mpfr_mul(t, x, y, MPFR_RNDN);
        mpfr_sub(x, xx, yy, MPFR_RNDN);
        mpfr_mul_2ui(y, t, 1, MPFR_RNDN);
    }
    mpfr_add(x, x, re.raw(), MPFR_RNDN);
    mpfr_add(y, y, im.raw(), MPFR_RNDN);
}

void ReferenceOrbit::Pacer::tick(std::int64_t done)
{
    if (Clock::now() < next)
        return;
    if (!pump(std::min(0.999, double(done) / double(total))))
        throw DeepStopped();
    next = Clock::now() + std::chrono::milliseconds(10);
}

// dZ/dC after one more step from Z.
static std::complex<long double> nextDerivative(
    int power, std::complex<long double> Z, std::complex<long double> der)
{
    return power == 2 ? 2.0L * Z * der + 1.0L : 4.0L * Z * Z * Z * der + 1.0L;
}

std::int64_t ReferenceOrbit::run(int power, Stepper &o, const Real &re, const Real &im,
    long double pixel, long double radius, std::int64_t last, Pacer &pace)
{
    mpfr_set_zero(o.x, 1);
    mpfr_set_zero(o.y, 1);
    // dZ/dC: where |Z| < |dZ/dC| times a distance d, the disk of radius d about C holds a
    // point whose orbit comes back to 0 (a nucleus) at this step.
    std::complex<long double> der = 0;
    z[0] = { 0, 0 };
    escapes = returns = false;
    std::int64_t k = 0;
    while (k < last) {
        if (k + 1 >= capacity)
            throw DeepError("the reference orbit needs more than " + std::to_string(capacity)
                + " steps, " + std::to_string((std::uint64_t(capacity) * BudgetPerStep) >> 20)
                + " MB with its BLA table, more than half of the memory this program may use ("
                + std::to_string(budgetMb) + " MB): lower the limit");
        der = nextDerivative(power, { z[k].re, z[k].im }, der);
        o.step(power, re, im);
        ++k;
        const double zr = mpfr_get_d(o.x, MPFR_RNDN), zi = mpfr_get_d(o.y, MPFR_RNDN);
        z[k] = { zr, zi };
        n = k + 1;
        reached = std::max(reached, n);
        const long double m = (long double)zr * zr + (long double)zi * zi;
        if (m >= 4) {
            escapes = true;
            return 0;
        }
        // Compared unsquared: past about 1e-2466 a pixel's square underflows a long double (and
        // |dZ/dC|^2 overflows), so a nucleus would never be seen and the orbit stored whole.
        const long double a = std::abs(der);
        if (std::isfinite(a)) {
            const long double mz = std::sqrt(m);
            // Back at 0 within a pixel's image: the rest repeats (a minibrot's nucleus).
            if (mz < a * pixel) {
                returns = true;
                return 0;
            }
            if (mz < a * radius)
                return k;
        }
        if ((k & 255) == 0)
            pace.tick(k);
    }
    return 0;
}

bool ReferenceOrbit::nucleus(int power, Stepper &o, const Real &re, const Real &im,
    std::int64_t period, long double pixel, long double radius, Pacer &pace, Real &nre, Real &nim)
{
    nre = re;
    nim = im;
    for (int iteration = 0; iteration < 24; ++iteration) {
        mpfr_set_zero(o.x, 1);
        mpfr_set_zero(o.y, 1);
        std::complex<long double> der = 0, Z = 0;
        for (std::int64_t k = 0; k < period; ++k) {
            der = nextDerivative(power, Z, der);
            o.step(power, nre, nim);
            Z = { mpfr_get_ld(o.x, MPFR_RNDN), mpfr_get_ld(o.y, MPFR_RNDN) };
            if ((k & 255) == 255)
                pace.tick(k);
        }
        if (!std::isfinite(std::norm(der)) || std::norm(der) == 0)
            return false;
        const std::complex<long double> step = Z / der;
        Real sr((long double)step.real(), nre.precision()), si((long double)step.imag(), nre.precision());
        nre -= sr;
        nim -= si;
        // Newton's step with a derivative of 64 bits gains about 19 digits a round.
        if (std::abs(step) < pixel * 1e-12L) {
            Real dr = nre - re, di = nim - im;
            const long double far = std::hypot(dr.toLongDouble(), di.toLongDouble());
            return far <= 2 * radius;
        }
        if (!std::isfinite(std::abs(step)))
            return false;
    }
    return false;
}

ReferenceOrbit::~ReferenceOrbit()
{
    if (z)
        release(z, mapped, std::size_t(reached) * BytesPerStep);
}

} // namespace zevok::deep
