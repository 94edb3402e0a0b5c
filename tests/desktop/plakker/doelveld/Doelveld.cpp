// A second program for the paster's tests: a window with two text fields that takes commands on stdin
// and answers on stdout, one line each. Texts travel base64-encoded, so no test text shows up in a log.
//
//   kopieer-tekst-en-beeld   the clipboard gets a text and a picture (answer: ok)
//   kopieer <b64>            the clipboard gets this text (ok)
//   focus <1|2>              the focus goes to that field (ok)
//   slaap <ms>               answers ok, then stands still that long, as a busy program does
//   veld                     veld <b64 of field 1> <b64 of field 2>
//   klembord                 klembord <b64 text or -> beeld=<0|1> tijdelijk=<0|1> hint=<0|1>
//   let-op-plakken           from now on each Control+V in a field first notes the clipboard (ok)
//   klembord-bij-plakken     the clipboard as "klembord" answers it, as it was at the last such paste
//   selecteer <b64>          the primary selection gets this text, as when the user selects it (ok)
//   selectie                 selectie <b64 text of the primary selection or ->
//   kliks                    kliks <mouse buttons pressed on its window so far>
// At start it prints "klaar <window id>" once the window is shown.
//
// Options: --klasse <name> gives the window that class (WM_CLASS); --plakken terminal pastes only on
// Control+Shift+V and ignores Control+V, as terminal programs do; --plakken selectie pastes the primary
// selection on Shift+Insert and nothing on Control+V, as xterm does; --plakken nooit pastes on no key.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

QImage beeld() {
    QImage b(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            b.setPixel(x, y, qRgba(x * 16, y * 16, 128, 255));
    return b;
}

void zeg(const QByteArray& regel) {
    std::fwrite(regel.constData(), 1, static_cast<size_t>(regel.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray b64(const QString& s) {
    return s.isEmpty() ? QByteArray("-") : s.toUtf8().toBase64();
}

// The clipboard as the "klembord" command answers it.
QByteArray klembordRegel() {
    const QMimeData* inhoud = QGuiApplication::clipboard()->mimeData();
    QByteArray antwoord = "klembord ";
    antwoord += inhoud && inhoud->hasText() ? b64(inhoud->text()) : QByteArray("-");
    const bool metBeeld =
        inhoud && inhoud->hasImage() &&
        qvariant_cast<QImage>(inhoud->imageData()).convertToFormat(QImage::Format_ARGB32) == beeld();
    antwoord += metBeeld ? " beeld=1" : " beeld=0";
    antwoord +=
        inhoud && inhoud->hasFormat("org.nspasteboard.TransientType") ? " tijdelijk=1" : " tijdelijk=0";
    antwoord += inhoud && inhoud->data("x-kde-passwordManagerHint") == "secret" ? " hint=1" : " hint=0";
    return antwoord;
}

// Once asked to, notes the clipboard as a field's own Control+V is about to paste it: what a paste
// offered can then be asked after the offer itself is gone.
class PlakGetuige : public QObject {
  public:
    bool aan = false;
    QByteArray laatste = "klembord - beeld=0 tijdelijk=0 hint=0";

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (aan && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste))
            laatste = klembordRegel();
        return false;
    }
};

// Counts the mouse buttons pressed on the window, once each (the window gets them before its widgets).
class Klikteller : public QObject {
  public:
    int aantal = 0;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && o->isWindowType()) ++aantal;
        return false;
    }
};

} // namespace

// Terminal-like paste keys on the fields.
class PlakFilter : public QObject {
  public:
    explicit PlakFilter(QString soort) : soort_(std::move(soort)) {}

  protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
        auto* toets = static_cast<QKeyEvent*>(e);
        const auto mods = toets->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool plakToets = (toets->key() == Qt::Key_V && (mods & Qt::ControlModifier)) ||
                               (toets->key() == Qt::Key_Insert && mods == Qt::ShiftModifier);
        if (!plakToets) return false;
        auto* veld = qobject_cast<QLineEdit*>(object);
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept(); // the key stays with the field, whatever shortcut it would be
            return true;
        }
        if (soort_ == "terminal" && veld && toets->key() == Qt::Key_V &&
            mods == (Qt::ControlModifier | Qt::ShiftModifier))
            veld->paste();
        if (soort_ == "selectie" && veld && toets->key() == Qt::Key_Insert)
            veld->insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true; // every other paste key does nothing
    }

  private:
    QString soort_;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString klasse = "plakdoel", plakken;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--klasse") klasse = args[i + 1];
        if (args[i] == "--plakken") plakken = args[i + 1];
    }
    QApplication::setApplicationName(klasse);
    PlakFilter filter(plakken);
    PlakGetuige getuige;
    Klikteller kliks;
    app.installEventFilter(&kliks);

    QWidget venster;
    venster.setWindowTitle("Doelveld");
    auto* laag = new QVBoxLayout(&venster);
    auto* veld1 = new QLineEdit;
    auto* veld2 = new QLineEdit;
    veld1->setAccessibleName("veld 1");
    veld2->setAccessibleName("veld 2");
    laag->addWidget(veld1);
    laag->addWidget(veld2);
    if (!plakken.isEmpty()) {
        veld1->installEventFilter(&filter);
        veld2->installEventFilter(&filter);
    } else {
        veld1->installEventFilter(&getuige);
        veld2->installEventFilter(&getuige);
    }
    venster.resize(400, 120);
    venster.show();
    venster.activateWindow();
    veld1->setFocus();

    QSocketNotifier invoer(STDIN_FILENO, QSocketNotifier::Read);
    std::string buffer;
    QObject::connect(&invoer, &QSocketNotifier::activated, [&] {
        char blok[4096];
        const ssize_t n = ::read(STDIN_FILENO, blok, sizeof blok);
        if (n <= 0) {
            app.quit();
            return;
        }
        buffer.append(blok, static_cast<size_t>(n));
        for (auto eind = buffer.find('\n'); eind != std::string::npos; eind = buffer.find('\n')) {
            const QByteArray regel = QByteArray::fromStdString(buffer.substr(0, eind));
            buffer.erase(0, eind + 1);
            QClipboard* kb = QGuiApplication::clipboard();
            if (regel == "kopieer-tekst-en-beeld") {
                auto* inhoud = new QMimeData;
                inhoud->setText(QStringLiteral("oud klembord ✓"));
                inhoud->setImageData(beeld());
                kb->setMimeData(inhoud);
                zeg("ok");
            } else if (regel.startsWith("kopieer ")) {
                kb->setText(QString::fromUtf8(QByteArray::fromBase64(regel.mid(8))));
                zeg("ok");
            } else if (regel.startsWith("selecteer ")) {
                kb->setText(QString::fromUtf8(QByteArray::fromBase64(regel.mid(10))), QClipboard::Selection);
                zeg("ok");
            } else if (regel == "selectie") {
                zeg("selectie " + b64(kb->text(QClipboard::Selection)));
            } else if (regel == "focus 1" || regel == "focus 2") {
                venster.activateWindow();
                (regel.endsWith('1') ? veld1 : veld2)->setFocus();
                zeg("ok");
            } else if (regel.startsWith("slaap ")) {
                zeg("ok");
                QThread::msleep(regel.mid(6).toULong());
            } else if (regel == "veld") {
                zeg("veld " + b64(veld1->text()) + " " + b64(veld2->text()));
            } else if (regel == "kliks") {
                zeg("kliks " + QByteArray::number(kliks.aantal));
            } else if (regel == "klembord") {
                zeg(klembordRegel());
            } else if (regel == "let-op-plakken") {
                getuige.aan = true;
                zeg("ok");
            } else if (regel == "klembord-bij-plakken") {
                zeg(getuige.laatste);
            } else {
                zeg("onbekend");
            }
        }
    });

    QTimer::singleShot(0,
                       [&] { zeg("klaar " + QByteArray::number(static_cast<qulonglong>(venster.winId()))); });
    return app.exec();
}
