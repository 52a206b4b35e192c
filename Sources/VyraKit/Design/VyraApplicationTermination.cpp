#include "VyraKit/Design/VyraApplicationTermination.hpp"

#include <QCoreApplication>

namespace vyra::VyraApplicationTermination {

namespace {

std::function<bool()>& shouldTerminateHandler() {
    static std::function<bool()> handler;
    return handler;
}

}  // namespace

void setShouldTerminate(std::function<bool()> shouldTerminate) { shouldTerminateHandler() = std::move(shouldTerminate); }

bool requestTermination() {
    // A copy: the answer may replace the handler.
    const auto ask = shouldTerminateHandler();
    if (ask && !ask()) return false;
    // Not quit(): a GUI application's quit first asks every window to close, and a window that asks the
    // application before it closes would put the question that was just answered once more.
    QCoreApplication::exit(0);
    return true;
}

}  // namespace vyra::VyraApplicationTermination
