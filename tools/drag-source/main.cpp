// A small window that starts a drag of a file's text as soon as a mouse button is pressed in it,
// and ends 5 s after the drop, so the target can still fetch the text: status 0 when the target
// took the drop, 1 when it refused it.
//   omx-drag-source FILE
// It prints "ready" once its window is shown, so a script knows when to press.

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>

namespace {

class DragSource : public QLabel
{
public:
    explicit DragSource(const QString &text)
        : QLabel(QStringLiteral("drag"))
        , m_text(text)
    {
        setAlignment(Qt::AlignCenter);
        setWindowTitle(QStringLiteral("omx-drag-source"));
        resize(120, 60);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        QTimer::singleShot(0, this, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    }
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(m_text);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        // The target fetches the text only after the drop, from this program: stay a while.
        hide();
        QTimer::singleShot(5000, this,
                           [action] { QCoreApplication::exit(action == Qt::CopyAction ? 0 : 1); });
    }

private:
    QString m_text;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    DragSource source(QString::fromUtf8(file.readAll()));
    source.show();
    return app.exec();
}
