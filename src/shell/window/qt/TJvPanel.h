// A plain panel without bevel or caption, in the window's colour.
#pragma once

#include <QWidget>

class TJvPanel final : public QWidget {
    Q_OBJECT

  public:
    explicit TJvPanel(QWidget* parent);
};
