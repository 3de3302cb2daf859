#include "scripting/toolscript.h"

#include "lib_kovo/layers/kovolayer.h"
#include "scripting/inputdeviceevent.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/scriptmanager.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_media/pictures/vd_imagefiles.h"

ToolScript::ToolScript(ScriptManager* scriptEngine)
    : Script(scriptEngine)
{
}

ToolScript::~ToolScript() = default;

int32_t ToolScript::LoadInfo(const char* table)
{
	(void)Script::LoadInfo(table);
	(void)CallStringInto("UILabel", label);
	nonDragMouseMove = CallBoolOr("NonDragMouseMove", {}, false);
	if (HasFunction("ColorizeIcon"))
		colorizeIcon = CallBoolOr("ColorizeIcon", {}, false);
	else
		colorizeIcon = tableName.StartsWith("VD_");
	noMouseHandler = engine == nullptr || !engine->HasMouseHandler(tableName.Buffer());
	return 0;
}

void ToolScript::DoLayout(ScriptInterface& si, VD_LayoutView* layout)
{
	(void)CallFunction("DoLayout",
	    {Object(&si, "ScriptInterface", sizeof(si)),
	        Object(layout, "VD_LayoutView", sizeof(VD_LayoutView))});
}

bool ToolScript::SupportsGPUMode(ScriptInterface& si)
{
	return CallBoolOr("SupportsGPUMode", {Object(&si, "ScriptInterface", sizeof(si))}, true);
}

void ToolScript::DrawMe(ScriptInterface& si, KovoView* view, VD_Graphics* graphics)
{
	if (!HasFunction("DrawMe"))
		return;
	// The tool's drawing is not limited by the mask levels the layers left behind.
	if (graphics != nullptr)
		(void)graphics->SetMaskMode(VD_Graphics::kMaskColorFill);
	(void)CallFunction("DrawMe",
	    {Object(&si, "ScriptInterface", sizeof(si)), Object(view, "KovoView", kViewOutlivesCall)});
}

void ToolScript::OnMouseDown(ScriptInterface& si, MouseEvent& event)
{
	if (si.layer != nullptr && si.layer->IsLocked())
		return;
	ScriptInterface::ForgetLockedWarning();
	(void)CallFunction("OnMouseDown",
	    {Object(&si, "ScriptInterface", sizeof(si)), Object(&event, "MouseEvent", sizeof(event))});
}

void ToolScript::OnMouseMoved(ScriptInterface& si, MouseEvent& event)
{
	if (si.layer != nullptr && si.layer->IsLocked())
		return;
	ScriptInterface::ForgetLockedWarning();
	(void)CallFunction("OnMouseMoved",
	    {Object(&si, "ScriptInterface", sizeof(si)), Object(&event, "MouseEvent", sizeof(event))});
}

void ToolScript::OnMouseUp(ScriptInterface& si, MouseEvent& event)
{
	if (ScriptInterface::CheckIfLocked(si.layer, true))
		return;
	(void)CallFunction("OnMouseUp",
	    {Object(&si, "ScriptInterface", sizeof(si)), Object(&event, "MouseEvent", sizeof(event))});
}

void ToolScript::OnKeyDown(ScriptInterface& si, KeyEvent& event)
{
	if (ScriptInterface::CheckIfLocked(si.layer, true))
		return;
	(void)CallFunction("OnKeyDown",
	    {Object(&si, "ScriptInterface", sizeof(si)), Object(&event, "KeyEvent", sizeof(event))});
}

bool ToolScript::OnInputDeviceEvent(ScriptInterface& si, InputDeviceEvent& event)
{
	if (si.layer != nullptr && si.layer->IsLocked())
		return false;
	ScriptInterface::ForgetLockedWarning();
	return CallBoolOr("OnInputDeviceEvent",
	    {Object(&si, "ScriptInterface", sizeof(si)),
	        Object(&event, "InputDeviceEvent", sizeof(event))},
	    false);
}

void ToolScript::LoadImages(const VD_Path& applicationScripts, const VD_Path& customResources)
{
	VD_String base(path);
	if (const int32_t dot = base.FindLastChar('.'); dot >= 0)
		base = base.Left(dot);
	// An application tool's images may be overridden in the user's "Custom App Resources".
	VD_String custom;
	if (!applicationScripts.IsEmpty() && !customResources.IsEmpty()
	    && base.StartsWith(applicationScripts.Buffer())) {
		VD_Path folder(customResources);
		folder.Append("Support");
		folder.Append("Scripts");
		custom.Set(folder);
		custom.Append(base.Buffer() + applicationScripts.Length());
	}
	const auto candidate = [&](const char* suffix) {
		if (!custom.IsEmpty()) {
			const VD_Path file {VD_String(custom, suffix)};
			if (file.IsFile())
				return file;
		}
		return VD_Path {VD_String(base, suffix)};
	};

	const VD_Path iconPath = candidate(".png");
	icon.Free();
	if (LoadImageFile(iconPath.Buffer(), &icon, 0, false, nullptr, false) == 0 && colorizeIcon)
		TintIcon(*icon.Buffer(), VD_ThemeColors::Text, VD_ThemeColors::HighlightColor);

	const VD_Path cursorPath = candidate("_cursor.png");
	if (cursorPath.IsFile()) {
		cursor = std::make_unique<VD_Cursor>(cursorPath.Buffer(), 1, 1);
		if (cursor->Handle() == nullptr)
			cursor.reset();
	}

	const VD_Path largePath = candidate("_large.png");
	largeIcon.Free();
	if (LoadImageFile(largePath.Buffer(), &largeIcon, 0, false, nullptr, false) == 0) {
		if (colorizeIcon)
			TintIcon(*largeIcon.Buffer(), VD_ThemeColors::Text, VD_ThemeColors::HighlightColor);
	} else if (icon.HasPixels()) {
		largeIcon.Free();
		if (largeIcon.Allocate(icon.Width() * 2, icon.Height() * 2, 32) == 0) {
			icon.Buffer()->BlitScaled(
			    *largeIcon.Buffer(), 0, 0, icon.Width() * 2, icon.Height() * 2, true);
		}
	}
}
