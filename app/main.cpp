#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tolvaren");
    QMainWindow window;
    window.setWindowTitle("Tolvaren");
    window.resize(643, 442);
    window.show();
    return app.exec();
}
