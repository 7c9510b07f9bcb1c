#pragma once
// The typed registration and dequeue of the app's cells. A cell type registers under its own
// reuse identifier (CellReusabilityParam) and is dequeued as that type. A list view that hands
// back anything else (another class under the identifier, or nothing registered) is a defect
// of the program, which stops with
//   "Failed to dequeue a reusable cell with identifier <type>"   (collection views)
//   "Failed attempt create reuse cell <type>"                     (table views).
// Main thread only, like the list views.
#include <memory>
#include <stdexcept>
#include <string>

#include "app/catalog/CellReusabilityParam.h"
#include "app/shell/ProgramStop.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/TableView.h"

namespace velmora {

template <CellReusabilityParam Cell>
void registerReusableCell(platform::CollectionView& view) {
    view.registerClass<Cell>(Cell::reuseIdentifier());
}

template <CellReusabilityParam Cell>
void registerReusableCell(platform::TableView& view) {
    view.registerClass<Cell>(Cell::reuseIdentifier());
}

template <CellReusabilityParam Cell>
std::shared_ptr<Cell> dequeueReusableCell(platform::CollectionView& view, const platform::IndexPath& indexPath) {
    std::shared_ptr<Cell> cell;
    try {
        cell = std::dynamic_pointer_cast<Cell>(view.dequeueReusableCell(Cell::reuseIdentifier(), indexPath));
    } catch (const std::logic_error&) {}
    if (!cell) stopProgram("Failed to dequeue a reusable cell with identifier " + std::string(Cell::reuseIdentifier()));
    return cell;
}

template <CellReusabilityParam Cell>
std::shared_ptr<Cell> dequeueReusableCell(platform::TableView& view, const platform::IndexPath& indexPath) {
    std::shared_ptr<Cell> cell;
    try {
        cell = std::dynamic_pointer_cast<Cell>(view.dequeueReusableCell(Cell::reuseIdentifier(), indexPath));
    } catch (const std::logic_error&) {}
    if (!cell) stopProgram("Failed attempt create reuse cell " + std::string(Cell::reuseIdentifier()));
    return cell;
}

}  // namespace velmora
