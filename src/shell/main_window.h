#pragma once

#include <QMainWindow>

namespace lirune::shell {

// The application's window. Its first frame is fixed here; App's window
// service moves it to the saved size and position later.
class MainWindow final : public QMainWindow {
public:
    MainWindow();
    static constexpr int kFirstWidth = 1200;
    static constexpr int kFirstHeight = 800;
};

} // namespace lirune::shell
