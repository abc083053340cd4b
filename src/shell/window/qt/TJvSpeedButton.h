// A flat button that never takes the focus: no frame and a see-through face until the
// mouse is over it, its caption centred on one line and cut at its edges.
#pragma once

#include <QAbstractButton>

#include "PathCaption.h"

class TJvSpeedButton final : public QAbstractButton {
    Q_OBJECT

  public:
    TJvSpeedButton(const QString& caption, QWidget* parent);

    QString Caption() const { return caption_.Text(); }
    // A run sets a new caption at each entry: only the band of the caption is repainted,
    // and no mnemonic is taken from it, since the button has no shortcut.
    void SetCaption(const QString& caption);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The rows the caption is drawn in, its embossed copy included.
    QRect CaptionBand() const;

    kalvix::PathCaption caption_;
};
