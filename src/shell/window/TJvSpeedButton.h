// A flat button that never takes the focus: no frame and a see-through face until the
// mouse is over it, its caption centred on one line and cut at its edges.
#pragma once

#include <QAbstractButton>

class TJvSpeedButton final : public QAbstractButton {
    Q_OBJECT

  public:
    TJvSpeedButton(const QString& caption, QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
