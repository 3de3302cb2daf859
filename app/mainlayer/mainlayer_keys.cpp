// The main layer's own keys and mouse: dragging the viewport dividers and the edges of docked
// palettes, the space bar (held to pan, tapped to play), the document window's keys and the
// keys handed on to the current tool.
#include "mainlayer/mainlayer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayerlayout.h"
#include "panels/tools/toolwnd.h"
#include "scripting/keyevent.h"
#include "scripting/scripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_platform/thread/vdp_thread.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"

namespace {

using namespace mainlayer;

// The framework's key codes and modifier bits.
constexpr int32_t kReturn = -1;
constexpr int32_t kEscape = -2;
constexpr int32_t kTab = -3;
constexpr int32_t kBackspace = -4;
constexpr int32_t kDelete = -5;
constexpr int32_t kHome = -6;
constexpr int32_t kEnd = -7;
constexpr int32_t kPageUp = -8;
constexpr int32_t kPageDown = -9;
constexpr int32_t kLeft = -10;
constexpr int32_t kRight = -12;
constexpr int32_t kSpace = ' ';
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
// The commit key handed to tools: Return, or the space bar in classic point editing.
constexpr int32_t kCommitKey = KeyEvent::kBindingKeyCode;

// Drags of the main layer's own edges.
constexpr int32_t kTimelineEdge = 4;
constexpr int32_t kRightColumnEdge = 8;
// The edge between the palettes docked over the Layers palette and it: two rows either side of
// the Layers tab group's top.
constexpr int32_t kRightSplit = 16;
constexpr int32_t kRightSplitReach = 2;

// A tap of the space bar is shorter than this.
constexpr float kTapSeconds = 1.0f;
// A tool key held this long switches back to the previous tool on release.
constexpr uint32_t kSpringLoadMs = 2000;
// fToolKeyTime: none, and "the mouse was used while the key was held".
constexpr int64_t kNoToolKey = 0;
constexpr int64_t kToolKeyWithMouse = 1;
constexpr int64_t kToolKeyTimeBase = 2;

constexpr int32_t kActivatePreviousTool = 3019;
constexpr int32_t kSelectNone = 3262;
constexpr int32_t kSelectConnected = 3264;
constexpr int32_t kLayersCommand = 3685;
constexpr int32_t kGeneralImport = 3140;
constexpr int32_t kOpenCommand = 3111;

bool StrictlyBetween(int32_t value, int32_t low, int32_t high)
{
	return value > low && value < high;
}

} // namespace

int32_t MainLayer::_TabFontHeight() const
{
	VD_Font* font = fDockGroups[kGroupBottom]->Font();
	return font != nullptr ? font->Height() : 14;
}

bool MainLayer::_InsertHotKeyAction(int32_t key)
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || key <= 0 || key > 255)
		return false;
	const int32_t hotKey = std::toupper(key);
	const int32_t count = std::min(layer->CountActions(), KovoLayer::kMaxActionPoses);
	for (int32_t i = 0; i < count; i++) {
		if (layer->ActionPoseValue(i) != hotKey)
			continue;
		layer->InsertAction(layer->ActionName(i), PlaybackFrame(), true);
		// The inserted keys are document content: closing must offer to save them.
		fDoc->MarkModified();
		return true;
	}
	return false;
}

// ---- Mouse ---------------------------------------------------------------------------------

int32_t MainLayer::_DragKindAt(VD_Point point) const
{
	if (const VD_DockingView* timeline = DockedPalette(kPaletteClasses[kTimelinePalette])) {
		const auto above = [&](const VD_View* palette) {
			const VD_Rect frame = palette->Frame();
			return point.y >= frame.top - 5 && point.y <= frame.top - 1 && point.x >= frame.left
			    && point.x <= frame.right;
		};
		const VD_DockingView* keyframes = DockedPalette(kPaletteClasses[kKeyframesPalette]);
		if (above(timeline) || (keyframes != nullptr && above(keyframes)))
			return kTimelineEdge;
	}
	const VD_TabView* upper = fDockGroups[kGroupRight];
	const VD_TabView* lower = fDockGroups[kGroupBottom];
	if (upper != nullptr && lower != nullptr && upper->TabCount() > 0 && lower->TabCount() > 0
	    && DockedPalette(kPaletteClasses[kLayersPalette]) != nullptr) {
		const VD_Rect frame = lower->Frame();
		if (point.x >= frame.left && point.x <= frame.right
		    && std::abs(point.y - frame.top) <= kRightSplitReach)
			return kRightSplit;
	}
	const VD_Rect strip = DockDividerRect();
	if (strip.left >= 0 && strip.Contains(point))
		return kRightColumnEdge;
	if (fViewportLayout < kLayoutSideBySide || fViewports[1] == nullptr
	    || !ViewportArea().Contains(point))
		return 0;
	const VD_Rect first = fViewports[0]->Frame();
	const VD_Rect second = fViewports[1]->Frame();
	switch (fViewportLayout) {
	case kLayoutSideBySide:
		return StrictlyBetween(point.x, first.right, second.left) ? kVerticalDivider : 0;
	case kLayoutOverUnder:
		return StrictlyBetween(point.y, first.bottom, second.top) ? kHorizontalDivider : 0;
	default: {
		int32_t kind = 0;
		if (StrictlyBetween(point.x, first.right, second.left))
			kind |= kVerticalDivider;
		if (fViewports[2] != nullptr
		    && StrictlyBetween(point.y, first.bottom, fViewports[2]->Frame().top))
			kind |= kHorizontalDivider;
		return kind;
	}
	}
}

void MainLayer::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (fToolKeyTime != kNoToolKey)
		fToolKeyTime = kToolKeyWithMouse;
	(void)fSpaceStopwatch.Stop();
	fLastMousePoint = point;
	fLayerDragKind = _DragKindAt(point);
	if (fLayerDragKind != 0) {
		fLayerDrag = true;
		return;
	}
	VD_Layer::MouseDown(point, button, modifiers, event);
	VD_View* focus = FocusView();
	for (KovoView* view : fViewports) {
		if (view != nullptr && view == focus && view != fCurrentView) {
			fCurrentView = view;
			if (fDoc != nullptr)
				fDoc->SetCurrentView(view);
			RedrawViewports();
			break;
		}
	}
}

void MainLayer::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (!fLayerDrag && Window() != nullptr && TrackingView() == nullptr) {
		const int32_t kind = _DragKindAt(point);
		const char* name = nullptr;
		if (kind == (kVerticalDivider | kHorizontalDivider))
			name = "curs_resize";
		else if (kind == kVerticalDivider || kind == kRightColumnEdge)
			name = "curs_hresize";
		else if (kind == kHorizontalDivider || kind == kTimelineEdge || kind == kRightSplit)
			name = "curs_vresize";
		if (name != nullptr)
			Window()->SetCursor(AppCursor(name));
	}
	if (!fLayerDrag) {
		VD_Layer::MouseMoved(point, modifiers, event);
		fLastMousePoint = point;
		return;
	}
	const int32_t height = Bounds().Height();
	if (fLayerDragKind == kTimelineEdge) {
		for (const char* name :
		    {kPaletteClasses[kTimelinePalette], kPaletteClasses[kKeyframesPalette]}) {
			VD_DockingView* palette = DockedPalette(name);
			if (palette == nullptr)
				continue;
			const VD_Rect frame = palette->Frame();
			const int32_t top = std::clamp(
			    point.y + frame.top - fLastMousePoint.y, 100, std::max((height - 1) - 100, 100));
			palette->MoveTo(frame.left, top);
			palette->SetSize(frame.Width(), frame.bottom - top + 1);
		}
		ArrangePanels();
		_RedrawAll();
	} else if (fLayerDragKind == kRightColumnEdge) {
		VD_TabView* group = fDockGroups[kGroupBottom];
		if (group->TabCount() > 0) {
			int32_t least = 44;
			if (fPlaybackRow != nullptr)
				least += fPlaybackRow->Width();
			if (fViewportToolBar != nullptr)
				least += fViewportToolBar->Frame().right - fViewportToolBar->Frame().left;
			const VD_Rect frame = group->Frame();
			const int32_t left = std::clamp(frame.left + point.x - fLastMousePoint.x, least,
			    std::max(Bounds().Width() - MinRightColumnWidth, least));
			group->MoveTo(left, frame.top);
			group->SetSize(frame.right - left + 1, frame.Height());
			if (VD_DockingView* layers = DockedPalette(kPaletteClasses[kLayersPalette]))
				layers->SetSize(group->Width(), group->Height() - _TabFontHeight() - 2);
			ArrangePanels();
			_RedrawAll();
		}
	} else if (fLayerDragKind == kRightSplit) {
		// Down gives the palettes over the Layers palette the room it gives up, to its own
		// least height; up takes it back.
		if (VD_DockingView* layers = DockedPalette(kPaletteClasses[kLayersPalette])) {
			VD_Point least;
			VD_Point most;
			layers->GetSizeLimits(least, most);
			const int32_t wanted = layers->Height() - (point.y - fLastMousePoint.y);
			fLayersLeast = std::clamp(wanted, least.y, std::max(least.y, Bounds().Height() / 2));
			ArrangePanels();
			_RedrawAll();
		}
	} else {
		MoveViewportDivider(point, fLayerDragKind);
	}
	fLastMousePoint = point;
}

void MainLayer::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (fLayerDrag) {
		fLayerDrag = false;
		fLayerDragKind = 0;
		return;
	}
	VD_Layer::MouseUp(point, button, modifiers, event);
}

// ---- Keys ----------------------------------------------------------------------------------

void MainLayer::_SetViewportCursors(bool hand)
{
	for (KovoView* view : fViewports) {
		if (view == nullptr)
			continue;
		if (hand)
			view->SetCursor(AppCursor("curs_hand"));
		else
			view->SetTool(fCurrentTool);
	}
}

void MainLayer::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	const int64_t heldToolKey = fToolKeyTime;
	fToolKeyTime = kNoToolKey;
	const bool classic = ClassicPointEditingKeys();

	if (fIsPlaying) {
		// An action's hot key drops the action in as the animation plays; any other key stops.
		if (_InsertHotKeyAction(key))
			return;
		SendMessage(kStopPlayback);
		if (key == kSpace) {
			fSpaceDown = true;
			(void)fSpaceStopwatch.Stop();
			return;
		}
	} else if (key == kSpace && !fSpaceDown && !fSpaceStopwatch.IsRunning() && fDoc != nullptr) {
		fSpaceDown = true;
		fSpaceStopwatch.Start();
		_SetViewportCursors(true);
	}

	VD_View* focus = FocusView();
	const bool ours = fCurrentView != nullptr
	    && (focus != nullptr ? focus == fCurrentView : EditingTextView == nullptr);
	if (!ours) {
		if ((key == kReturn || key == kEscape) && fViewports[0] != nullptr) {
			SetFocusView(fViewports[0]);
			fViewports[0]->SetFocus(true);
		} else {
			VD_Layer::KeyDown(key, modifiers, extra);
		}
		(void)fSpaceStopwatch.Stop();
		return;
	}

	if ((modifiers & (kControl | kAlt)) == 0 && fDoc != nullptr && key > 0 && key < 256)
		_ToolShortcut(std::tolower(key), modifiers, heldToolKey);

	if ((key == kDelete || key == kBackspace) && fDoc != nullptr && _TimelineKeysSelected()) {
		(void)_SendToTimeline(3256);
		return;
	}

	int32_t toolKey = key;
	const auto deselect = [&] {
		if (fDoc == nullptr)
			return;
		if (_TimelineKeysSelected()) {
			_TimelineOperations()->DeselectAllKeys();
			(void)_SendToTimeline(kPanelsUpdate);
		} else {
			SendMessage(kSelectNone);
		}
	};
	if (key == kReturn && classic) {
		deselect();
		return;
	}
	if (key == kEscape && modifiers == 0 && !classic) {
		deselect();
		return;
	}
	if (key == kReturn)
		toolKey = kCommitKey;
	switch (key) {
	case kLeft:
	case kRight:
		if (fDoc == nullptr)
			break;
		if (modifiers == 0) {
			SendMessage(key == kLeft ? kStepBack : kStepForward);
			return;
		}
		if (modifiers == kShift) {
			SendMessage(key == kLeft ? kRewind : kJumpToEnd);
			return;
		}
		if ((modifiers & kAlt) != 0) {
			SendMessage(key == kLeft ? kPreviousKeyframe : kNextKeyframe);
			return;
		}
		break;
	case kEnd:
	case kPageUp:
	case kPageDown:
		if (VD_DockingView* timeline = TimelinePanel()) {
			timeline->KeyDown(key, modifiers, extra);
			return;
		}
		break;
	case kHome:
		if (fCurrentView != nullptr) {
			fCurrentView->ResetView((modifiers & kShift) != 0 ? 0 : (modifiers & kAlt) == 0 ? 2 : 1);
			return;
		}
		break;
	case kEscape:
		if (fCurrentView != nullptr) {
			fCurrentView->ResetView(modifiers == kAlt ? 1 : 0);
			return;
		}
		break;
	case kTab:
		if (fDoc == nullptr)
			return;
		if (modifiers == 0)
			SendMessage(kSelectConnected);
		else if (modifiers == kControl || modifiers == (kControl | kShift))
			_SwitchDocumentTab(modifiers == kControl ? 1 : -1);
		return;
	default:
		break;
	}

	if (key != kSpace)
		_KeyToTool(toolKey, modifiers);
	VD_Layer::KeyDown(toolKey, modifiers, extra);
}

void MainLayer::_ToolShortcut(int32_t key, int32_t modifiers, int64_t heldToolKey)
{
	if (fCurrentTool != nullptr && fCurrentTool->keyCode == key
	    && fCurrentTool->keyModifiers == modifiers) {
		// An auto-repeated tool key keeps the time of its first press.
		fToolKeyTime = heldToolKey;
		return;
	}
	ScriptManager* scripts = ToolScriptManager();
	if (scripts == nullptr)
		return;
	ScriptInterface si(fDoc, fCurrentView);
	// Tool commands number the shown tools.
	const auto& tools = scripts->VisibleTools();
	for (size_t i = 0; i < tools.size(); i++) {
		ToolScript* tool = tools[i];
		if (tool == nullptr || tool->isSpacer || tool->keyCode != key
		    || tool->keyModifiers != modifiers || !tool->IsEnabled(si))
			continue;
		const int32_t command = kFirstToolCommand + static_cast<int32_t>(i);
		const bool buttonHeld = fCurrentView != nullptr && fCurrentView->IsMouseDragging(0);
		if (tool->noMouseHandler) {
			if (!buttonHeld)
				SendMessage(command);
			return;
		}
		if ((heldToolKey != kNoToolKey && tool == fCurrentTool) || buttonHeld) {
			fToolKeyTime = heldToolKey;
			return;
		}
		fToolKeyTime = int64_t(vdp::TickCount()) + kToolKeyTimeBase;
		// The Tools panel, docked or floating, checks the tool's button and passes it on.
		if (ToolWnd* panel = ToolsPanel()) {
			VD_Message message(command);
			panel->HandleMessage(&message);
		} else {
			SetCurrentTool(tool);
		}
		return;
	}
}

void MainLayer::_KeyToTool(int32_t key, int32_t modifiers)
{
	if (fDoc == nullptr || fCurrentView == nullptr || fCurrentTool == nullptr)
		return;
	if (key == kDelete || key == kBackspace) {
		const bool frameZeroOnly = KovoModelState::Instance().disableDrawingToolsNonZero;
		const bool allowed = fDoc->CurFrame() == 0 || !frameZeroOnly
		    || _FrameByFrameLayer() != nullptr
		    || std::strcmp(CurrentToolName(), "VD_VideoTracking") == 0;
		if (!allowed)
			return;
	}
	KovoLayer* layerBefore = fDoc->CurrentLayer();
	const int32_t frameBefore = fDoc->CurFrame();
	// The call warns about a locked layer and passes over a tool without OnKeyDown.
	{
		ScriptInterface si(fDoc, fCurrentView);
		KeyEvent event;
		event.view = fCurrentView;
		event.SetKeyCode(key);
		event.shiftKey = (modifiers & kShift) != 0;
		event.ctrlKey = (modifiers & kControl) != 0;
		event.altKey = (modifiers & kAlt) != 0;
		fCurrentTool->OnKeyDown(si, event);
	}
	SendMessage(kPanelsUpdate);
	if (fDoc->CurrentLayer() != layerBefore)
		_SendToWindow(kCurrentLayerChanged);
	if (fDoc->CurFrame() != frameBefore)
		SendMessage(kCurrentFrameChanged);
}

void MainLayer::KeyUp(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key == kSpace) {
		const char* tool = CurrentToolName();
		bool pointTool = false;
		for (const char* name : {"VD_AddPoint", "VD_TransformPoints", "VD_CreateShape", "VD_BindPoints"})
			pointTool = pointTool || std::strcmp(tool, name) == 0;
		const bool classic = ClassicPointEditingKeys();
		const bool spaceIsCommit = classic && pointTool
		    && (fDoc == nullptr || fDoc->CurFrame() == 0
		        || KovoModelState::Instance().disableDrawingToolsNonZero);
		const bool running = fSpaceStopwatch.IsRunning();
		if (fDoc != nullptr && !fIsPlaying && running && fSpaceStopwatch.ElapsedSeconds() < kTapSeconds
		    && !spaceIsCommit) {
			SendMessage(kPlayStop);
		} else if (running && classic) {
			_KeyToTool(kCommitKey, modifiers);
		}
		(void)fSpaceStopwatch.Stop();
		fSpaceDown = false;
		_SetViewportCursors(false);
		return;
	}
	if (fToolKeyTime != kNoToolKey) {
		const bool withMouse = fToolKeyTime == kToolKeyWithMouse;
		const uint32_t held = vdp::TickCount() - uint32_t(fToolKeyTime - kToolKeyTimeBase);
		if (withMouse || held >= kSpringLoadMs)
			SendMessage(kActivatePreviousTool);
		fToolKeyTime = kNoToolKey;
		return;
	}
	VD_Layer::KeyUp(key, modifiers, extra);
}

void MainLayer::_SwitchDocumentTab(int32_t direction)
{
	auto* window = dynamic_cast<KovoWnd*>(Window());
	if (window == nullptr || window->CountDocuments() == 0)
		return;
	int32_t count = 0;
	while (window->DocumentIndexAtTab(count) >= 0)
		count++;
	if (count == 0)
		return;
	const int32_t position = window->TabPosition(window->CurrentIndex());
	const int32_t next = ((position < 0 ? 0 : position + direction) % count + count) % count;
	window->SetCurrentDocument(window->DocumentIndexAtTab(next), false);
}

// ---- Dropped files -------------------------------------------------------------------------

void MainLayer::DropFiles(const VD_ArrayList& paths, VD_Point, int32_t)
{
	if (paths.Count() == 0)
		return;
	if (fDoc == nullptr) {
		VD_Message open(kOpenCommand);
		open.Set("path", static_cast<const VD_String*>(paths.ItemAt(0))->Buffer());
		HandleMessage(&open);
		return;
	}
	if (DockedPalette(kPaletteClasses[kLayersPalette]) == nullptr
	    && !CurrentScriptHost().HasLayersPanel())
		SendMessage(kLayersCommand);
	auto list = std::make_unique<VD_Message>(0);
	for (int32_t i = 0; i < paths.Count(); i++) {
		VD_Path path(static_cast<const VD_String*>(paths.ItemAt(i))->Buffer());
		if (strcasecmp(path.Extension().Buffer(), "lnk") == 0)
			path = path.ResolveShortcut();
		list->Set(path.Buffer(), "");
	}
	VD_Message import(kGeneralImport);
	import.Set("path", std::move(list));
	HandleMessage(&import);
}
