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
    // Drawn the same whether or not the mouse is over it.
    void initStyleOption(QStyleOptionButton* option) const override;
};
