/*
 * A combo box over the list of volumes, where selector_ and not the widget holds the choice. A row
 * the user activates is handed to selector_, and the callback registered there sets the widget's
 * index from what selector_ says is shown. The delegate and the proxy style affect only how rows
 * and their popup look.
 */
#include "TJvDriveCombo.h"

#include <QAbstractItemView>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "Application.h"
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
        // The width grows by the same offset that paint takes from the left, so the indent does
        // not eat into the text.
        return {size.width() + settings::kDriveIconOffset, settings::kDriveRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // setLeft keeps the right edge in place: the row is narrowed by the offset, not shifted.
        indented.rect.setLeft(option.rect.left() + settings::kDriveIconOffset);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

// Styles such as Fusion open a menu-like list of every row; the selector's list shows at
// most eight rows and scrolls.
class ScrollingPopupStyle final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Zero makes QComboBox use a scrolling list; with a menu-like popup it ignores
        // setMaxVisibleItems.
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
    // setStyle does not take ownership, so the parent is what deletes the style.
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
    view()->setPalette(colours);

    const QIcon icon = kalvix::RowIcon(kalvix::RowKind::VolumeRoot);
    // Rows follow the order of volumes.List(), because the row number alone is what ChooseRow
    // receives and Shown() gives back.
    for (const kalvix::Volume& volume : volumes.List())
        addItem(icon, QString::fromStdString(kalvix::VolumeRowText(volume)),
                QString::fromStdString(volume.rootPath));
    // Adding the first item to an empty combo box selects it; this clears that, so no volume looks
    // chosen before selector_ reports one.
    setCurrentIndex(-1);

    selector_.OnShownChanged([this] { ShowSelectedRow(); });
    // Every change of the row, by the mouse or the arrow keys, is a choice taken at once.
    connect(this, &QComboBox::activated, this, [this](int row) {
        kalvix::HandleEvent([&] {
            if (row >= 0)
                selector_.ChooseRow(static_cast<std::size_t>(row));
        });
    });
}

void TJvDriveCombo::ShowSelectedRow() {
    // The row follows selector_ here, so listeners must not take it for a new change; signals
    // resume when the blocker leaves scope.
    const QSignalBlocker quiet(this);
    const std::optional<std::size_t> shown = selector_.Shown();
    setCurrentIndex(shown ? static_cast<int>(*shown) : -1);
}
