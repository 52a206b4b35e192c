#pragma once
// Work done once for every caller, as std::call_once does, for work that may throw. No exception may leave
// std::call_once: it would unwind through the C library's pthread_once, which is not made for it, and the program can
// end in an abort without a word. The work's failure is kept instead and thrown to this caller and every later one
// once the call is over, as its result would have been handed to them.

#include <exception>
#include <mutex>

namespace host {

class OnceOrFailure {
public:
    template <class Work>
    void run(Work&& work) {
        std::call_once(flag_, [&] {
            try {
                work();
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::once_flag flag_;
    std::exception_ptr failure_;
};

}  // namespace host
