// QMessageBox, plus what the desktop's standard message box does and Qt leaves out on
// Linux: Ctrl+C copies its caption, text and buttons in the standard layout.
#pragma once

#include <QMessageBox>

namespace kalvix {

class CopyingMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

    // What Ctrl+C puts on the clipboard.
    QString CopyText() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kalvix
