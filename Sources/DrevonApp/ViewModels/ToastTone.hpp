#pragma once
// How a toast reads. A notice is neither good nor bad news: a test that could not look at anything has found
// nothing for or against the drive, and must not be drawn as a pass or as a fault. A pending toast tells of work
// another program is doing for the studio: it stays until the answer replaces it.

namespace drevon::app {

enum class ToastTone { confirmation, notice, error, pending };

// The tone of news that is either good or a fault.
constexpr ToastTone toastToneFor(bool isError) { return isError ? ToastTone::error : ToastTone::confirmation; }

}  // namespace drevon::app
