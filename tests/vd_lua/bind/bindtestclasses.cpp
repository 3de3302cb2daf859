#include "bind/bindtestclasses.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>

int BindBase::sLive = 0;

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

namespace {

using namespace vdlua;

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
	Def<[](BindProbe*, double a, double b) { return a + b; }>(L, "Sum");
	EndClass(L);

	DefFunction<&Shared>(L, "shared");
	DefFunction<&SharedAsBase>(L, "sharedAsBase");
	DefFunction<&DestroyShared>(L, "destroyShared");
	DefFunction<&Probe>(L, "probe");
	DefFunction<&LiveBindObjects>(L, "liveObjects");
	DefFunction<&LiveAllocationCount>(L, "liveAllocations");
	AddConstant(L, "ANSWER", 42);

	EndModule(L);
	EndModule(L);
	lua_settop(L, top);
	return 0;
}
