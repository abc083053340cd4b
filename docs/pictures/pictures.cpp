// Takes the README's pictures of the program at work on a demo tree, under the window
// manager of the display it is given: the window at the tree with its Russian names, the
// Start button during a run, the list with the Latin names after it, and the about box.
//     pictures DEMO_DIRECTORY OUTPUT_DIRECTORY
#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "Application.h"
#include "TJvDirectoryListBox.h"
#include "TJvSpeedButton.h"
#include "Unit1.h"

namespace {

bool HasRussian(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// What the screen shows of `window`, its frame included.
QImage Picture(QWidget& window) {
    const QRect frame = window.frameGeometry();
    return window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

bool Save(const QImage& picture, const QString& path) {
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "pictures: could not take %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Takes the picture of the window during a run at the first frame whose caption ends in
// a Russian name: at the start of the repaint after it, when the screen shows that whole
// frame.
class RunPicture : public QObject {
  public:
    explicit RunPicture(TForm1& form) : form_(form) { form.installEventFilter(this); }
    QImage picture;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || form_.JvSpeedButton1->isEnabled())
            return false;
        if (picture.isNull() && HasRussian(shown_.section(u'/', -1)))
            picture = Picture(form_);
        shown_ = form_.JvSpeedButton1->Caption();
        return false;
    }

  private:
    TForm1& form_;
    QString shown_;  // the caption of the frame on the screen
};

// Whether every subdirectory row of the list, below the selected directory's, holds a
// Russian name (`russian`) or none does; says so when not.
bool SubdirectoriesAre(const TForm1& form, bool russian) {
    const TJvDirectoryListBox& list = *form.JvDirectoryListBox1;
    bool any = false;
    for (int row = list.currentRow() + 1; row < list.count(); ++row) {
        any = true;
        if (HasRussian(list.item(row)->text()) != russian) {
            std::fprintf(stderr, "pictures: the row %s\n", qPrintable(list.item(row)->text()));
            return false;
        }
    }
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DEMO_DIRECTORY OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    kalvix::Application application(argv[0]);
    const std::string demo = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    TForm1 form(kalvix::WindowSetup{});
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.SelectDriveOf(demo);
    form.SelectDirectory(demo);
    QTest::qWait(500);  // the window manager's frame and the rows' painting
    bool saved = SubdirectoriesAre(form, true) && Save(Picture(form), out + "/window.png");

    // Every name renamed, every directory entered.
    form.SetOptions({false, false});
    RunPicture during(form);
    form.JvSpeedButton1Click();
    saved = Save(during.picture, out + "/window-run.png") && saved;

    // The list shows the new names once it is built anew.
    const std::string parent =
        QDir(QString::fromStdString(demo)).absoluteFilePath("..").toStdString();
    form.SelectDirectory(QDir::cleanPath(QString::fromStdString(parent)).toStdString());
    form.SelectDirectory(demo);
    QTest::qWait(200);
    saved =
        SubdirectoriesAre(form, false) && Save(Picture(form), out + "/window-after.png") && saved;

    // The about box, taken once it is shown and closed then.
    QTimer::singleShot(500, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved = Save(Picture(*box), out + "/about.png") && saved;
            box->buttons().front()->click();
        }
    });
    QTest::keyRelease(form.JvDirectoryListBox1, Qt::Key_F1);
    return saved ? 0 : 1;
}
