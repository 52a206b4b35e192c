#pragma once
// FFTW plans for the comparisons. Making and destroying a plan touches FFTW's shared planner, which is not
// thread-safe, so both happen under one lock; running a plan needs none.

#include <fftw3.h>

#include <complex>
#include <vector>

namespace vyra {

class FftwPlan {
public:
    // Real height × width samples to their height × (width / 2 + 1) complex spectrum, and back (unnormalised).
    static FftwPlan forward(int height, int width, std::vector<double>& in, std::vector<std::complex<double>>& out);
    static FftwPlan inverse(int height, int width, std::vector<std::complex<double>>& in, std::vector<double>& out);
    // The two-dimensional cosine transform (type II) of height × width samples.
    static FftwPlan cosine(int height, int width, std::vector<double>& in, std::vector<double>& out);

    ~FftwPlan();
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;

    // Transforms the buffers given when the plan was made. Throws std::bad_alloc when FFTW could not make the plan.
    void execute() const;

private:
    explicit FftwPlan(fftw_plan plan) : plan_(plan) {}
    fftw_plan plan_;
};

}  // namespace vyra
