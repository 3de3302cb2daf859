#pragma once

#include <string>

#include "vd_lua/bind/vd_luabind.h"

// Small classes the binder cases drive: a two-level family with an embedded part of another
// family at the owner's address, an unrelated class and a probe of the argument rules.

class BindPart {
public:
	int fTag = 7;
};

class BindBase {
public:
	BindBase();
	virtual ~BindBase();
	int Value() const { return fValue; }
	void SetValue(int value) { fValue = value; }
	virtual const char* Kind() const { return "base"; }

	BindPart fPart; // first member: shares the owner's address
	int fValue = 0;
	float fSingle = 0.1f;
	static int sLive;
};

class BindDerived : public BindBase {
public:
	const char* Kind() const override { return "derived"; }
	int Extra() const { return 42; }
};

class BindOther {
public:
	int fOther = 1;
	// An opaque field: scripts see it as a "bindbyte" reference.
	unsigned char fByte = 3;
};

// Program-wide values that scripts reach as class-level variables of BindSettings.
struct BindSettings {
	static int sCount;
	static BindPart sPart;
};

class BindProbe {
public:
	double Number(double value) { return value; }
	int Integer(int value) { return value; }
	bool Boolean(bool value) { return value; }
	const char* Text(const char* value) { return value; }
	float Single(float value) { return value; }
	// In/out numbers come back after the result.
	int InOut(int& count, double& scale)
	{
		count += 1;
		scale *= 2;
		return 100;
	}
	const char* OverA(double, double, double) { return "A"; }
	const char* OverB(double, const char*) { return "B"; }
	const char* OverC(BindBase*) { return "C"; }
	void Throw(const char* message);
	// Trailing parameters with defaults; the registration repeats them.
	std::string Defaulted(double a, int b = 5, bool c = true, const char* d = kText,
	    BindBase* e = nullptr);
	const char* PickText(const char*) { return "text"; }
	const char* PickIndex(int, bool = true) { return "index"; }
	const char* PickPair(double, double = 7) { return "pair"; }

	static constexpr char kText[] = "dflt";
};

VD_LUA_TYPE(BindPart, "BindPart");
VD_LUA_TYPE(BindBase, "BindBase");
VD_LUA_TYPE(BindDerived, "BindDerived");
VD_LUA_TYPE(BindOther, "BindOther");
VD_LUA_TYPE(BindProbe, "BindProbe");

// Opens the module `test` with the classes above and the helper functions the cases use.
int OpenBindTestPackage(lua_State* L);
