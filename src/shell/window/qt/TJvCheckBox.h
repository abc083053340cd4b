// A check box whose Checked state is an option of the walk; toggling it does nothing else.
#pragma once

#include <QCheckBox>

class TJvCheckBox final : public QCheckBox {
    Q_OBJECT

  public:
    TJvCheckBox(const QString& caption, QWidget* parent);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

  protected:
    // Drawn the same whether or not the mouse is over it; the focus is drawn here.
    void initStyleOption(QStyleOptionButton* option) const override;
    // With the focus, a dotted frame around the caption in the caption's colour: the
    // style's own frame, in its highlight colour, hardly shows on the panel.
    void paintEvent(QPaintEvent* event) override;
};
