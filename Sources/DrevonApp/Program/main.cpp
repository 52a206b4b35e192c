#include <QWidget>

#include "DrevonApp/App/DrevonMain.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The session bus library keeps its connection's buffers until the process is gone; in sanitized builds that is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
#endif

namespace {

using namespace drevon::app;

class PlainWindow final : public StudioWindowHost {
public:
    void show() override {
        window_.resize(1260, 800);
        window_.setWindowTitle("Drevon");
        window_.show();
        window_.raise();
        window_.activateWindow();
    }

private:
    QWidget window_;
};

class NoStatusItem final : public MenuBarHost {
public:
    void tearDown() override {}
};

}  // namespace

int main(int argc, char** argv) {
    return DrevonMain::main(argc, argv,
                            {.window = [](RedidIvuzuvViewModel&) { return std::make_unique<PlainWindow>(); },
                             .menuBar = [](RedidIvuzuvViewModel&, std::function<void()>) {
                                 return std::make_unique<NoStatusItem>();
                             }});
}
