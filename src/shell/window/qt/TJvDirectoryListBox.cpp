#include "TJvDirectoryListBox.h"

#include <QCollator>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <memory>

#include "Application.h"
#include "FocusRect.h"
#include "Icons.h"
#include "TJvDriveCombo.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

// Rows of a fixed height, indented by the depth of their path.
class DirectoryRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + Indent(index), settings::kDirectoryRowHeight};
    }

    // The row with the focus gets the dotted rectangle, in the colour of its text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + Indent(index));
        indented.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, indented, index);
        if (option.state.testFlag(QStyle::State_HasFocus))
            kalvix::DrawFocusRect(*painter, indented.rect,
                                  option.palette.color(option.state.testFlag(QStyle::State_Selected)
                                                           ? QPalette::HighlightedText
                                                           : QPalette::Text));
    }

  private:
    static int Indent(const QModelIndex& index) {
        return index.data(TJvDirectoryListBox::kDepthRole).toInt() * settings::kDirectoryIndent;
    }
};

// Paths in the collating order of the user's locale, letter case ignored.
kalvix::PathOrder LocaleOrder() {
    auto collator = std::make_shared<QCollator>(QLocale::system());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return [collator](const std::string& a, const std::string& b) {
        return collator->compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    };
}

}  // namespace

TJvDirectoryListBox::TJvDirectoryListBox(kalvix::FileSystem& fileSystem,
                                         const kalvix::Volumes& volumes, QWidget* parent)
    : QListWidget(parent), selection_(fileSystem, volumes, LocaleOrder()) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are as high as each other but not as wide: with uniform sizes the view would
    // take every row's width from the first, and a long name further down would show no
    // horizontal scroll bar.
    setUniformItemSizes(false);
    setIconSize({settings::kSmallIcon, settings::kSmallIcon});
    setItemDelegate(new DirectoryRowDelegate(this));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A long name widens the list behind the horizontal scroll bar; it is never cut short.
    setTextElideMode(Qt::ElideNone);
    setFont(settings::WindowFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Base, settings::kListColour);
    colours.setColor(QPalette::Text, settings::kListText);
    colours.setColor(QPalette::WindowText, settings::kListText);  // the plain frame
    setPalette(colours);

    selection_.OnRowsChanged([this] { ShowRows(); });
    connect(this, &QListWidget::currentRowChanged, this, &TJvDirectoryListBox::OpenLater);
    // Enter and a double-click open the highlighted row as well.
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { OpenLater(index.row()); });
}

void TJvDirectoryListBox::Link(TJvDriveCombo& driveCombo) {
    selection_.Link(driveCombo.Selector());
}

void TJvDirectoryListBox::ShowRows() {
    const QSignalBlocker quiet(this);
    clear();
    for (const kalvix::DirectoryRow& row : selection_.Rows()) {
        auto* item =
            new QListWidgetItem(kalvix::RowIcon(row.kind), QString::fromStdString(row.text), this);
        item->setData(kPathRole, QString::fromStdString(row.path));
        item->setData(kDepthRole, static_cast<int>(row.depth));
    }
    setCurrentRow(static_cast<int>(selection_.SelectedRow()));
    // A directory entered shows its rows from the first, from their first letters, as far
    // as the selected row stays in view.
    scrollToTop();
    horizontalScrollBar()->setValue(0);
    scrollToItem(currentItem(), QAbstractItemView::EnsureVisible);
}

void TJvDirectoryListBox::OpenLater(int row) {
    // The path is taken from the rows themselves: a name need not be valid UTF-8.
    if (row < 0 || static_cast<std::size_t>(row) >= selection_.Rows().size())
        return;
    const std::string path = selection_.Rows()[static_cast<std::size_t>(row)].path;
    QMetaObject::invokeMethod(
        this, [this, path] { kalvix::HandleEvent([&] { selection_.SetDirectory(path); }); },
        Qt::QueuedConnection);
}
