#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

class VD_DockingWnd;
class VD_Handler;
class VD_Layer;

// The base of the main window's palettes. A palette is docked (a view of a layer the main
// window's content manages), floating (alone in the TabbingLayer of a VD_DockingWnd of its own)
// or, freshly made, nowhere. Whoever holds it owns it: the caller while it is nowhere, the
// docked layer, or the floating window's layer. It remembers its docked size in the preferences
// under its name followed by "_docked_shape"; the floating window keeps its position under the
// name followed by "_location" and, when the palette remembers its size, its size under the name
// followed by "_shape".
class VD_DockingView : public VD_View {
public:
	static constexpr int32_t kMinShape = 64;
	static constexpr int32_t kMaxShape = 4096;
	// The window kind of a floating palette: a tool window that passes the keys it does not
	// use on to its owner.
	static constexpr int32_t kPaletteWindowKind = 6;

	// owner (not owned) receives the messages the palette does not handle and owns the
	// floating window when it is a window.
	VD_DockingView(const char* title, const VD_Rect& defaultFrame, bool rememberSize,
	    int32_t windowKind, VD_Handler* owner, const char* name);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// To the owner when there is one.
	void HandleMessage(VD_Message* message) override;

	// The user closed the floating window (it is only hidden).
	virtual void FloatingWindowClosed();
	// The floating window's size limits: 10 x 10 to 10000 x 10000 here.
	virtual void GetSizeLimits(VD_Point& minimum, VD_Point& maximum);
	// Moves the palette into a floating window of its own; it must not float already.
	virtual void Float();
	// Moves the palette into the layer, which takes ownership; it must not be docked already.
	virtual void Dock(VD_Layer* layer, int32_t followFlags);
	// Called first by Float and Dock, before anything moves.
	virtual void DockingChanged();

	// The remembered docked size (each side clamped to 64..4096), else the fallback's size.
	void RestoreDockedShape(const VD_Rect& fallback);
	void SaveShape();
	// Floating: closes the window, which destroys the palette. Docked: removes the palette from
	// its layer and deletes it. Nowhere: nothing.
	void Close();
	bool IsDocked() const { return fDockedLayer != nullptr; }
	bool IsFloating() const { return fFloatingWindow != nullptr; }
	void SetTitle(const char* text);
	// The tab group of the main window this palette docks into as a tab; empty for a palette
	// that docks on its own.
	void SetTabGroupName(const char* name) { fTabGroupName = name != nullptr ? name : ""; }
	const char* TabGroupName() const { return fTabGroupName.Buffer(); }
	const char* GetTitle() const { return fTitle.Buffer(); }
	const char* Name() const { return fName.Buffer(); }
	VD_DockingWnd* FloatingWindow() const { return fFloatingWindow; }
	VD_Layer* DockedLayer() const { return fDockedLayer; }
	VD_Handler* Owner() const { return fOwner; }

private:
	VD_String _ShapeKey() const;

	VD_String fTitle;
	VD_Rect fDefaultFrame;
	bool fRememberSize;
	int32_t fWindowKind;
	VD_Handler* fOwner;
	VD_String fName;
	VD_String fTabGroupName;
	VD_DockingWnd* fFloatingWindow = nullptr;
	VD_Layer* fDockedLayer = nullptr;
};
