#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_string.h"

class VD_Handler;

// Effect bits of drags and drops: what a drop would do with the data. A handler may also answer
// kDragEffectMoveAlias, which is taken as a move.
constexpr int32_t kDragEffectNone = 0;
constexpr int32_t kDragEffectLink = 1;
constexpr int32_t kDragEffectCopy = 2;
constexpr int32_t kDragEffectMove = 4;
constexpr int32_t kDragEffectMoveAlias = 8;

// The one description of the drag over the program's windows that the drop hooks receive: the
// window's drop target fills it before asking the window and clears it when the drag leaves.
// Used on the interface thread only.
class VD_DragDescription {
public:
	enum FormatKind : int32_t {
		kFormatText = 1,
		kFormatFileList = 2,
		kFormatImage = 3,
		// Any other clipboard format; its number is in DropFormat::format.
		kFormatOther = 4,
	};

	struct DropFormat {
		int32_t kind = kFormatOther;
		// The clipboard format number, for kFormatOther only.
		int32_t format = 0;
		VD_String name;
	};

	VD_DragDescription();
	~VD_DragDescription();
	VD_DragDescription(const VD_DragDescription&) = delete;
	VD_DragDescription& operator=(const VD_DragDescription&) = delete;

	// The process-wide description, made empty on the first call; never null.
	static VD_DragDescription* Get();

	// Back to no formats, no effects, no source and no data object.
	void Clear();

	// The formats the dragged data offers, in the order it lists them.
	std::vector<DropFormat> formats;
	// The handler a drag inside the program started from; null for data from outside.
	VD_Handler* internalItem = nullptr;
	// The system's data object of the drag; not owned.
	void* dataObject = nullptr;
	// What the source allows; 0 while the drag is leaving.
	int32_t allowedEffects = 0;
};

// The process-wide description, and clearing it.
VD_DragDescription* GetDragDescription();
void ClearDragDescription();
