#pragma once

#include <cstdint>

class VD_BaseWidget;
class VD_Table;
class VD_TableColumn;
class VD_TableDataSource;
class VD_TableUIDelegate;

// What the one-column lists built on a private table share.
namespace vd_listtable {

// A flat, single-selection table of the owner's size with the column, no header bar, a
// vertical bar shown when needed, the owner as source and delegate, loaded, coloured and with
// rows max(imageHeight + 4, row height - 2) high (imageHeight 0: row height - 2). The owner
// takes it as its only child at (0, 0).
VD_Table* MakeTable(VD_BaseWidget* owner, VD_TableColumn* column, VD_TableDataSource* source,
    VD_TableUIDelegate* delegate, int32_t imageHeight);
// Loads the rows of items appended at the top level and shows them.
void ShowAppendedItems(VD_Table* table);
// The owner's message after a selection change, marked with the double click when it was one.
void SendSelectionMessage(VD_BaseWidget* owner, int32_t message, bool doubleClick);
// Byte order of unsigned bytes; null sorts as empty.
int32_t CompareBytes(const char* a, const char* b);

} // namespace vd_listtable
