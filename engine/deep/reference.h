#pragma once

#include "real.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace zevok::deep {

// A deep view that cannot be rendered for a reason the user should read (the reference orbit
// would not fit in memory, ...). Nothing has been computed when it is thrown.
class DeepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The render was stopped through its pump.
class DeepStopped : public std::exception {
public:
    const char *what() const noexcept override { return "stopped"; }
};

struct Complex {
    double re, im;
};

// The orbit Z_0 = 0, Z_(n+1) = Z_n^p + C of one point, computed in MPFR and stored as doubles:
// Z_0 .. Z_(length - 1). It ends where Z escapes (|Z|^2 >= 4, that value included), at
// maxIteration + 1 steps, or where it comes back to 0 within the view's resolution: at a
// minibrot's nucleus it is then stored for one period only, and a cell that reaches its end
// goes on from its start (which is exact: a rebase). C is the view's centre, or the nucleus of
// a minibrot within `radius` of it when the centre's orbit shows one (Newton's method from the
// centre, at the period where the orbit of the view's disk first holds 0 again).
class ReferenceOrbit {
public:
    static constexpr std::size_t BytesPerStep = sizeof(Complex);
    // What a stored step may cost with its BLA table (20 B a step at most, in long double).
    static constexpr std::size_t BudgetPerStep = BytesPerStep + 20;

    // Refuses (DeepError) an orbit whose stored steps would not fit in half the memory this
    // process may use, as soon as it outgrows that: a periodic or escaping orbit of any limit
    // is kept, since it stores only its period or its steps to the escape. pump is called on
    // this thread at least every ~10 ms with the share of the limit's steps done; returning
    // false stops (DeepStopped).
    ReferenceOrbit(int power, const Real &re, const Real &im, const Real &pixel,
        const Real &radius, int maxIteration, const std::function<bool(double done)> &pump);
    ~ReferenceOrbit();
    ReferenceOrbit(const ReferenceOrbit &) = delete;
    ReferenceOrbit &operator=(const ReferenceOrbit &) = delete;

    const Complex *data() const { return z; }
    std::int64_t length() const { return n; }
    bool escaped() const { return escapes; }
    bool periodic() const { return returns; } // ends at a return to 0 (one period)
    const Real &pointRe() const { return refRe; } // C
    const Real &pointIm() const { return refIm; }

    // The bytes this process may use: the machine's memory, or its control group's limit.
    static std::uint64_t memoryLimit();
    // Test hook: the memory this process may use, instead of the machine's (0: the machine's).
    static void setMemoryLimitForTests(std::uint64_t bytes);

private:
    struct Stepper {
        mpfr_t x, y, xx, yy, t;
        explicit Stepper(long bits);
        ~Stepper();
        void step(int power, const Real &re, const Real &im);
    };
    // Calls the pump at most every ~10 ms with the share of the steps done.
    struct Pacer {
        using Clock = std::chrono::steady_clock;
        const std::function<bool(double)> &pump;
        std::int64_t total;
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(10);
        Pacer(const std::function<bool(double)> &p, std::int64_t t)
            : pump(p)
            , total(t)
        {
        }
        void tick(std::int64_t done);
    };
    // The orbit of (re, im) into z; a period where the disk of radius about it holds a nucleus
    // (radius 0: none is looked for), else 0 when the orbit has ended.
    std::int64_t run(int power, Stepper &o, const Real &re, const Real &im, long double pixel,
        long double radius, std::int64_t last, Pacer &pace);
    bool nucleus(int power, Stepper &o, const Real &re, const Real &im, std::int64_t period,
        long double pixel, long double radius, Pacer &pace, Real &nre, Real &nim);

    Real refRe, refIm;
    Complex *z = nullptr;
    std::size_t mapped = 0;
    std::int64_t capacity = 0; // the steps that may be stored
    std::uint64_t budgetMb = 0;
    std::int64_t n = 0;
    std::int64_t reached = 0; // the most steps stored at once: the pages written
    bool escapes = false;
    bool returns = false;
};

} // namespace zevok::deep
