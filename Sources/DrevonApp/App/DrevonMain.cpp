#include "DrevonApp/App/DrevonMain.hpp"

#include <QApplication>
#include <QDir>

#include <memory>
#include <optional>

#include "DrevonApp/App/DrevonAppDelegate.hpp"
#include "DrevonApp/App/QtShellPlatform.hpp"
#include "DrevonApp/App/QtScheduler.hpp"
#include "DrevonApp/App/RootQtEnvironment.hpp"
#include "DrevonApp/App/StudioLaunchArguments.hpp"
#include "DrevonApp/App/TerminationSignals.hpp"
#include "DrevonApp/Controllers/StudioShellFactories.hpp"
#include "VyraKit/Design/VyraApplicationTermination.hpp"
#include "VyraKit/Design/VyraGlassStyle.hpp"
#include "VyraKit/Design/VyraQtTranslations.hpp"
#include "VyraKit/Design/VyraSingleInstance.hpp"

namespace drevon::app::DrevonMain {

namespace {

std::vector<std::string> toStrings(const QStringList& links) {
    std::vector<std::string> strings;
    for (const auto& link : links) strings.push_back(link.toStdString());
    return strings;
}

// Cancels everything, then keeps the event loop turning while the workers finish, up to the bound: their last
// results and clean-ups may still post to the main thread.
void windDown(DrevonAppDelegate& delegate) {
    delegate.applicationWillTerminate();
    const auto deadline = std::chrono::steady_clock::now() + workersWindDownBound;
    while (!delegate.viewModel().waitForWork(std::chrono::milliseconds(20)) &&
           std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads its plugin, theme and style variables as the application object is made.
    dropQtVariablesRootMustNotTake();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Drevon"));
    QApplication::setDesktopFileName(QStringLiteral("drevon"));
    // The studio lives on in its status item after its window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    vyra::vyraUseGlassStyle();

    const auto links = studioLaunchLinks(QApplication::arguments().mid(1), QDir::currentPath());
    vyra::VyraSingleInstance instance(QStringLiteral("drevon-studio"));
    if (instance.start(links) == vyra::VyraSingleInstance::Role::handedOver) return 0;

    std::optional<int> signalStatus;
    const TerminationSignals termination([&](int signal) {
        signalStatus = 128 + signal;
        QCoreApplication::exit(*signalStatus);
    });

    QtScheduler scheduler;
    QtShellPlatform platform(scheduler, makeStudioWindow, makeMenuBarStatusItem);
    auto delegate = std::make_unique<DrevonAppDelegate>(scheduler, StudioServices::standard(), platform);
    // Qt's own dialogs and buttons speak the studio's language, and change with it.
    vyra::VyraQtTranslations qtTexts;
    qtTexts.use(delegate->viewModel().language());
    QObject::connect(&delegate->viewModel(), &RedidIvuzuvViewModel::languageChanged, &application,
                     [&qtTexts, &delegate] { qtTexts.use(delegate->viewModel().language()); });
    vyra::VyraApplicationTermination::setShouldTerminate([&delegate] {
        return delegate->applicationShouldTerminate() == DrevonAppDelegate::TerminateReply::terminateNow;
    });
    QObject::connect(&instance, &vyra::VyraSingleInstance::activationRequested, &application,
                     [&delegate](const QStringList& handedOver) {
                         // A later start brings the studio forward, then opens what it was given.
                         delegate->applicationShouldHandleReopen(false);
                         delegate->openURLs(toStrings(handedOver));
                     });

    delegate->applicationDidFinishLaunching();
    delegate->openURLs(toStrings(links));
    const int status = QApplication::exec();

    vyra::VyraApplicationTermination::setShouldTerminate({});
    windDown(*delegate);
    delegate.reset();
    return signalStatus.value_or(status);
}

}  // namespace drevon::app::DrevonMain
