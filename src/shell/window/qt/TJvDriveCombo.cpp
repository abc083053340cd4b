/*
 * Shows the volumes as a drop-down list and keeps it in step with `selector_`, which holds the
 * actual choice. A row picked by the user goes to the selector through `activated`; a change in
 * the selector comes back through ShowSelectedRow(), which sets the row with signals blocked. Row
 * numbers pass between the two unchanged, so the rows must keep the order of the volume list. The
 * closed field is painted entirely here, while the open list is drawn by the row delegate under a
 * proxy style.
 */
#include "TJvDriveCombo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "Application.h"
#include "FocusRect.h"
#include "Icons.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

// Rows of a fixed height, the icon indented by the selector's offset.
class DriveRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the offset that paint() takes from the left, so the text keeps the
        // room it asked for.
        return {size.width() + settings::kDriveIconOffset, settings::kDriveRowHeight};
    }

    // The highlighted row of the open list gets the dotted rectangle.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + settings::kDriveIconOffset);
        // Keeps the style from drawing a focus frame of its own beside the dotted one.
        indented.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, indented, index);
        if (option.state.testFlag(QStyle::State_Selected))
            kalvix::DrawFocusRect(*painter, indented.rect,
                                  option.palette.color(QPalette::HighlightedText));
    }
};

// Styles such as Fusion open a menu-like list of every row; the selector's list shows at
// most eight rows and scrolls.
class ScrollingPopupStyle final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // With 0 the combo box opens a plain list, and only then does it respect
        // setMaxVisibleItems().
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

TJvDriveCombo::TJvDriveCombo(const kalvix::Volumes& volumes, QWidget* parent)
    : QComboBox(parent), selector_(volumes) {
    setEditable(false);
    auto* style = new ScrollingPopupStyle;
    // setStyle() does not take ownership; as a child, the style is deleted with the combo box.
    style->setParent(this);
    setStyle(style);
    setMaxVisibleItems(settings::kDriveRowsShown);
    setIconSize({settings::kSmallIcon, settings::kSmallIcon});
    setItemDelegate(new DriveRowDelegate(this));
    setFont(settings::WindowFont());
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        colours.setColor(role, settings::kListColour);
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        colours.setColor(role, settings::kListText);
    setPalette(colours);
    // The open list is a widget of its own, so it is given the colours directly.
    view()->setPalette(colours);

    const QIcon icon = kalvix::RowIcon(kalvix::RowKind::VolumeRoot);
    for (const kalvix::Volume& volume : volumes.List())
        addItem(icon, QString::fromStdString(kalvix::VolumeRowText(volume)),
                QString::fromStdString(volume.rootPath));
    // Adding the first row to an empty combo box makes it current; this undoes that, so nothing is
    // shown until the selector names a row.
    setCurrentIndex(-1);

    selector_.OnShownChanged([this] { ShowSelectedRow(); });
    // Every change of the row, by the mouse or the arrow keys, is a choice taken at once.
    connect(this, &QComboBox::activated, this, [this](int row) {
        // The selector's exceptions must be stopped here, before they reach Qt's signal code. The
        // test comes before the cast, which would turn -1 into a huge row number.
        kalvix::HandleEvent([&] {
            if (row >= 0)
                selector_.ChooseRow(static_cast<std::size_t>(row));
        });
    });
}

void TJvDriveCombo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect field = rect();
    painter.fillRect(field, settings::kListColour);
    painter.setPen(settings::kListText);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink
    // by one to stay inside the widget.
    painter.drawRect(field.adjusted(0, 0, -1, -1));

    // The button: a square at the right end behind a line, its arrow pointing down.
    const int side = height() - 2;
    // In a field 100 wide and 22 high, `side` is 20 and the button covers columns 79 to 98, just
    // inside the border at 99; the dividing line is at 78 and the arrow's tip at (88, 12).
    const QRect button(width() - 1 - side, 1, side, side);
    painter.drawLine(button.topLeft() - QPoint(1, 0), button.bottomLeft() - QPoint(1, 0));
    const QPoint tip = button.center() + QPoint(0, 2);
    const QPoint arrow[] = {tip, tip + QPoint(-4, -4), tip + QPoint(4, -4)};
    painter.setBrush(settings::kListText);
    painter.drawPolygon(arrow, 3);
    painter.setBrush(Qt::NoBrush);

    const int row = currentIndex();
    // Without a current row, the empty field and its button are the whole picture.
    if (row < 0)
        return;
    const QRect icon(1 + settings::kDriveIconOffset, (height() - settings::kSmallIcon) / 2,
                     settings::kSmallIcon, settings::kSmallIcon);
    itemIcon(row).paint(&painter, icon);
    // QRect::right() is the last column inside, so two columns stay free between icon and name,
    // and two between the name and the dividing line.
    const QRect name(icon.right() + 3, 2, button.left() - 3 - (icon.right() + 3), height() - 4);
    const bool focused = hasFocus();
    if (focused)
        painter.fillRect(name, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(focused ? QPalette::HighlightedText : QPalette::Text));
    // A name too long for the field is cut at its edge instead of running over the button.
    painter.setClipRect(name);
    painter.drawText(name.adjusted(2, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(row));
    painter.setClipping(false);
    if (focused)
        kalvix::DrawFocusRect(painter, name, palette().color(QPalette::HighlightedText));
}

void TJvDriveCombo::ShowSelectedRow() {
    // The change comes from the selector, so it must not be announced as a new one. An empty
    // Shown() clears the field.
    const QSignalBlocker quiet(this);
    const std::optional<std::size_t> shown = selector_.Shown();
    setCurrentIndex(shown ? static_cast<int>(*shown) : -1);
}
