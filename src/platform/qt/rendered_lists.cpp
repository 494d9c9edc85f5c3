// Tables and a scrolling view's scroll bar.
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "platform/qt/accessible_widgets.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

void configureTable(QTableWidget* table) {
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setShowGrid(false);
  table->setTabKeyNavigation(false);  // Tab leaves the list, as from any control
  table->setAlternatingRowColors(true);
  table->setWordWrap(false);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setMinimumSectionSize(1);
}

QWidget* RenderedWindowWidget::makeTable(const RenderedView& view) {
  auto* table = new QTableWidget(this);
  configureTable(table);
  table->setProperty(kViewProperty, QVariant::fromValue<qulonglong>(view.id));
  table->viewport()->installEventFilter(this);
  reportRowsSelected(
      table, [this] { return applying_; },
      [this, id = view.id](std::size_t row) { input_.chooseRow(id_, id, row); });
  return table;
}

void RenderedWindowWidget::updateTable(QTableWidget* table, const RenderedView& view) {
  std::size_t columns = 0;
  for (const auto& row : view.cells) columns = std::max(columns, row.size());
  table->setRowCount(static_cast<int>(view.cells.size()));
  table->setColumnCount(static_cast<int>(columns));
  QFont emphasized = table->font();
  emphasized.setWeight(QFont::DemiBold);
  for (std::size_t r = 0; r < view.cells.size(); ++r) {
    const bool bold = r < view.emphasizedRows.size() && view.emphasizedRows[r];
    for (std::size_t c = 0; c < columns; ++c) {
      const int row = static_cast<int>(r);
      const int column = static_cast<int>(c);
      QTableWidgetItem* item = table->item(row, column);
      if (!item) table->setItem(row, column, item = new QTableWidgetItem());
      item->setText(c < view.cells[r].size() ? qtString(view.cells[r][c]) : QString());
      item->setFont(bold ? emphasized : table->font());
    }
  }
  // The first column takes the width the others leave: every row as wide as the table.
  for (int column = 0; column < table->columnCount(); ++column) {
    table->horizontalHeader()->setSectionResizeMode(
        column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
  table->verticalHeader()->setDefaultSectionSize(static_cast<int>(std::lround(view.rowHeight)));
  const QSignalBlocker quiet(table);
  // The current cell is where assistive technology says the focus is: only
  // while the table has it.
  table->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  if (view.selectedRow && *view.selectedRow < view.cells.size()) {
    const int row = static_cast<int>(*view.selectedRow);
    if (view.focused) table->setCurrentCell(row, 0);
    const QModelIndex first = table->model()->index(row, 0);
    table->selectionModel()->select(
        QItemSelection(first, table->model()->index(row, table->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    table->scrollToItem(table->item(row, 0));
  } else {
    table->clearSelection();
  }
}

QWidget* RenderedWindowWidget::makeScrollBar(const RenderedView& view) {
  auto* bar = new QScrollBar(Qt::Vertical, this);
  bar->setFocusPolicy(Qt::NoFocus);
  const std::uint64_t id = view.id;
  connect(bar, &QScrollBar::valueChanged, bar, [this, id](int value) {
    if (!applying_) input_.scrollTo(id_, id, value);
  });
  return bar;
}

void RenderedWindowWidget::updateScrollBar(QScrollBar* bar, const RenderedView& view) {
  bar->setRange(0, static_cast<int>(std::lround(view.scrollMaximum)));
  bar->setPageStep(static_cast<int>(std::lround(view.scrollPage)));
  bar->setSingleStep(20);
  bar->setValue(static_cast<int>(std::lround(view.scrollOffset)));
}

}  // namespace vigilix::platform
