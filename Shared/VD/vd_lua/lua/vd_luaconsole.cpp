#include "vd_lua/lua/vd_luaconsole.h"

#include <cstdio>
#include <memory>
#include <string>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_apphooks.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 300;
constexpr int32_t kLineHeight = 14;

VD_LuaConsole* sConsole = nullptr;
// The pump target of lines posted by other threads.
char sPostTarget;

// A line from another thread, printed when the interface thread delivers it.
class PostedLine : public vdp::PumpMessage {
public:
	PostedLine(const char* text, uint32_t color)
	    : fText(text)
	    , fColor(color)
	{
	}
	void Deliver(vdp::PumpTarget) override;

private:
	std::string fText;
	uint32_t fColor;
};

} // namespace

// Draws the last lines that fit, newest at the bottom.
class VD_LuaConsoleView : public VD_View {
public:
	explicit VD_LuaConsoleView(VD_LuaConsole* console)
	    : VD_View(0)
	    , fConsole(console)
	{
	}

	void Draw() override
	{
		VD_Graphics* graphics = GetGraphics();
		if (graphics == nullptr)
			return;
		const VD_Rect bounds = LocalBounds();
		graphics->SetColor(255, 255, 255, 255);
		graphics->FillRect(bounds);
		const auto& lines = fConsole->Lines();
		const int32_t rows = bounds.Height() / kLineHeight;
		const size_t first = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
		// Without a font the graphics draw no text at all.
		graphics->SetFont(WidgetFont());
		int32_t top = bounds.top;
		for (size_t i = first; i < lines.size(); i++) {
			const uint32_t color = lines[i].color;
			graphics->SetColor(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
			    static_cast<uint8_t>(color), 255);
			graphics->DrawTextInRect(lines[i].text.Buffer(),
			    VD_Rect(bounds.left + 4, top, bounds.right - 4, top + kLineHeight - 1), 0, 4);
			top += kLineHeight;
		}
		graphics->EndDraw();
	}

private:
	VD_LuaConsole* fConsole;
};

VD_LuaConsole::VD_LuaConsole()
    : VD_Wnd("Lua Console", VD_Rect(80, 80, 80 + kWidth - 1, 80 + kHeight - 1), true, kKind, nullptr)
{
	auto* layer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
	layer->SetSize(kWidth, kHeight);
	fView = new VD_LuaConsoleView(this);
	fView->SetSize(kWidth, kHeight);
	layer->AddView(fView);
	AddLayer(layer, false, false, false);
}

VD_LuaConsole::~VD_LuaConsole()
{
	if (sConsole == this)
		sConsole = nullptr;
}

VD_LuaConsole* VD_LuaConsole::Instance()
{
	return sConsole;
}

void VD_LuaConsole::WindowDestroyed()
{
	if (sConsole == this)
		sConsole = nullptr;
	VD_Wnd::WindowDestroyed();
}

void VD_LuaConsole::AddLine(const char* text, uint32_t color)
{
	fLines.push_back({VD_String(text != nullptr ? text : ""), color});
	while (fLines.size() > kMaxLines)
		fLines.pop_front();
	if (fView != nullptr) {
		// Drawn into the layer's image, then put on the screen.
		fView->Draw();
		fView->UpdateScreen();
	}
}

void VD_LuaConsole::Print(const char* text, uint32_t color)
{
	if (sConsole == nullptr && vdp::WindowSystem::Current() == nullptr) {
		// No windows (a command-line run): the line goes to standard error.
		fputs(text, stderr);
		fputc('\n', stderr);
		return;
	}
	if (sConsole == nullptr) {
		sConsole = new VD_LuaConsole();
		sConsole->Show();
	}
	sConsole->AddLine(text, color);
}

void VD_LuaConsole::_Sink(const char* text, uint32_t color, bool, void*)
{
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	if (pump.IsPumpThread()) {
		Print(text, color);
		return;
	}
	// A worker never opens the window: the interface thread prints the line.
	pump.Post(&sPostTarget, std::make_unique<PostedLine>(text, color));
}

void PostedLine::Deliver(vdp::PumpTarget)
{
	VD_ScriptLock lock;
	VD_LuaConsole::Print(fText.c_str(), fColor);
}

void VD_LuaConsole::Install()
{
	VD_ScriptLock lock;
	if (HasConsoleSink())
		return;
	SetConsoleColorSink(&VD_LuaConsole::_Sink, nullptr);
	SetAppQuitHook(&VD_LuaConsole::CloseConsole);
}

void VD_LuaConsole::CloseConsole()
{
	if (sConsole != nullptr)
		sConsole->Close();
}
