#include "bind/bindtestclasses.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_widgets/controls/vd_button.h"

int BindBase::sLive = 0;
int BindSettings::sCount = 0;
BindPart BindSettings::sPart;

BindBase::BindBase()
{
	sLive++;
}

BindBase::~BindBase()
{
	// The destructor hook: script objects of this object become invalid.
	vdlua::Invalidate(this);
	vdlua::Invalidate(&fPart);
	sLive--;
}

void BindProbe::Throw(const char* message)
{
	throw std::runtime_error(message != nullptr ? message : "no message");
}

std::string BindProbe::Defaulted(double a, int b, bool c, const char* d, BindBase* e)
{
	std::string text = std::to_string(a).substr(0, 3) + ":" + std::to_string(b) + ":"
	    + (c ? "true" : "false") + ":" + (d != nullptr ? d : "null") + ":"
	    + (e != nullptr ? e->Kind() : "none");
	return text;
}

namespace {

using namespace vdlua;

constexpr char kBindByteType[] = "bindbyte";

// Objects the program (not the script) owns.
std::unique_ptr<BindDerived> sShared;
BindProbe sProbe;

BindDerived* Shared()
{
	if (!sShared)
		sShared = std::make_unique<BindDerived>();
	return sShared.get();
}

BindBase* SharedAsBase()
{
	return Shared();
}

void DestroyShared()
{
	sShared.reset();
}

BindProbe* Probe()
{
	return &sProbe;
}

int LiveBindObjects()
{
	return BindBase::sLive;
}

double LiveAllocationCount()
{
	return static_cast<double>(LiveAllocations());
}

// A black 32-bit image with a renderer over it, kept by the package for the drawing cases.
struct BindCanvas {
	VD_BaseImage image;
	std::unique_ptr<VD_Graphics> graphics;
};
std::unique_ptr<BindCanvas> sBindCanvas;

// test.canvas(width, height): a new canvas; the previous one goes, with its script object.
int NewBindCanvas(lua_State* L)
{
	if (sBindCanvas)
		Invalidate(sBindCanvas->graphics.get());
	sBindCanvas = std::make_unique<BindCanvas>();
	const int32_t width = SaturateInteger<int32_t>(ToNumber(L, 1));
	const int32_t height = SaturateInteger<int32_t>(ToNumber(L, 2));
	if (width <= 0 || width > 1024 || height <= 0 || height > 1024
	    || sBindCanvas->image.Allocate(width, height, 32) != 0)
		return luaL_error(L, "cannot make a canvas");
	sBindCanvas->graphics = std::make_unique<VD_Graphics>(sBindCanvas->image.Buffer());
	PushReference(L, sBindCanvas->graphics.get(), "VD_Graphics");
	return 1;
}

// test.viewOf(kind): a view made here and pushed as a plain VD_View ("button" or "view"); the
// script deletes it.
int NewBindView(lua_State* L)
{
	const char* kind = lua_tostring(L, 1);
	VD_View* view = nullptr;
	if (kind != nullptr && std::string(kind) == "button")
		view = new VD_Button("b", 0, 0, false);
	else
		view = new VD_View(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	PushReference(L, view, "VD_View");
	return 1;
}

} // namespace

int OpenBindTestPackage(lua_State* L)
{
	const int top = lua_gettop(L);
	OpenRuntime(L);
	for (const char* name : {"BindPart", "BindBase", "BindDerived", "BindOther", "BindProbe"})
		RegisterType(name);
	BeginModule(L, nullptr);
	BeginModule(L, "test");

	BeginClass(L, "BindPart", "BindPart", nullptr, &Collect<BindPart>);
	Var<&BindPart::fTag>(L, "fTag");
	EndClass(L);

	BeginClass(L, "BindBase", "BindBase", nullptr, &Collect<BindBase>);
	DefNewDelete<BindBase>(L);
	Def<&BindBase::Value>(L, "Value");
	Def<&BindBase::SetValue>(L, "SetValue");
	Def<&BindBase::Kind>(L, "Kind");
	Var<&BindBase::fPart>(L, "fPart");
	Var<&BindBase::fValue>(L, "fValue");
	Var<&BindBase::fSingle>(L, "fSingle");
	EndClass(L);

	BeginClass(L, "BindDerived", "BindDerived", "BindBase", nullptr);
	DefCastCheck<BindDerived, BindBase>();
	DefNewDelete<BindDerived>(L);
	Def<&BindDerived::Extra>(L, "Extra");
	EndClass(L);

	BeginClass(L, "BindOther", "BindOther", nullptr, nullptr);
	DefNewDelete<BindOther>(L);
	Var<&BindOther::fOther>(L, "fOther");
	OpaqueVar<&BindOther::fByte, kBindByteType>(L, "fByte");
	Def<[](BindOther* self) { return static_cast<int>(self->fByte); }>(L, "Byte");
	Def<[](BindOther* self, int value) { self->fByte = static_cast<unsigned char>(value); }>(
	    L, "SetByte");
	EndClass(L);

	// A class with no objects whose variables stand for program-wide values.
	BeginClass(L, "BindSettings", "BindSettings", nullptr, nullptr);
	ClassVariable<[] { return BindSettings::sCount; },
	    [](int count) { BindSettings::sCount = count; }>(L, "Count");
	ClassVariable<[]() -> BindPart& { return BindSettings::sPart; },
	    [](const BindPart& part) { BindSettings::sPart = part; }>(L, "Part");
	ClassVariable<[] { return BindSettings::sCount * 2; }>(L, "Twice");
	EndClass(L);

	BeginClass(L, "BindProbe", "BindProbe", nullptr, nullptr);
	Def<&BindProbe::Number>(L, "Number");
	Def<&BindProbe::Integer>(L, "Integer");
	Def<&BindProbe::Boolean>(L, "Boolean");
	Def<&BindProbe::Text>(L, "Text");
	Def<&BindProbe::Single>(L, "Single");
	Def<&BindProbe::InOut>(L, "InOut");
	Def<&BindProbe::OverA>(L, "Over");
	Def<&BindProbe::OverB>(L, "Over");
	Def<&BindProbe::OverA>(L, "Over2");
	Def<&BindProbe::OverB>(L, "Over2");
	Def<&BindProbe::OverC>(L, "Over2");
	Def<&BindProbe::Throw>(L, "Throw");
	// A lambda carrying inline behaviour, with a default the script may leave out.
	Def<[](BindProbe*, double a, double b) { return a + b; }, [] { return 0.5; }>(L, "Sum");
	Def<&BindProbe::Defaulted, 5, true, BindProbe::kText, nullptr>(L, "Defaulted");
	Def<&BindProbe::PickText>(L, "Pick");
	Def<&BindProbe::PickIndex, true>(L, "Pick");
	Def<&BindProbe::OverA>(L, "Pick2");
	Def<&BindProbe::PickPair, 7>(L, "Pick2");
	EndClass(L);

	DefFunction<&Shared>(L, "shared");
	DefFunction<&SharedAsBase>(L, "sharedAsBase");
	DefFunction<&DestroyShared>(L, "destroyShared");
	DefFunction<&Probe>(L, "probe");
	DefFunction<&LiveBindObjects>(L, "liveObjects");
	DefFunction<&LiveAllocationCount>(L, "liveAllocations");
	AddFunction(L, "canvas", &NewBindCanvas);
	AddFunction(L, "viewOf", &NewBindView);
	AddConstant(L, "ANSWER", 42);

	EndModule(L);
	EndModule(L);
	lua_settop(L, top);
	return 0;
}
