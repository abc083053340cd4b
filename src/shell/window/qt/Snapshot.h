// A still picture laid over controls that cannot change while a run lasts: the repaint at
// each entry then copies one image instead of drawing each of them anew.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kalvix {

class Snapshot final : public QWidget {
    Q_OBJECT

  public:
    // Covers `area` of `parent`; hidden until Take().
    Snapshot(QWidget* parent, const QRect& area);

    // Pictures what lies under the area now and shows the picture over it; nothing while
    // the window is not shown, since a hidden window paints nothing.
    void Take();
    // Uncovers the controls, which draw themselves again.
    void Drop();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
};

}  // namespace kalvix
