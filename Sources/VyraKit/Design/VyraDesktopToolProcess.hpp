#pragma once
// A desktop tool as a process of the application: its program by its full path and the environment the tools run
// with, so neither the caller's PATH nor anything else of the caller's environment picks what runs.

#include <QProcess>
#include <QStringList>

#include <filesystem>

#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"

namespace vyra {

// Not started yet; owned by the application, so it goes when the program ends. Its standard error is dropped.
QProcess* vyraDesktopToolProcess(const std::filesystem::path& tool, const QStringList& arguments,
                                 const VyraDesktopToolEnvironment& tools);

}  // namespace vyra
