#pragma once
// How a toast reads. A notice is neither good nor bad news: a test that could not look at anything has found
// nothing for or against the drive, and must not be drawn as a pass or as a fault.

namespace drevon::app {

enum class ToastTone { confirmation, notice, error };

// The tone of news that is either good or a fault.
constexpr ToastTone toastToneFor(bool isError) { return isError ? ToastTone::error : ToastTone::confirmation; }

}  // namespace drevon::app
