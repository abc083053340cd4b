// The about box: the about text in the desktop's standard information dialog.
#pragma once

class QWidget;

namespace kalvix {

// Shows the about box, modal and centred on the screen of `parent` (or the primary
// screen), and returns when the user has closed it. While a box is open a further call
// returns at once, so that one box at a time is shown.
void ShowAboutBox(QWidget* parent);

}  // namespace kalvix
