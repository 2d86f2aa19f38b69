// The floor the pet is measured against: a bare frameless, translucent window showing one movie
// on a 720x600 label, laid out as the pet lays out its image. With --sound, it also plays a clip
// through a QMediaPlayer at start, as she plays her greeting, so that a start-up compares the
// same work.
//   tavelin-floor-movie GIF [--cache] [--sound CLIP]
#include <QApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto *label = new QLabel(&window);
    label->setFixedSize(720, 600);
    QMovie movie(args[1]);
    if (args.contains(QStringLiteral("--cache")))
        movie.setCacheMode(QMovie::CacheAll);
    label->setMovie(&movie);
    movie.start();
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(label);
    const int sound = args.indexOf(QStringLiteral("--sound"));
    QMediaPlayer player;
    if (sound > 0 && sound + 1 < args.size()) {
        player.setMedia(QUrl::fromLocalFile(args[sound + 1]));
        player.setVolume(70);
        player.play();
    }
    window.show();
    return app.exec();
}
