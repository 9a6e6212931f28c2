// The floor of the start-up benchmark: a Qt Widgets program with an empty main window holding
// a tab widget, which ends as soon as the window has been painted once.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTabWidget>
#include <QTimer>

namespace {

class QuitOnPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Blank"));
    window.setCentralWidget(tabs);
    window.setWindowTitle(QStringLiteral("Corvane1.5"));
    QuitOnPaint quit;
    tabs->installEventFilter(&quit);
    window.resize(960, 600);
    window.show();
    return app.exec();
}
