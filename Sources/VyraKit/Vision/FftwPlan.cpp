/*
 * Creates, runs and destroys FFTW plans, with one process-wide mutex around creation and
 * destruction.
 */
#include "VyraKit/Vision/FftwPlan.hpp"

#include <mutex>
#include <new>

namespace vyra {
namespace {

std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

fftw_complex* asFftw(std::vector<std::complex<double>>& values) {
    // std::complex<double> is laid out as two doubles, real part first, just like fftw_complex.
    return reinterpret_cast<fftw_complex*>(values.data());
}

}  // namespace

// The plan keeps raw pointers into both vectors, so they must be sized beforehand and neither
// resized nor destroyed before execute. FFTW_ESTIMATE leaves their contents alone while planning.
FftwPlan FftwPlan::forward(int height, int width, std::vector<double>& in, std::vector<std::complex<double>>& out) {
    std::lock_guard lock(plannerMutex());
    return FftwPlan(fftw_plan_dft_r2c_2d(height, width, in.data(), asFftw(out), FFTW_ESTIMATE));
}

// Executing this plan overwrites the input spectrum.
FftwPlan FftwPlan::inverse(int height, int width, std::vector<std::complex<double>>& in, std::vector<double>& out) {
    std::lock_guard lock(plannerMutex());
    return FftwPlan(fftw_plan_dft_c2r_2d(height, width, asFftw(in), out.data(), FFTW_ESTIMATE));
}

FftwPlan FftwPlan::cosine(int height, int width, std::vector<double>& in, std::vector<double>& out) {
    std::lock_guard lock(plannerMutex());
    return FftwPlan(fftw_plan_r2r_2d(height, width, in.data(), out.data(), FFTW_REDFT10, FFTW_REDFT10, FFTW_ESTIMATE));
}

FftwPlan::~FftwPlan() {
    if (!plan_) return;
    std::lock_guard lock(plannerMutex());
    fftw_destroy_plan(plan_);
}

void FftwPlan::execute() const {
    if (!plan_) throw std::bad_alloc();
    fftw_execute(plan_);
}

}  // namespace vyra
